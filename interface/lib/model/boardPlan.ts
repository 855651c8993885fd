// Where the board's material is: the outline loops nested into outer shapes with their
// cut-outs (an island inside a cut-out is an outer shape again), the drilled holes each
// shape keeps and the holes left out with their reasons. The plan names loops and holes by
// their index into the board's own lists, so every reader draws or builds the exact loops,
// arcs included. The 3D board, the layer material map, the ECXML board box and the STEP
// request all read the board through this plan. Whether the loops cross (a loop across
// itself, loops across each other) is the plan's too: the imports' diagnostics and every
// export of the board follow its one answer.
import { shownNumberText } from "../core/numberText";
import type { GeoPoint } from "./types";
import { angleWithinSweep, type ArcTolerance, type Box, boxHolds, distanceToEdge, emptyBox, FlatRingTest, forEachRingAround, forEachRingCrossing, type LoopSegment, loopSegments, meetingBoxLists, repeatedRings, ringSide, sampleSegments, segmentsBox, shoelaceArea } from "../geometry";

export type HoleDropReason =
  /** No finite position, or a diameter that is not a number above 0. */
  | "badSize"
  /** The centre lies in no outer shape. */
  | "outside"
  /** The centre lies in a cut-out of its shape. */
  | "inCutout"
  /** The circle reaches an edge of its shape (outer loop or cut-out). */
  | "crossesEdge"
  /** The circle lies inside a larger hole kept before it: that hole drills its material. */
  | "insideHole"
  /** The circle meets a hole kept before it without lying inside it. */
  | "overlapsHole";

export interface PlannedShape {
  /** Index into the outline loops of the shape's outer loop. */
  outer: number;
  /** Indices into the outline loops of its cut-outs. */
  cutouts: number[];
  /** Indices into the drilled holes of the holes it keeps, in list order. */
  holes: number[];
  /** Area of the outer loop (mm²), arcs sampled as for the orientation rule. */
  area: number;
}

export interface DroppedHole {
  /** Index into the drilled holes. */
  hole: number;
  reason: HoleDropReason;
}

/** What the plan reads of a board: its outline loops and its drilled holes. */
export interface PlanInput {
  outlineLoops?: readonly (readonly GeoPoint[])[] | null;
  drilledHoles?: readonly PlanHole[] | null;
}

export interface PlanHole {
  x: number;
  y: number;
  dia: number;
}

export interface BoardPlan {
  /** Largest first. */
  shapes: PlannedShape[];
  /** In list order of the holes. */
  dropped: DroppedHole[];
}

/** A kept hole stands at least this far (mm) from every other hole ... */
export const HOLE_MARGIN_MM = 1e-4;
/** ... and this far from every edge: the STEP solid builder leaves out holes any closer. */
export const HOLE_EDGE_MARGIN_MM = 1.5e-4;
/**
 * The samples that judge areas and nesting: arcs within 0.02 mm, at least 4 pieces each.
 * The native STEP export samples with the same (`kPlanArcTolerance`), so both nest alike.
 */
export const PLAN_ARC_TOLERANCE: ArcTolerance = { chordErrorMm: 0.02, fewestPieces: 4 };

/** The widest piece (degrees) a drawing of the board's curved edges takes (the 3D board holds to it). */
export const DRAWN_EDGE_WIDEST_PIECE_DEG = 15;
/**
 * What a straight piece of at most `DRAWN_EDGE_WIDEST_PIECE_DEG` cuts off an arc, per mm of
 * radius: a hole keeps this much more room from a curved edge, so no drawing of the edge in
 * such pieces reaches it.
 */
const ARC_PIECE_SAGITTA_PER_MM = 1 - Math.cos((DRAWN_EDGE_WIDEST_PIECE_DEG / 2) * (Math.PI / 180));

/**
 * How far a hole's centre must stay from this segment's exact edge: lines exactly, arcs
 * also by what a piece of at most 15 degrees cuts off them.
 */
