// The board's solids in plan: outline loops nested into outer shapes with their cut-outs
// (islands inside a cut-out are outer shapes again), and the drilled holes each outer shape
// takes. A hole is taken only where its whole circle lies in the board material of one
// shape and clear of every other hole, so that no triangulation meets crossing rings.
import type { GeoPoint } from "../model/types";
import {
  loopShapePath,
  orientedRing,
  ringBox,
  ringCentroid,
  ringContains,
  ringDistanceSquared,
  sampleLoop,
  signedArea,
  type Ring,
  type RingBox,
} from "./loops";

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
  /** Area of the outer loop's samples. */
  area: number;
}

export interface LoopNesting {
  /** Index into the outline of each kept loop. */
  loopIndex: number;
  samples: Ring;
  area: number;
  /** Index into the kept loops, -1 for none. */
  parent: number;
  depth: number;
}

export type HoleDropReason = "outside" | "inCutout" | "crossesEdge" | "overlapsHole" | "badSize";

export interface BoardPlan {
  shapes: BoardShape[];
  /** Holes left out, with why. */
  dropped: { hole: DrillHole; reason: HoleDropReason }[];
}

/** Loops with at least three samples and an area, each with its parent and depth. */
export function nestLoops(outline: readonly (readonly GeoPoint[])[]): LoopNesting[] {
  const kept: LoopNesting[] = [];
  outline.forEach((loop, loopIndex) => {
    const samples = sampleLoop(loop);
    if (samples.length < 6) return;
    const area = Math.abs(signedArea(samples));
    if (!(area > 0)) return;
    kept.push({ loopIndex, samples, area, parent: -1, depth: 0 });
  });
  const boxes = kept.map((entry) => ringBox(entry.samples));
  kept.forEach((entry, index) => {
    const centre = ringCentroid(entry.samples);
    let best = -1;
    kept.forEach((other, otherIndex) => {
      if (otherIndex === index || !(other.area > entry.area)) return;
      if (!boxHolds(boxes[otherIndex], centre.x, centre.y)) return;
      if (!ringContains(other.samples, centre.x, centre.y)) return;
      if (best < 0 || other.area < kept[best].area) best = otherIndex;
    });
    entry.parent = best;
  });
  for (const entry of kept) {
    let depth = 0;
    // A parent always has a strictly larger area, so the chain ends.
    for (let at = entry.parent; at >= 0; at = kept[at].parent) depth += 1;
    entry.depth = depth;
  }
  return kept;
}

function boxHolds(box: RingBox, x: number, y: number): boolean {
  return x >= box.minX && x <= box.maxX && y >= box.minY && y <= box.maxY;
}

interface ShapeDraft {
  shape: BoardShape;
  samples: Ring;
  box: RingBox;
  /** Samples of the cut-outs, for the hole test. */
  cutoutSamples: Ring[];
}

/** Even-depth loops become outer shapes, odd-depth loops cut-outs of their parent. */
function shapesOf(outline: readonly (readonly GeoPoint[])[]): ShapeDraft[] {
  const nesting = nestLoops(outline);
  const drafts = new Map<number, ShapeDraft>();
  nesting.forEach((entry, index) => {
    if (entry.depth % 2 !== 0) return;
    const outer = orientedRing(loopShapePath(outline[entry.loopIndex]), true);
    if (outer.length < 6) return;
    drafts.set(index, {
      shape: { outer, cutouts: [], holes: [], area: entry.area },
      samples: entry.samples,
      box: ringBox(entry.samples),
      cutoutSamples: [],
    });
  });
  nesting.forEach((entry) => {
    if (entry.depth % 2 === 0) return;
    const owner = drafts.get(entry.parent);
    if (!owner) return;
    const path = orientedRing(loopShapePath(outline[entry.loopIndex]), false);
    if (path.length < 6) return;
    owner.shape.cutouts.push(path);
    owner.cutoutSamples.push(entry.samples);
  });
  return [...drafts.values()];
}

