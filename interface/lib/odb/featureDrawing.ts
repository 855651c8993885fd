// A layer's drawn features as a compact list of filled shapes in board millimetres, in file
// order, each adding material ("positive") or taking it away. The features reader writes it
// and the layer map's rasteriser walks it; a list of numbers keeps 200 000 features cheap.

/** One shape of the list; its numbers follow the code, the polarity (1 adds, 0 clears) first. */
export const SHAPE = {
  /** x, y, radius */
  circle: 1,
  /** x, y, outer radius, inner radius: the ring between them */
  annulus: 2,
  /** x0, y0, x1, y1, radius: the points within radius of the segment */
  capsule: 3,
  /** ring count, then per ring its mode (RING_MODE), point count and x, y pairs */
  area: 4,
} as const;

/** How a ring of an area acts on the area's cells, in the area's order. */
export const RING_MODE = { clear: 0, set: 1, toggle: 2 } as const;

export type RingModeCode = (typeof RING_MODE)[keyof typeof RING_MODE];

export interface AreaRing {
  mode: RingModeCode;
  /** Flat x, y pairs in millimetres; the ring closes by itself. */
  points: ArrayLike<number>;
}

/** x' = a·x + b·y + tx, y' = c·x + d·y + ty; `scale` is how lengths (radii) grow. */
export interface Placement {
  a: number;
  b: number;
  c: number;
  d: number;
  tx: number;
  ty: number;
  scale: number;
}

/**
 * The placement of a pad's symbol: mirrored in x first when asked, then turned clockwise by
 * `degrees` (the format's sense), scaled and moved to (x, y).
 */
export function padPlacement(x: number, y: number, degrees: number, mirror: boolean, scale = 1): Placement {
  const radians = (degrees * Math.PI) / 180;
  const cos = Math.cos(radians) * scale;
  const sin = Math.sin(radians) * scale;
  const m = mirror ? -1 : 1;
  return { a: cos * m, b: sin, c: -sin * m, d: cos, tx: x, ty: y, scale };
}

/** Most numbers one drawing holds (256 MB): a crafted layer must not take the page's memory. */
export const MAX_DRAWING_NUMBERS = 32 * 1024 * 1024;

export class DrawingTooLargeError extends Error {
  constructor(limit: number) {
    super(`draws more shapes than the layer map can hold (${limit.toLocaleString("en-US")} numbers).`);
  }
}

function isDrawableRing(points: ArrayLike<number>): boolean {
  if (points.length < 6) return false;
  for (let i = 0; i < points.length; i += 1) if (!Number.isFinite(points[i])) return false;
  return true;
}

export class FeatureDrawing {
  private data: Float64Array;
  private used = 0;
  /** Shapes written. */
  count = 0;

  /**
   * `capacity`: the numbers to make room for at first (a guess from the text's size saves
   * regrowing); `limit`: the most it may hold, past which it fails with `DrawingTooLargeError`.
   */
  constructor(
    capacity = 1024,
    private readonly limit = MAX_DRAWING_NUMBERS,
  ) {
    this.data = new Float64Array(Math.min(limit, Math.max(64, Math.ceil(capacity))));
  }

  get values(): Float64Array {
    return this.data.subarray(0, this.used);
  }

  private reserve(more: number): void {
    if (this.used + more > this.data.length) this.grow(more);
  }

  private grow(more: number): void {
    if (this.used + more > this.limit) throw new DrawingTooLargeError(this.limit);
    const grown = new Float64Array(Math.min(this.limit, Math.max(this.data.length * 2, this.used + more)));
    grown.set(this.data.subarray(0, this.used));
    this.data = grown;
  }

  private begin(code: number, positive: boolean, size: number): number {
    if (this.used + size > this.data.length) this.grow(size);
    this.data[this.used] = code;
    this.data[this.used + 1] = positive ? 1 : 0;
    this.count += 1;
    return this.used + 2;
  }

  circle(positive: boolean, x: number, y: number, radius: number): void {
    if (!(radius > 0) || !Number.isFinite(x) || !Number.isFinite(y)) return;
    const at = this.begin(SHAPE.circle, positive, 5);
    const data = this.data;
    data[at] = x;
    data[at + 1] = y;
    data[at + 2] = radius;
    this.used = at + 3;
  }

  annulus(positive: boolean, x: number, y: number, outer: number, inner: number): void {
    if (!(outer > 0) || !Number.isFinite(x) || !Number.isFinite(y)) return;
    if (!(inner > 0)) {
      this.circle(positive, x, y, outer);
      return;
    }
    const at = this.begin(SHAPE.annulus, positive, 6);
    const data = this.data;
    data[at] = x;
    data[at + 1] = y;
    data[at + 2] = outer;
    data[at + 3] = inner;
    this.used = at + 4;
  }

