// Outline loops as flat point rings for the 3D board: the paths that are extruded and the
// measures of a ring (the board plan in lib/model decides areas and nesting). A ring holds
// x0, y0, x1, y1, ... and is closed implicitly (its last point does not repeat its first).
import { arcSegment, arcSweep, loopFullCircle, shoelaceArea } from "../model/geometry";
import type { GeoPoint } from "../model/types";

export type Ring = Float64Array;

/** Arc pieces of an extruded path: one per this many degrees, at least `ARC_MIN_PIECES`. */
export const ARC_PIECE_STEP_DEG = 8;
export const ARC_MIN_PIECES = 2;
/** A path point this close (mm) to the one before it is left out. */
export const PATH_POINT_TOLERANCE_MM = 1e-6;

/** Full circles of extruded paths are drawn with this many pieces. */
export const PATH_CIRCLE_PIECES = 24;

function circleRing(cx: number, cy: number, radius: number, count: number, phase = 0): Ring {
  const ring = new Float64Array(count * 2);
  for (let index = 0; index < count; index += 1) {
    const angle = phase + (index / count) * Math.PI * 2;
    ring[index * 2] = cx + radius * Math.cos(angle);
    ring[index * 2 + 1] = cy + radius * Math.sin(angle);
  }
  return ring;
}

/** A circle as a counter-clockwise ring of `count` points, the first at `phase` radians. */
export function circlePath(cx: number, cy: number, radius: number, count: number, phase = 0): Ring {
  return circleRing(cx, cy, radius, count, phase);
}

/**
 * Walks a loop's segments: calls `emit` with every point in order, arcs broken into
 * `pieces(|angle|)` steps. A loop holding a full circle is that circle alone.
 */
function walkLoop(
  loop: readonly GeoPoint[],
  circlePoints: number,
  pieces: (angleDeg: number) => number,
  emit: (x: number, y: number) => void,
): void {
  if (loop.length === 0) return;
  const circle = loopFullCircle(loop);
  if (circle) {
    if (!(circle.radius > 0)) return;
    const ring = circleRing(circle.cx, circle.cy, circle.radius, circlePoints);
    for (let index = 0; index < ring.length; index += 2) emit(ring[index], ring[index + 1]);
    return;
  }
  emit(loop[0].x, loop[0].y);
  for (let index = 1; index < loop.length; index += 1) {
    const point = loop[index];
    const arc = arcSegment(loop[index - 1], point);
    if (arc) {
      const count = pieces(Math.abs(point.angle as number));
      const sweep = arcSweep(arc.startAngle, arc.endAngle, arc.counterClockwise);
      for (let step = 1; step < count; step += 1) {
        const angle = arc.startAngle + (sweep * step) / count;
        emit(arc.cx + arc.radius * Math.cos(angle), arc.cy + arc.radius * Math.sin(angle));
      }
    }
    emit(point.x, point.y);
  }
}

function toRing(values: number[]): Ring {
  return Float64Array.from(values);
}

/**
 * The closed path a loop is extruded along: arcs in straight pieces, points that repeat
 * the one before them (or the first, at the end) left out.
 */
export function loopShapePath(loop: readonly GeoPoint[]): Ring {
  const values: number[] = [];
  walkLoop(
    loop,
    PATH_CIRCLE_PIECES,
    (angle) => Math.max(ARC_MIN_PIECES, Math.ceil(angle / ARC_PIECE_STEP_DEG)),
    (x, y) => {
      if (!Number.isFinite(x) || !Number.isFinite(y)) return;
      const count = values.length;
      if (count >= 2 && Math.hypot(x - values[count - 2], y - values[count - 1]) <= PATH_POINT_TOLERANCE_MM) return;
      values.push(x, y);
    },
  );
  while (values.length >= 4) {
    const count = values.length;
    if (Math.hypot(values[count - 2] - values[0], values[count - 1] - values[1]) > PATH_POINT_TOLERANCE_MM) break;
    values.length = count - 2;
  }
  return toRing(values);
}

export function pointCount(ring: Ring): number {
  return ring.length >> 1;
}

/** The same points in the other direction. */
export function reversedRing(ring: Ring): Ring {
  const out = new Float64Array(ring.length);
  const count = ring.length;
  for (let index = 0; index < count; index += 2) {
    out[index] = ring[count - 2 - index];
    out[index + 1] = ring[count - 1 - index];
  }
  return out;
}

/** The ring turned to run counter-clockwise (`ccw` true) or clockwise. */
export function orientedRing(ring: Ring, ccw: boolean): Ring {
  return shoelaceArea(ring) > 0 === ccw ? ring : reversedRing(ring);
}

export interface RingBox {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export function ringBox(ring: Ring): RingBox {
  const box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
  for (let index = 0; index < ring.length; index += 2) {
    const x = ring[index];
    const y = ring[index + 1];
    if (x < box.minX) box.minX = x;
    if (x > box.maxX) box.maxX = x;
    if (y < box.minY) box.minY = y;
    if (y > box.maxY) box.maxY = y;
  }
  return box;
}