function segmentClearance(segment: LoopSegment, x: number, y: number): number {
  if (segment.kind === "line") return distanceToEdge(segment.x0, segment.y0, segment.x1, segment.y1, x, y);
  const { cx, cy, radius, start, sweep } = segment;
  const sagitta = radius * ARC_PIECE_SAGITTA_PER_MM;
  if (angleWithinSweep(Math.atan2(y - cy, x - cx), start, sweep)) return Math.abs(Math.hypot(x - cx, y - cy) - radius) - sagitta;
  const end = start + sweep;
  return Math.min(
    Math.hypot(cx + radius * Math.cos(start) - x, cy + radius * Math.sin(start) - y),
    Math.hypot(cx + radius * Math.cos(end) - x, cy + radius * Math.sin(end) - y),
  );
}

/** Shortest distance from the point to the segments' exact edges (arcs less their piece allowance). */
export function distanceToSegments(segments: readonly LoopSegment[], x: number, y: number): number {
  let best = Infinity;
  for (const segment of segments) best = Math.min(best, segmentClearance(segment, x, y));
  return best;
}

/** A box of the plan: the exact box of loops, arcs and circles counted. */
export type PlanBox = Box;

interface PlannedLoop {
  index: number;
  segments: LoopSegment[];
  samples: number[];
  /** The point test of its samples, for the many points nesting and the side test put to it. */
  inside: FlatRingTest;
  box: PlanBox;
  area: number;
  parent: number;
  depth: number;
}

/** Loops with at least three samples, each with its area (0 for a loop whose turns cancel, as a bow tie's do). */
function sampledLoops(outline: readonly (readonly GeoPoint[] | null | undefined)[]): PlannedLoop[] {
  const sampled: PlannedLoop[] = [];
  outline.forEach((loop, index) => {
    const segments = loopSegments(loop ?? []);
    const samples = sampleSegments(segments, PLAN_ARC_TOLERANCE);
    if (samples.length < 6) return;
    const area = Math.abs(shoelaceArea(samples));
    sampled.push({ index, segments, samples, inside: new FlatRingTest(samples), box: segmentsBox(segments), area: area > 0 ? area : 0, parent: -1, depth: 0 });
  });
  return sampled;
}

/** Loops with at least three samples and an area, each with its parent (the smallest loop around it) and depth. */
function nestLoops(sampled: readonly PlannedLoop[]): PlannedLoop[] {
  const kept = sampled.filter((entry) => entry.area > 0).map((entry) => ({ ...entry, parent: -1, depth: 0 }));
  // Of the loops around one (`forEachRingAround`) the smallest is its parent, of two alike the earlier.
  forEachRingAround(kept, (at, otherIndex) => {
    const entry = kept[at];
    const other = kept[otherIndex];
    const best = entry.parent < 0 ? undefined : kept[entry.parent];
    if (!best || other.area < best.area || (other.area === best.area && otherIndex < entry.parent)) entry.parent = otherIndex;
  });
  for (const entry of kept) {
    // A parent always has a strictly larger area, so the chain ends.
    for (let at = entry.parent; at >= 0; at = kept[at].parent) entry.depth += 1;
  }
  return kept;
}

/** Kept holes in square cells of one size, to find near neighbours. */
class HoleGrid {
  private readonly cells = new Map<string, { x: number; y: number; radius: number }[]>();
  constructor(private readonly cellSize: number) {}

  private key(cx: number, cy: number): string {
    return `${cx},${cy}`;
  }

  add(x: number, y: number, radius: number): void {
    const key = this.key(Math.floor(x / this.cellSize), Math.floor(y / this.cellSize));
    let cell = this.cells.get(key);
    if (!cell) {
      cell = [];
      this.cells.set(key, cell);
    }
    cell.push({ x, y, radius });
  }

  /** What the circle does to the kept holes (each at most one cell across), or null when it stays clear. */
  conflict(x: number, y: number, radius: number): HoleDropReason | null {
    const x0 = Math.floor(x / this.cellSize);
    const y0 = Math.floor(y / this.cellSize);
    for (let cx = x0 - 1; cx <= x0 + 1; cx += 1) {
      for (let cy = y0 - 1; cy <= y0 + 1; cy += 1) {
        for (const other of this.cells.get(this.key(cx, cy)) ?? []) {
          const distance = Math.hypot(other.x - x, other.y - y);
          if (distance + radius <= other.radius + HOLE_MARGIN_MM) return "insideHole";
          if (distance < radius + other.radius + HOLE_MARGIN_MM) return "overlapsHole";
        }
      }
    }
    return null;
  }
}

