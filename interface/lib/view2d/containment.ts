// Whether a point in part-local coordinates lies inside a footprint.
import type { GeoPoint } from "../model/types";
import type { Footprint } from "./footprint";
import { loopBox } from "./footprint";
import { boxHolds, isArcEndPoint, isFullCirclePoint, loopFullCircle, pointInPolygon } from "../geometry";

function isAllArcs(loop: readonly GeoPoint[]): boolean {
  if (loop.length < 2) return false;
  for (let index = 1; index < loop.length; index += 1) if (!isArcEndPoint(loop[index])) return false;
  return true;
}

/**
 * A loop with a full circle holds the points within its radius of its centre; a loop of
 * arcs only (or one starting with a full-circle point) holds the points of its box, since
 * its chords would miss the bulges; any other loop follows the even-odd rule over its
 * vertices (`pointInPolygon`, arcs taken as their chords).
 */
export function loopContains(loop: readonly GeoPoint[], x: number, y: number): boolean {
  if (loop.length === 0) return false;
  const circle = loopFullCircle(loop);
  if (circle) return Math.hypot(x - circle.cx, y - circle.cy) <= circle.radius;
  if (isFullCirclePoint(loop[0]) || isAllArcs(loop)) return boxHolds(loopBox(loop), x, y);
  return pointInPolygon(loop, x, y);
}

export function footprintContains(footprint: Footprint, x: number, y: number): boolean {
  if (!boxHolds(footprint.box, x, y)) return false;
  for (const loop of footprint.loops) if (loopContains(loop, x, y)) return true;
  return false;
}