  capsule(positive: boolean, x0: number, y0: number, x1: number, y1: number, radius: number): void {
    if (!(radius > 0) || !Number.isFinite(x0) || !Number.isFinite(y0) || !Number.isFinite(x1) || !Number.isFinite(y1)) return;
    const at = this.begin(SHAPE.capsule, positive, 7);
    const data = this.data;
    data[at] = x0;
    data[at + 1] = y0;
    data[at + 2] = x1;
    data[at + 3] = y1;
    data[at + 4] = radius;
    this.used = at + 5;
  }

  /** An area of rings, each applied in order within the area; rings of fewer than three points, or with a point not finite, are left out. */
  area(positive: boolean, rings: readonly AreaRing[]): void {
    let kept = 0;
    let size = 3;
    for (const ring of rings) {
      if (!isDrawableRing(ring.points)) continue;
      kept += 1;
      size += 2 + ring.points.length;
    }
    if (kept === 0) return;
    let at = this.begin(SHAPE.area, positive, size);
    const data = this.data;
    data[at++] = kept;
    for (const ring of rings) {
      if (!isDrawableRing(ring.points)) continue;
      data[at++] = ring.mode;
      data[at++] = ring.points.length / 2;
      for (let i = 0; i < ring.points.length; i += 1) data[at++] = ring.points[i];
    }
    this.used = at;
  }

  /** Half the width and height of the box about the origin that holds every shape (for a symbol used as a pen). */
  extentAboutOrigin(): { halfWidth: number; halfHeight: number } {
    let halfWidth = 0;
    let halfHeight = 0;
    const grow = (x: number, y: number, r: number) => {
      halfWidth = Math.max(halfWidth, Math.abs(x) + r);
      halfHeight = Math.max(halfHeight, Math.abs(y) + r);
    };
    const values = this.values;
    for (let at = 0; at < values.length; ) {
      const code = values[at];
      if (code === SHAPE.circle || code === SHAPE.annulus) {
        grow(values[at + 2], values[at + 3], values[at + 4]);
        at += code === SHAPE.circle ? 5 : 6;
      } else if (code === SHAPE.capsule) {
        grow(values[at + 2], values[at + 3], values[at + 6]);
        grow(values[at + 4], values[at + 5], values[at + 6]);
        at += 7;
      } else {
        const ringCount = values[at + 2];
        at += 3;
        for (let ring = 0; ring < ringCount; ring += 1) {
          const n = values[at + 1];
          for (let i = 0; i < n; i += 1) grow(values[at + 2 + i * 2], values[at + 3 + i * 2], 0);
          at += 2 + n * 2;
        }
      }
    }
    return { halfWidth, halfHeight };
  }

  /**
   * Writes every shape of `source` placed by `placement` into this drawing; with `invert`
   * each shape's polarity is turned round (a symbol placed by a clearing pad).
   */
  place(source: FeatureDrawing, placement: Placement, invert: boolean): void {
    const { a, b, c, d, tx, ty, scale } = placement;
    const px = (x: number, y: number) => a * x + b * y + tx;
    const py = (x: number, y: number) => c * x + d * y + ty;
    const values = source.values;
    for (let at = 0; at < values.length; ) {
      const code = values[at];
      const positive = (values[at + 1] === 1) !== invert;
      if (code === SHAPE.circle) {
        const [x, y, r] = [values[at + 2], values[at + 3], values[at + 4]];
        this.circle(positive, px(x, y), py(x, y), r * scale);
        at += 5;
      } else if (code === SHAPE.annulus) {
        const [x, y, outer, inner] = [values[at + 2], values[at + 3], values[at + 4], values[at + 5]];
        this.annulus(positive, px(x, y), py(x, y), outer * scale, inner * scale);
        at += 6;
      } else if (code === SHAPE.capsule) {
        const [x0, y0, x1, y1, r] = [values[at + 2], values[at + 3], values[at + 4], values[at + 5], values[at + 6]];
        this.capsule(positive, px(x0, y0), py(x0, y0), px(x1, y1), py(x1, y1), r * scale);
        at += 7;
      } else {
        const ringCount = values[at + 2];
        at += 3;
        const rings: AreaRing[] = [];
        for (let ring = 0; ring < ringCount; ring += 1) {
          const mode = values[at] as RingModeCode;
          const n = values[at + 1];
          const points = new Float64Array(n * 2);
          for (let i = 0; i < n; i += 1) {
            const x = values[at + 2 + i * 2];
            const y = values[at + 3 + i * 2];
            points[i * 2] = px(x, y);
            points[i * 2 + 1] = py(x, y);
          }
          rings.push({ mode, points });
          at += 2 + n * 2;
        }
        this.area(positive, rings);
      }
    }
  }
}