/** Why a hole whose centre lies in the shape of these loops (outer first) cannot be drilled there, or null. */
function holeConflict(loops: readonly PlannedLoop[], grid: HoleGrid, x: number, y: number, radius: number): HoleDropReason | null {
  if (loops.slice(1).some((cutout) => boxHolds(cutout.box, x, y) && cutout.inside.holds(x, y))) return "inCutout";
  if (loops.some((loop) => distanceToSegments(loop.segments, x, y) <= radius + HOLE_EDGE_MARGIN_MM)) return "crossesEdge";
  return grid.conflict(x, y, radius);
}

function usableHole(hole: PlanHole | undefined): boolean {
  return !!hole && Number.isFinite(hole.x) && Number.isFinite(hole.y) && Number.isFinite(hole.dia) && hole.dia > 0;
}

/** One shape of an outline: an outer loop and the cut-outs directly inside it. */
export interface OutlineShape {
  /** Index into the loops of the shape's outer loop. */
  outer: number;
  /** Indices into the loops of its cut-outs, in list order. */
  cutouts: number[];
  /** Area of the outer loop (mm²), arcs sampled as for the orientation rule. */
  area: number;
}

function nestedShapes(nested: readonly PlannedLoop[]): (OutlineShape & { loops: PlannedLoop[] })[] {
  const shapes = new Map<number, OutlineShape & { loops: PlannedLoop[] }>();
  nested.forEach((entry, at) => {
    if (entry.depth % 2 === 0) shapes.set(at, { outer: entry.index, cutouts: [], area: entry.area, loops: [entry] });
  });
  for (const entry of nested) {
    const owner = entry.depth % 2 === 1 ? shapes.get(entry.parent) : undefined;
    if (!owner) continue;
    owner.cutouts.push(entry.index);
    owner.loops.push(entry);
  }
  // Equal areas keep list order: the sort is stable.
  return [...shapes.values()].sort((a, b) => b.area - a.area);
}

/**
 * The one rule of which loop is what, for the board's outline and a part's body alike: the
 * loops nested by containment, the loop enclosing the largest area first. A loop inside no
 * other, or inside a cut-out, is the outer loop of a shape; a loop directly inside an outer
 * loop is a cut-out of its shape; shapes beside each other are further shapes. Loops
 * without an area (fewer than three distinct points) belong to no shape. The native STEP
 * export holds the same rule (`plan_outline_shapes`); both read the shared case table.
 */
export function planOutlineShapes(loops: readonly (readonly GeoPoint[] | null | undefined)[]): OutlineShape[] {
  return nestedShapes(nestLoops(sampledLoops(loops))).map(({ outer, cutouts, area }) => ({ outer, cutouts, area }));
}

/**
 * The board's plan. Loops of even depth are outer shapes, loops of odd depth cut-outs of
 * the shape around them (`planOutlineShapes`). Holes are judged largest first (equal sizes in list order): each
 * is kept by the smallest shape whose material holds its centre when its circle stays
 * `HOLE_EDGE_MARGIN_MM` clear of that shape's edges and `HOLE_MARGIN_MM` clear of every
 * hole kept before it.
 */
