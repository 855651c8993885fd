// Outline loops as flat point rings for the 3D board: the paths that are extruded and the
// measures of a ring (the board plan in lib/model decides areas and nesting). A ring holds
// x0, y0, x1, y1, ... and is closed implicitly (its last point does not repeat its first).
import { DRAWN_EDGE_WIDEST_PIECE_DEG } from "../model/boardPlan";
import type { GeoPoint } from "../model/types";
import { type ArcTolerance, type Box, boxOfFlat, forEachArcPoint, loopPoints, shoelaceArea } from "../geometry";

export type Ring = Float64Array;

/**
 * The pieces of an extruded path's arcs and circles: within 0.02 mm, at least 2 an arc, and
 * no wider than the board plan keeps holes clear of (`DRAWN_EDGE_WIDEST_PIECE_DEG`).
 */
export const PATH_ARC_TOLERANCE: ArcTolerance = { chordErrorMm: 0.02, fewestPieces: 2, widestPieceDeg: DRAWN_EDGE_WIDEST_PIECE_DEG };
/** A path point this close (mm) to the one before it is left out. */
export const PATH_POINT_TOLERANCE_MM = 1e-6;

/** A circle as a counter-clockwise ring of `count` points, the first at `phase` radians. */
export function circlePath(cx: number, cy: number, radius: number, count: number, phase = 0): Ring {
  const ring = new Float64Array(count * 2);
  let at = 0;
  forEachArcPoint({ cx, cy, radius, start: phase, sweep: Math.PI * 2 }, count, (x, y) => {
    ring[at] = x;
    ring[at + 1] = y;
    at += 2;
  }, { start: true });
  return ring;
}

function toRing(values: number[]): Ring {
  return Float64Array.from(values);
}

/**
 * The closed path a loop is extruded along: arcs in straight pieces (`PATH_ARC_TOLERANCE`),
 * a loop holding a full circle that circle alone, points that repeat the one before them
 * (or the first, at the end) left out.
 */
export function loopShapePath(loop: readonly GeoPoint[]): Ring {
  const values: number[] = [];
  const points = loopPoints(loop, PATH_ARC_TOLERANCE);
  for (let at = 0; at < points.length; at += 2) {
    const x = points[at];
    const y = points[at + 1];
    const count = values.length;
    if (count >= 2 && Math.hypot(x - values[count - 2], y - values[count - 1]) <= PATH_POINT_TOLERANCE_MM) continue;
    values.push(x, y);
  }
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

export type RingBox = Box;

export function ringBox(ring: Ring): RingBox {
  return boxOfFlat(ring);
}
