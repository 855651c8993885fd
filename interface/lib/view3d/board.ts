// The board's solids in the 3D view: the board plan's shapes (lib/model) traced as paths,
// the outer path counter-clockwise, the cut-outs clockwise, and the holes each shape keeps.
import { planBoard, type BoardPlan } from "../model/boardPlan";
import type { GeoPoint } from "../model/types";
import { loopShapePath, orientedRing, type Ring } from "./loops";

export interface DrillHole {
  x: number;
  y: number;
  dia: number;
}

export interface HoleCircle {
  x: number;
  y: number;
  radius: number;
}

/** One solid of the board: an outer path (counter-clockwise), its cut-outs (clockwise) and holes. */
export interface BoardShape {
  outer: Ring;
  cutouts: Ring[];
  holes: HoleCircle[];
  /** Area of the outer loop, as the plan measured it. */
  area: number;
}

export interface BoardSolids {
  shapes: BoardShape[];
  /** Holes the plan left out, by index into the holes, with why. */
  dropped: BoardPlan["dropped"];
}

/** The board plan's shapes as paths; shapes whose outer path has fewer than three points are left out. */
export function boardSolids(outline: readonly (readonly GeoPoint[])[], holes: readonly DrillHole[]): BoardSolids {
  const plan = planBoard({ outlineLoops: outline, drilledHoles: holes });
  const shapes: BoardShape[] = [];
  for (const planned of plan.shapes) {
    const outer = orientedRing(loopShapePath(outline[planned.outer]), true);
    if (outer.length < 6) continue;
    const cutouts = planned.cutouts.map((index) => orientedRing(loopShapePath(outline[index]), false)).filter((ring) => ring.length >= 6);
    const kept = planned.holes.map((index) => ({ x: holes[index].x, y: holes[index].y, radius: holes[index].dia / 2 }));
    shapes.push({ outer, cutouts, holes: kept, area: planned.area });
  }
  return { shapes, dropped: plan.dropped };
}