/** The smallest shape whose samples hold the point. */
function owningShape(drafts: readonly ShapeDraft[], x: number, y: number): ShapeDraft | null {
  let best: ShapeDraft | null = null;
  for (const draft of drafts) {
    if (!boxHolds(draft.box, x, y) || !ringContains(draft.samples, x, y)) continue;
    if (!best || draft.shape.area < best.shape.area) best = draft;
  }
  return best;
}

/** Kept holes in square cells of one size, to find near neighbours. */
class HoleGrid {
  private readonly cells = new Map<string, HoleCircle[]>();
  constructor(private readonly cellSize: number) {}

  private key(cx: number, cy: number): string {
    return `${cx},${cy}`;
  }

  add(hole: HoleCircle): void {
    const key = this.key(Math.floor(hole.x / this.cellSize), Math.floor(hole.y / this.cellSize));
    let cell = this.cells.get(key);
    if (!cell) {
      cell = [];
      this.cells.set(key, cell);
    }
    cell.push(hole);
  }

  /** Whether a kept hole meets the circle; `reach` is the largest radius kept so far. */
  meets(hole: HoleCircle, reach: number): boolean {
    const span = hole.radius + reach;
    const x0 = Math.floor((hole.x - span) / this.cellSize);
    const x1 = Math.floor((hole.x + span) / this.cellSize);
    const y0 = Math.floor((hole.y - span) / this.cellSize);
    const y1 = Math.floor((hole.y + span) / this.cellSize);
    for (let cx = x0; cx <= x1; cx += 1) {
      for (let cy = y0; cy <= y1; cy += 1) {
        const cell = this.cells.get(this.key(cx, cy));
        if (!cell) continue;
        for (const other of cell) {
          const limit = hole.radius + other.radius;
          const dx = other.x - hole.x;
          const dy = other.y - hole.y;
          if (dx * dx + dy * dy <= limit * limit) return true;
        }
      }
    }
    return false;
  }
}

function edgeClearance(draft: ShapeDraft, hole: HoleCircle): boolean {
  const limit = hole.radius * hole.radius;
  if (ringDistanceSquared(draft.shape.outer, hole.x, hole.y) <= limit) return false;
  for (const cutout of draft.shape.cutouts) if (ringDistanceSquared(cutout, hole.x, hole.y) <= limit) return false;
  return true;
}

/**
 * The board's solids: the outline nested into shapes, and each drilled hole in the smallest
 * shape whose samples hold its centre. Holes outside every shape, inside a cut-out, crossing
 * an edge of the shape or touching a hole taken before them are left out.
 */
export function planBoard(outline: readonly (readonly GeoPoint[])[], holes: readonly DrillHole[]): BoardPlan {
  const drafts = shapesOf(outline);
  const dropped: BoardPlan["dropped"] = [];
  let largest = 0;
  for (const hole of holes) if (Number.isFinite(hole.dia) && hole.dia > largest) largest = hole.dia;
  const grid = new HoleGrid(Math.max(largest, 1e-3));
  let reach = 0;
  for (const hole of holes) {
    if (!(Number.isFinite(hole.dia) && hole.dia > 0 && Number.isFinite(hole.x) && Number.isFinite(hole.y))) {
      dropped.push({ hole, reason: "badSize" });
      continue;
    }
    const circle: HoleCircle = { x: hole.x, y: hole.y, radius: hole.dia / 2 };
    const draft = owningShape(drafts, circle.x, circle.y);
    if (!draft) {
      dropped.push({ hole, reason: "outside" });
    } else if (draft.cutoutSamples.some((samples) => ringContains(samples, circle.x, circle.y))) {
      dropped.push({ hole, reason: "inCutout" });
    } else if (!edgeClearance(draft, circle)) {
      dropped.push({ hole, reason: "crossesEdge" });
    } else if (grid.meets(circle, reach)) {
      dropped.push({ hole, reason: "overlapsHole" });
    } else {
      grid.add(circle);
      reach = Math.max(reach, circle.radius);
      draft.shape.holes.push(circle);
    }
  }
  return { shapes: drafts.map((draft) => draft.shape), dropped };
}
