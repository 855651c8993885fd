// A layer's drawing onto the map's grid: a cell takes each shape's polarity, in drawing order,
// when its centre lies in the shape. Circles and capsules are worked out row by row from
// their equations, areas from their edge crossings per row, so a shape costs the rows it
// spans, not the cells of its box.

import { RING_MODE, SHAPE, type FeatureDrawing } from "../odb/featureDrawing";
import { cellHeight, cellWidth, type CellMask, type MapGrid } from "./layerMapGrid";

/** The grid's numbers worked out once; cell centres as `cellCentreX` and `cellCentreY` give them. */
class RasterTarget {
  readonly columns: number;
  readonly rows: number;
  private readonly minX: number;
  private readonly minY: number;
  private readonly cw: number;
  private readonly ch: number;
  /** Edge crossings of one row, reused. */
  readonly crossings: number[] = [];

  constructor(
    grid: MapGrid,
    readonly mask: CellMask,
  ) {
    this.columns = grid.columns;
    this.rows = grid.rows;
    this.minX = grid.box.minX;
    this.minY = grid.box.minY;
    this.cw = cellWidth(grid);
    this.ch = cellHeight(grid);
  }

  centreX(column: number): number {
    return this.minX + (column + 0.5) * this.cw;
  }

  centreY(row: number): number {
    return this.minY + (row + 0.5) * this.ch;
  }

  /** The first column whose centre is at or right of x (`columns` for none, and for NaN). */
  firstColumnFrom(x: number): number {
    if (Number.isNaN(x)) return this.columns;
    let column = Math.min(this.columns, Math.max(0, Math.ceil((x - this.minX) / this.cw - 0.5)));
    // The estimate can be one off either way by rounding.
    while (column > 0 && this.centreX(column - 1) >= x) column -= 1;
    while (column < this.columns && this.centreX(column) < x) column += 1;
    return column;
  }

  /** The first column whose centre is right of x (`columns` for none, and for NaN). */
  firstColumnAfter(x: number): number {
    if (Number.isNaN(x)) return this.columns;
    let column = Math.min(this.columns, Math.max(0, Math.floor((x - this.minX) / this.cw - 0.5) + 1));
    while (column > 0 && this.centreX(column - 1) > x) column -= 1;
    while (column < this.columns && this.centreX(column) <= x) column += 1;
    return column;
  }

  /** The first row whose centre is at or above y (`rows` for none, and for NaN). */
  firstRowFrom(y: number): number {
    if (Number.isNaN(y)) return this.rows;
    let row = Math.min(this.rows, Math.max(0, Math.ceil((y - this.minY) / this.ch - 0.5)));
    while (row > 0 && this.centreY(row - 1) >= y) row -= 1;
    while (row < this.rows && this.centreY(row) < y) row += 1;
    return row;
  }

  /** The last row whose centre is at or below y (-1 for none, and for NaN). */
  lastRowTo(y: number): number {
    if (Number.isNaN(y)) return -1;
    let row = Math.min(this.rows, Math.max(0, Math.floor((y - this.minY) / this.ch - 0.5) + 1));
    while (row > 0 && this.centreY(row - 1) > y) row -= 1;
    while (row < this.rows && this.centreY(row) <= y) row += 1;
    return row - 1;
  }

  /** Sets the cells of row `r` whose centres lie in [x0, x1] to `value`. */
  fillSpan(r: number, x0: number, x1: number, value: number): void {
    if (!(x1 >= x0)) return;
    const c0 = this.firstColumnFrom(x0);
    const c1 = this.firstColumnAfter(x1);
    if (c1 > c0) this.mask.fill(value, r * this.columns + c0, r * this.columns + c1);
  }

  circle(value: number, x: number, y: number, radius: number): void {
    const r1 = this.lastRowTo(y + radius);
    for (let r = this.firstRowFrom(y - radius); r <= r1; r += 1) {
      const dy = this.centreY(r) - y;
      const half = Math.sqrt(Math.max(0, radius * radius - dy * dy));
      this.fillSpan(r, x - half, x + half, value);
    }
  }