export function planBoard(board: PlanInput): BoardPlan {
  const outline = board.outlineLoops ?? [];
  const holes = board.drilledHoles ?? [];
  const ordered = nestedShapes(nestLoops(sampledLoops(outline))).map((shape) => ({ ...shape, holes: [] as number[] }));

  const dropped: DroppedHole[] = [];
  const usable: number[] = [];
  holes.forEach((hole, index) => (usableHole(hole) ? usable.push(index) : dropped.push({ hole: index, reason: "badSize" })));
  usable.sort((a, b) => holes[b].dia - holes[a].dia || a - b);
  const grid = new HoleGrid(usable.length > 0 ? holes[usable[0]].dia + HOLE_MARGIN_MM : 1);
  for (const index of usable) {
    const { x, y, dia } = holes[index];
    const radius = dia / 2;
    let owner: (typeof ordered)[number] | null = null;
    for (const shape of ordered) {
      const outer = shape.loops[0];
      if (!boxHolds(outer.box, x, y) || !outer.inside.holds(x, y)) continue;
      if (!owner || shape.area < owner.area) owner = shape;
    }
    const reason = owner ? holeConflict(owner.loops, grid, x, y, radius) : "outside";
    if (reason || !owner) {
      dropped.push({ hole: index, reason: reason ?? "outside" });
      continue;
    }
    grid.add(x, y, radius);
    owner.holes.push(index);
  }
  dropped.sort((a, b) => a.hole - b.hole);
  return {
    shapes: ordered.map(({ outer, cutouts, holes: kept, area }) => ({ outer, cutouts, holes: kept.sort((a, b) => a - b), area })),
    dropped,
  };
}

/** The exact box of the shapes' outer loops (arcs and circles counted), or null without a shape. */
export function plannedBoardBox(board: PlanInput, plan: BoardPlan): PlanBox | null {
  if (plan.shapes.length === 0) return null;
  const box = emptyBox();
  for (const shape of plan.shapes) segmentsBox(loopSegments(board.outlineLoops?.[shape.outer] ?? []), box);
  return [box.minX, box.minY, box.maxX, box.maxY].every(Number.isFinite) ? box : null;
}

/**
 * The outline loops in the plan's order, as every writer of loops takes them: each shape's
 * outer loop followed by its cut-outs, the largest shape first, so the first loop is the
 * board's outline. Loops the plan does not use (no area) are left out; a board whose loops
 * make no shape keeps its loops as they stand.
 */
export function plannedLoopOrder(board: PlanInput, plan: BoardPlan = planBoard(board)): number[] {
  if (plan.shapes.length === 0) return (board.outlineLoops ?? []).map((_, index) => index);
  return plan.shapes.flatMap((shape) => [shape.outer, ...shape.cutouts]);
}

/** Why an outline's loops make no board: a loop across itself, or loops across each other. */
export type OutlineCrossingCode = "OUTLINE_SELF_CROSSING" | "OUTLINE_PIECES_OVERLAP";

/**
 * The reason every import and export gives for such an outline. The native STEP export,
 * which checks the solids it builds once more, refuses with the same words; both read
 * tests/fixtures/cases/outline_crossing_cases.json.
 */
export const OUTLINE_CROSSING_REASONS: Readonly<Record<OutlineCrossingCode, string>> = {
  OUTLINE_SELF_CROSSING: "The board outline crosses itself",
  OUTLINE_PIECES_OVERLAP: "The board's pieces overlap: loops of its outline cross each other",
};

/** Where an outline's loops cross: the loops (indices into the outline loops) and a point of the crossing. */
export interface OutlineCrossing {
  code: OutlineCrossingCode;
  loops: number[];
  x: number;
  y: number;
}

/**
 * Edges this close (mm) touch rather than cross: the plan's chord error, so that a loop's
 * straight pieces beside another loop's true arc, or pieces meeting along an edge, touch.
 */
const CROSSING_TOLERANCE_MM = PLAN_ARC_TOLERANCE.chordErrorMm;

/** The loop's samples and the middles of its edges: the points that tell which side of another loop it runs on. */
function* sidePoints(samples: readonly number[]): Generator<[number, number]> {
  const count = samples.length;
  for (let at = 0; at < count; at += 2) {
    const next = (at + 2) % count;
    yield [samples[at], samples[at + 1]];
    yield [(samples[at] + samples[next]) / 2, (samples[at + 1] + samples[next + 1]) / 2];
  }
}

/**
 * Loops that run on the wrong side of each other without their edges crossing (they meet
 * at corners or along edges): a loop that runs outside a loop the plan nests it in, or
 * inside a loop it lies beside (two pieces of one size shifted along their common edges).
 */
