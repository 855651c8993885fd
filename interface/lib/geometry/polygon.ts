// Plain polygons: whether a point lies inside, the signed area that gives a loop's
// orientation, and the box of a set of points. Polygons come as lists of points or as flat
// x0, y0, x1, y1, ... values; both are closed implicitly (the last point joins the first).
// The native STEP export holds the same point test (`polygon_contains`), and both read
// tests/fixtures/cases/point_in_polygon_cases.json.

export interface XY {
  x: number;
  y: number;
}

export interface Box {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

/**
 * The even-odd rule with a ray to the right: each edge that the horizontal through y
 * crosses strictly right of x turns inside and outside. An edge counts for the y of its
 * lower end but not of its upper one, so a point on a left or lower edge is inside and one
 * on a right or upper edge is outside; horizontal edges never count.
 */
export function pointInPolygon(points: readonly XY[], x: number, y: number): boolean {
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i, i += 1) {
    const a = points[i];
    const b = points[j];
    if (a.y > y !== b.y > y && x < ((b.x - a.x) * (y - a.y)) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

/** `pointInPolygon` over flat x, y values, with the same arithmetic. */
export function pointInFlatPolygon(values: ArrayLike<number>, x: number, y: number): boolean {
  let inside = false;
  const count = values.length - (values.length % 2);
  for (let i = 0, j = count - 2; i < count; j = i, i += 2) {
    const ax = values[i];
    const ay = values[i + 1];
    const bx = values[j];
    const by = values[j + 1];
    if (ay > y !== by > y && x < ((bx - ax) * (y - ay)) / (by - ay) + ax) inside = !inside;
  }
  return inside;
}

/** Shortest distance from (x, y) to the straight edge from (ax, ay) to (bx, by). */
export function distanceToEdge(ax: number, ay: number, bx: number, by: number, x: number, y: number): number {
  const dx = bx - ax;
  const dy = by - ay;
  const length = dx * dx + dy * dy;
  const t = length > 0 ? Math.min(1, Math.max(0, ((x - ax) * dx + (y - ay) * dy) / length)) : 0;
  return Math.hypot(ax + t * dx - x, ay + t * dy - y);
}

/** Shoelace area of the points, positive when they run counter-clockwise. */
export function signedArea(points: readonly XY[]): number {
  let twice = 0;
  for (let i = 0, j = points.length - 1; i < points.length; j = i, i += 1) twice += points[j].x * points[i].y - points[i].x * points[j].y;
  return twice / 2;
}

/** `signedArea` of flat x, y values. */
export function shoelaceArea(values: ArrayLike<number>): number {
  let twice = 0;
  const count = values.length - (values.length % 2);
  for (let i = 0, j = count - 2; i < count; j = i, i += 2) twice += values[j] * values[i + 1] - values[i] * values[j + 1];
  return twice / 2;
}

/** A box holding nothing: every point widens it. */
export function emptyBox(): Box {
  return { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
}

/** No point has widened it. */
export function isEmptyBox(box: Box): boolean {
  return !(box.minX <= box.maxX && box.minY <= box.maxY);
}

/** Widens `box` to hold (x, y). Mutates `box`; a point with a coordinate that is not finite is left out. */
export function extendBox(box: Box, x: number, y: number): void {
  if (!Number.isFinite(x) || !Number.isFinite(y)) return;
  if (x < box.minX) box.minX = x;
  if (x > box.maxX) box.maxX = x;
  if (y < box.minY) box.minY = y;
  if (y > box.maxY) box.maxY = y;
}

/** The box of the finite points (`isEmptyBox` without any). */
export function boxOfPoints(points: Iterable<XY>, box: Box = emptyBox()): Box {
  for (const point of points) extendBox(box, point.x, point.y);
  return box;
}

/** The box of flat x, y values' finite points. */
export function boxOfFlat(values: ArrayLike<number>, box: Box = emptyBox()): Box {
  for (let i = 0; i + 1 < values.length; i += 2) extendBox(box, values[i], values[i + 1]);
  return box;
}

/** The box's width and height; 0 × 0 for an empty box. */
export function boxSize(box: Box): { width: number; height: number } {
  return isEmptyBox(box) ? { width: 0, height: 0 } : { width: box.maxX - box.minX, height: box.maxY - box.minY };
}

export function boxHolds(box: Box, x: number, y: number): boolean {
  return x >= box.minX && x <= box.maxX && y >= box.minY && y <= box.maxY;
}

/** Whether two boxes meet (edges touching included), or come within `margin` of each other. */
export function boxesMeet(a: Box, b: Box, margin = 0): boolean {
  return a.minX <= b.maxX + margin && b.minX <= a.maxX + margin && a.minY <= b.maxY + margin && b.minY <= a.maxY + margin;
}