  annulus(value: number, x: number, y: number, outer: number, inner: number): void {
    const r1 = this.lastRowTo(y + outer);
    for (let r = this.firstRowFrom(y - outer); r <= r1; r += 1) {
      const dy = this.centreY(r) - y;
      const half = Math.sqrt(Math.max(0, outer * outer - dy * dy));
      if (Math.abs(dy) >= inner) {
        this.fillSpan(r, x - half, x + half, value);
        continue;
      }
      // The hole's edge itself is the ring's: only centres strictly inside it stay as they were.
      const hole = Math.sqrt(inner * inner - dy * dy);
      const c1 = this.firstColumnAfter(x + half);
      for (let c = this.firstColumnFrom(x - half); c < c1; c += 1) {
        if (Math.abs(this.centreX(c) - x) >= hole) this.mask[r * this.columns + c] = value;
      }
    }
  }

  capsule(value: number, x0: number, y0: number, x1: number, y1: number, radius: number): void {
    const r1 = this.lastRowTo(Math.max(y0, y1) + radius);
    const dx = x1 - x0;
    const dy = y1 - y0;
    const length = Math.hypot(dx, dy);
    const ux = length > 0 ? dx / length : 0;
    const uy = length > 0 ? dy / length : 0;
    for (let r = this.firstRowFrom(Math.min(y0, y1) - radius); r <= r1; r += 1) {
      const y = this.centreY(r);
      // The row's points within radius of either end...
      let lo = Infinity;
      let hi = -Infinity;
      const e0 = y - y0;
      if (Math.abs(e0) <= radius) {
        const half = Math.sqrt(radius * radius - e0 * e0);
        lo = x0 - half;
        hi = x0 + half;
      }
      const e1 = y - y1;
      if (Math.abs(e1) <= radius) {
        const half = Math.sqrt(radius * radius - e1 * e1);
        lo = Math.min(lo, x1 - half);
        hi = Math.max(hi, x1 + half);
      }
      // ...and of the band between them: 0 ≤ along ≤ length and |across| ≤ radius, both linear in x.
      if (length > 0) {
        let from = -Infinity;
        let to = Infinity;
        // along = ux·x + uy·(y − y0) − ux·x0
        if (Math.abs(ux) > 1e-12) {
          const a = (0 - (uy * e0 - ux * x0)) / ux;
          const b = (length - (uy * e0 - ux * x0)) / ux;
          from = Math.min(a, b);
          to = Math.max(a, b);
        } else {
          const along = uy * e0;
          if (along < 0 || along > length) to = -Infinity;
        }
        // across = −uy·x + ux·(y − y0) + uy·x0
        if (Math.abs(uy) > 1e-12) {
          const a = (-radius - (ux * e0 + uy * x0)) / -uy;
          const b = (radius - (ux * e0 + uy * x0)) / -uy;
          from = Math.max(from, Math.min(a, b));
          to = Math.min(to, Math.max(a, b));
        } else if (Math.abs(ux * e0) > radius) {
          to = -Infinity;
        }
        if (from <= to) {
          lo = Math.min(lo, from);
          hi = Math.max(hi, to);
        }
      }
      if (lo <= hi) this.fillSpan(r, lo, hi, value);
    }
  }

  /** Where a ring's edges cross row y (the even-odd ray rule's crossings), sorted into `crossings`. */
  ringCrossings(values: Float64Array, start: number, n: number, y: number): number {
    const out = this.crossings;
    let count = 0;
    for (let i = 0, j = n - 1; i < n; j = i, i += 1) {
      const ay = values[start + i * 2 + 1];
      const by = values[start + j * 2 + 1];
      if (ay > y === by > y) continue;
      const ax = values[start + i * 2];
      const bx = values[start + j * 2];
      out[count++] = ((bx - ax) * (y - ay)) / (by - ay) + ax;
    }
    if (count > 32) {
      const sorted = out.slice(0, count).sort((p, q) => p - q);
      for (let i = 0; i < count; i += 1) out[i] = sorted[i];
      return count;
    }
    // Rings of pads cross a row two or four times: an insertion sort, no new array.
    for (let i = 1; i < count; i += 1) {
      const crossing = out[i];
      let k = i - 1;
      for (; k >= 0 && out[k] > crossing; k -= 1) out[k + 1] = out[k];
      out[k + 1] = crossing;
    }
    return count;
  }