function sideCrossing(nested: readonly PlannedLoop[]): OutlineCrossing | null {
  const isAncestor = (at: number, of: PlannedLoop) => {
    for (let up = of.parent; up >= 0; up = nested[up].parent) if (up === at) return true;
    return false;
  };
  // The loops whose boxes come within the tolerance of each one's box, in list order.
  const near = meetingBoxLists(nested.map(({ box }) => ({ ...box, maxX: box.maxX + CROSSING_TOLERANCE_MM, maxY: box.maxY + CROSSING_TOLERANCE_MM })));
  for (const [index, small] of nested.entries()) {
    for (const at of near[index]) {
      const large = nested[at];
      if (large.area < small.area) continue;
      const wrongSide = isAncestor(at, small) ? -1 : 1;
      for (const [x, y] of sidePoints(small.samples)) {
        // The even-odd test first: only a point it puts on the wrong side is measured against the edges.
        const inside = boxHolds(large.box, x, y) && large.inside.holds(x, y);
        if (inside !== (wrongSide === 1)) continue;
        if (ringSide(large.samples, x, y, CROSSING_TOLERANCE_MM) === wrongSide) {
          return { code: "OUTLINE_PIECES_OVERLAP", loops: [large.index, small.index].sort((a, b) => a - b), x, y };
        }
      }
    }
  }
  return null;
}

/**
 * Whether the outline's loops cross, the one rule the imports' diagnostics and every export
 * follow: at most one crossing of each kind, a loop across itself first. A loop crosses
 * itself when two of its edges cross (a bow tie); loops that enclose an area overlap when
 * their edges cross or one runs on the wrong side of the other (a cut-out across its
 * shape's edge, an island across its cut-out, pieces across each other). Loops that only
 * meet along an edge or at a corner do not cross, and a loop drawn again point for point is
 * the loop it repeats (checked once, named by the first); edges are compared as the plan
 * samples them, within its chord error.
 */
export function planOutlineCrossings(outline: readonly (readonly GeoPoint[] | null | undefined)[]): OutlineCrossing[] {
  const drawn = sampledLoops(outline);
  const repeats = repeatedRings(drawn.map((entry) => entry.samples));
  const sampled = drawn.filter((_, at) => repeats[at] < 0);
  let self: OutlineCrossing | null = null;
  let overlap: OutlineCrossing | null = null;
  // With fewer than two loops of an area no overlap can follow the first loop across itself.
  const overlapPossible = sampled.filter((entry) => entry.area > 0).length >= 2;
  forEachRingCrossing(
    sampled.map((entry) => entry.samples),
    CROSSING_TOLERANCE_MM,
    ({ ring, other, x, y }) => {
      const [a, b] = [sampled[ring], sampled[other]];
      if (ring === other) self ??= { code: "OUTLINE_SELF_CROSSING", loops: [a.index], x, y };
      else if (a.area > 0 && b.area > 0) overlap ??= { code: "OUTLINE_PIECES_OVERLAP", loops: [a.index, b.index].sort((p, q) => p - q), x, y };
      return self !== null && (overlap !== null || !overlapPossible);
    },
  );
  overlap ??= sideCrossing(nestLoops(sampled));
  return [self, overlap].filter((crossing): crossing is OutlineCrossing => crossing !== null);
}

/** The crossing in the user's words: its reason and where, "The board outline crosses itself at x 5, y 5 mm." */
export function outlineCrossingText(crossing: OutlineCrossing): string {
  const mm = (value: number) => shownNumberText(value, 3);
  return `${OUTLINE_CROSSING_REASONS[crossing.code]} at x ${mm(crossing.x)}, y ${mm(crossing.y)} mm.`;
}

/** Why no export can take the outline as a board (the text of its first crossing), or null when its loops do not cross. */
export function outlineCrossingProblem(outline: readonly (readonly GeoPoint[] | null | undefined)[] | null | undefined): string | null {
  const [first] = planOutlineCrossings(outline ?? []);
  return first ? outlineCrossingText(first) : null;
}

/** The imports' diagnostics of the outline's crossings: one error each, with the text the exports refuse with. */
export function outlineCrossingIssues(outline: readonly (readonly GeoPoint[] | null | undefined)[]): { level: "error"; code: OutlineCrossingCode; message: string }[] {
  return planOutlineCrossings(outline).map((crossing) => ({ level: "error", code: crossing.code, message: outlineCrossingText(crossing) }));
}
