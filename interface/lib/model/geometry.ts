// Arc math and its limits, shared by the readers, the outline cleaning, the views and the
// exports: what makes a point an arc or a full circle, where an arc's centre is, the arc
// segment every outline is drawn and measured with, and the full circle of a loop.
import type { GeoPoint } from "./types";

/** |angle| at or above this makes a point a full circle centred on the previous point. */
export const FULL_CIRCLE_MIN_DEG = 359.9;
/** |angle| at or above this (and below a full circle) makes a point end an arc. */
export const ARC_MIN_DEG = 0.01;
/** Points closer than this, in mm, coincide. */
export const COINCIDENT_DISTANCE_MM = 0.001;

/** Finite and greater than 0. */
export function isPositive(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value > 0;
}

function absAngle(point: Pick<GeoPoint, "angle">): number {
  return typeof point.angle === "number" ? Math.abs(point.angle) : 0;
}

export function isFullCirclePoint(point: Pick<GeoPoint, "angle">): boolean {
  return absAngle(point) >= FULL_CIRCLE_MIN_DEG;
}

export function isArcEndPoint(point: Pick<GeoPoint, "angle">): boolean {
  const angle = absAngle(point);
  return angle >= ARC_MIN_DEG && angle < FULL_CIRCLE_MIN_DEG;
}

export function pointsCoincide(a: Pick<GeoPoint, "x" | "y">, b: Pick<GeoPoint, "x" | "y">): boolean {
  return Math.hypot(a.x - b.x, a.y - b.y) < COINCIDENT_DISTANCE_MM;
}

export interface ArcCenter {
  cx: number;
  cy: number;
  radius: number;
}

export interface Circle {
  cx: number;
  cy: number;
  radius: number;
}

/**
 * Centre and radius of a circular arc from (x1, y1) to (x2, y2) sweeping `angleDeg`
 * degrees, positive counter-clockwise. Null for a straight segment (below 0.01), a full
 * circle (359.9 or more), a chord shorter than 0.001 or non-finite input.
 */
export function computeIdfArcCenter(x1: number, y1: number, x2: number, y2: number, angleDeg: number): ArcCenter | null {
  if (![x1, y1, x2, y2, angleDeg].every(Number.isFinite)) return null;
  const magnitude = Math.abs(angleDeg);
  if (magnitude < ARC_MIN_DEG || magnitude >= FULL_CIRCLE_MIN_DEG) return null;
  const dx = x2 - x1;
  const dy = y2 - y1;
  const chord = Math.hypot(dx, dy);
  if (chord < COINCIDENT_DISTANCE_MM) return null;
  const radius = Math.abs(chord / (2 * Math.sin((angleDeg * Math.PI) / 360)));
  const h = Math.sqrt(Math.max(0, radius * radius - (chord / 2) * (chord / 2)));
  let side = angleDeg > 0 ? 1 : -1;
  if (magnitude > 180) side = -side;
  return {
    cx: (x1 + x2) / 2 - (dy / chord) * h * side,
    cy: (y1 + y2) / 2 + (dx / chord) * h * side,
    radius,
  };
}

/**
 * An arc segment in the points' own y-up frame. The sweep runs from `startAngle` to
 * `endAngle`, counter-clockwise when `counterClockwise` (radians, measured from +x).
 */
export interface ArcSegment {
  cx: number;
  cy: number;
  radius: number;
  startAngle: number;
  endAngle: number;
  counterClockwise: boolean;
}

/** The sweep (radians) from `start` to `end` in the arc's own direction, never 0. */
export function arcSweep(start: number, end: number, counterClockwise: boolean): number {
  let sweep = end - start;
  if (counterClockwise) {
    while (sweep <= 0) sweep += Math.PI * 2;
  } else {
    while (sweep >= 0) sweep -= Math.PI * 2;
  }
  return sweep;
}

/** Shoelace area of flat points x0, y0, x1, y1, ... (closed implicitly), positive counter-clockwise. */
export function shoelaceArea(values: ArrayLike<number>): number {
  let twice = 0;
  const count = values.length;
  for (let i = 0, j = count - 2; i < count; j = i, i += 2) twice += values[j] * values[i + 1] - values[i] * values[j + 1];
  return twice / 2;
}

/** Both centre coordinates are finite numbers. */
export function hasBothCentreCoordinates(point: GeoPoint): point is GeoPoint & { arcCenterX: number; arcCenterY: number } {
  return Number.isFinite(point.arcCenterX) && Number.isFinite(point.arcCenterY);
}

/**
 * The arc that ends at `point`, or null for a straight segment: an angle below 0.01 or a
 * full circle in magnitude, a chord under 0.001 mm, or no centre to be found. An explicit
 * centre is used with the radius measured from it to the previous point, so the arc starts
 * exactly where the segment does; without one the centre comes from chord and angle.
 */
export function arcSegment(previous: GeoPoint, point: GeoPoint): ArcSegment | null {
  if (!isArcEndPoint(point)) return null;
  const angle = point.angle as number;
  if (Math.hypot(point.x - previous.x, point.y - previous.y) < COINCIDENT_DISTANCE_MM) return null;
  let cx: number;
  let cy: number;
  let radius: number;
  if (hasBothCentreCoordinates(point)) {
    cx = point.arcCenterX;
    cy = point.arcCenterY;
    radius = Math.hypot(previous.x - cx, previous.y - cy);
  } else {
    const centre = computeIdfArcCenter(previous.x, previous.y, point.x, point.y, angle);
    if (!centre) return null;
    ({ cx, cy, radius } = centre);
  }
  if (!(radius > 0) || !Number.isFinite(radius)) return null;
  return {
    cx,
    cy,
    radius,
    startAngle: Math.atan2(previous.y - cy, previous.x - cx),
    endAngle: Math.atan2(point.y - cy, point.x - cx),
    counterClockwise: angle > 0,
  };
}

/** The full circle of a loop: its first full-circle point after the first, centred on the point before it. */
export function loopFullCircle(loop: readonly GeoPoint[]): Circle | null {
  for (let index = 1; index < loop.length; index += 1) {
    const point = loop[index];
    if (isFullCirclePoint(point)) {
      const centre = loop[index - 1];
      return { cx: centre.x, cy: centre.y, radius: Math.hypot(point.x - centre.x, point.y - centre.y) };
    }
  }
  return null;
}