  /**
   * An area's rings in order over a scratch mask of the area's rows (each ring fills, empties
   * or flips the cells inside it by the even-odd rule), then the area's inside takes
   * `value`. A lone filling ring goes straight to the mask. Answers where the next shape starts.
   */
  area(value: number, values: Float64Array, at: number): number {
    const ringCount = values[at + 2];
    let cursor = at + 3;
    if (ringCount === 1 && values[cursor] !== RING_MODE.clear) {
      const n = values[cursor + 1];
      this.ring(values, cursor + 2, n, RING_MODE.set, value, null, 0);
      return cursor + 2 + n * 2;
    }
    const starts: number[] = [];
    let minY = Infinity;
    let maxY = -Infinity;
    for (let ring = 0; ring < ringCount; ring += 1) {
      const n = values[cursor + 1];
      starts.push(cursor);
      for (let i = 0; i < n; i += 1) {
        const y = values[cursor + 3 + i * 2];
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
      }
      cursor += 2 + n * 2;
    }
    const r0 = this.firstRowFrom(minY);
    const r1 = this.lastRowTo(maxY);
    if (r1 < r0) return cursor;
    const scratch = new Uint8Array((r1 - r0 + 1) * this.columns);
    for (const start of starts) this.ring(values, start + 2, values[start + 1], values[start], 1, scratch, r0);
    const offset = r0 * this.columns;
    for (let i = 0; i < scratch.length; i += 1) if (scratch[i]) this.mask[offset + i] = value;
    return cursor;
  }

  /** One ring's inside, by `mode`, onto the mask (value) or onto a scratch mask whose first row is `r0`. */
  private ring(values: Float64Array, start: number, n: number, mode: number, value: number, scratch: Uint8Array | null, r0: number): void {
    let minY = Infinity;
    let maxY = -Infinity;
    for (let i = 0; i < n; i += 1) {
      const y = values[start + i * 2 + 1];
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
    const last = this.lastRowTo(maxY);
    for (let r = this.firstRowFrom(minY); r <= last; r += 1) {
      const count = this.ringCrossings(values, start, n, this.centreY(r));
      const crossings = this.crossings;
      for (let k = 0; k + 1 < count; k += 2) {
        // Centres in [c(2k), c(2k+1)) have an odd count of crossings right of them.
        const c0 = this.firstColumnFrom(crossings[k]);
        const c1 = this.firstColumnFrom(crossings[k + 1]);
        if (c1 <= c0) continue;
        if (!scratch) {
          this.mask.fill(value, r * this.columns + c0, r * this.columns + c1);
          continue;
        }
        const row = (r - r0) * this.columns;
        if (mode === RING_MODE.toggle) for (let c = c0; c < c1; c += 1) scratch[row + c] ^= 1;
        else scratch.fill(mode === RING_MODE.set ? 1 : 0, row + c0, row + c1);
      }
    }
  }
}

/** Draws every shape of `drawing` onto `mask` (one byte a cell, 1 = material), in order. Changes `mask` in place. */
export function rasteriseDrawing(grid: MapGrid, drawing: FeatureDrawing, mask: CellMask): void {
  const target = new RasterTarget(grid, mask);
  const values = drawing.values;
  for (let at = 0; at < values.length; ) {
    const code = values[at];
    const value = values[at + 1];
    if (code === SHAPE.circle) {
      target.circle(value, values[at + 2], values[at + 3], values[at + 4]);
      at += 5;
    } else if (code === SHAPE.annulus) {
      target.annulus(value, values[at + 2], values[at + 3], values[at + 4], values[at + 5]);
      at += 6;
    } else if (code === SHAPE.capsule) {
      target.capsule(value, values[at + 2], values[at + 3], values[at + 4], values[at + 5], values[at + 6]);
      at += 7;
    } else {
      at = target.area(value, values, at);
    }
  }
}
