import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { loopSegments, sampleSegments } from "../geometry";
import {
  OUTLINE_CROSSING_REASONS,
  outlineCrossingIssues,
  PLAN_ARC_TOLERANCE,
  planBoard,
  planOutlineCrossings,
  planOutlineShapes,
  plannedLoopOrder,
  plannedBoardBox,
  type HoleDropReason,
  type OutlineCrossingCode,
  type PlanHole as BoardHole,
} from "./boardPlan";
import type { GeoPoint } from "./types";

function rect(x0: number, y0: number, x1: number, y1: number): GeoPoint[] {
  return [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }];
}
const hole = (x: number, y: number, dia = 2): BoardHole => ({ x, y, dia });
/** A full circle: its centre, then a point on it with a full-circle angle. */
const circle = (cx: number, cy: number, radius: number): GeoPoint[] => [{ x: cx, y: cy }, { x: cx + radius, y: cy, angle: 360 }];

// A 100 × 60 board with a 40 × 40 cut-out holding a 10 × 10 island.
const board = rect(0, 0, 100, 60);
const cutout = rect(10, 10, 50, 50);
const island = rect(25, 25, 35, 35);

interface OutlineShapeTable {
  cases: { name: string; loops: GeoPoint[][]; shapes: { outer: number; cutouts: number[] }[]; points?: number[] }[];
}

// The table the native STEP export's tests read too: the board, the 3D view, the exports and
// the STEP solids take the same loop as outline or body.
const shapeTable = JSON.parse(readFileSync(fixturePath("cases/outline_shape_cases.json"), "utf8")) as OutlineShapeTable;

describe("planOutlineShapes", () => {
  it.each(shapeTable.cases)("$name", ({ loops, shapes, points }) => {
    expect(planOutlineShapes(loops).map(({ outer, cutouts }) => ({ outer, cutouts }))).toEqual(shapes);
    if (points) expect(loops.map((loop) => sampleSegments(loopSegments(loop), PLAN_ARC_TOLERANCE).length / 2)).toEqual(points);
  });
});

describe("plannedLoopOrder", () => {
  it("puts the outline first and its cut-outs after it, whatever the list's order", () => {
    expect(plannedLoopOrder({ outlineLoops: [island, [{ x: 0, y: 0 }], cutout, board] })).toEqual([3, 2, 0]);
  });

  it("keeps the loops as they stand when they make no shape", () => {
    expect(plannedLoopOrder({ outlineLoops: [[{ x: 0, y: 0 }], [{ x: 1, y: 1 }]] })).toEqual([0, 1]);
  });
});

describe("planBoard", () => {
  it.each([
    ["board, cut-out and island", [board, cutout, island], [{ outer: 0, cutouts: [1] }, { outer: 2, cutouts: [] }]],
    ["listed inside out", [island, cutout, board], [{ outer: 2, cutouts: [1] }, { outer: 0, cutouts: [] }]],
    ["two boards side by side", [rect(0, 0, 10, 10), rect(20, 0, 31, 10)], [{ outer: 1, cutouts: [] }, { outer: 0, cutouts: [] }]],
    ["a circle cut out of a board", [circle(50, 30, 5), board], [{ outer: 1, cutouts: [0] }]],
    ["a single point, a line and a board", [[{ x: 0, y: 0 }], [{ x: 0, y: 0 }, { x: 5, y: 0 }, { x: 10, y: 0 }], board], [{ outer: 2, cutouts: [] }]],
  ])("nests %s into shapes, largest first", (_name, loops, shapes) => {
    const plan = planBoard({ outlineLoops: loops, drilledHoles: [] });
    expect(plan.shapes.map(({ outer, cutouts }) => ({ outer, cutouts }))).toEqual(shapes);
  });

  it.each<[string, BoardHole, number | null, HoleDropReason | null]>([
    ["in the board's material", hole(80, 30), 0, null],
    ["on the island", hole(30, 30), 1, null],
    ["outside every shape", hole(150, 30), null, "outside"],
    ["in the cut-out", hole(15, 30), null, "inCutout"],
    ["across the board's edge", hole(99.5, 30), null, "crossesEdge"],
    ["touching the board's edge", hole(99, 30), null, "crossesEdge"],
    ["across the cut-out's edge", hole(50.5, 30), null, "crossesEdge"],
    ["across the island's edge", hole(34.5, 30), null, "crossesEdge"],
    ["without a size", hole(80, 30, 0), null, "badSize"],
    ["at no finite place", hole(Number.NaN, 30), null, "badSize"],
  ])("judges a hole %s", (_name, drill, shapeIndex, reason) => {
    const plan = planBoard({ outlineLoops: [board, cutout, island], drilledHoles: [drill] });
    const taken = plan.shapes.findIndex((shape) => shape.holes.length > 0);
    expect(taken === -1 ? null : taken).toBe(shapeIndex);
    expect(plan.dropped[0]?.reason ?? null).toBe(reason);
  });

  it("judges larger holes first: a smaller one inside is drilled with it, one across it is left out", () => {
    const holes = [hole(70, 30, 1), hole(70.5, 30, 4), hole(72, 30, 2), hole(20, 55), hole(20, 55), hole(80, 30)];
    const plan = planBoard({ outlineLoops: [board], drilledHoles: holes });
    expect(plan.shapes[0].holes).toEqual([1, 3, 5]);
    expect(plan.dropped).toEqual([
      { hole: 0, reason: "insideHole" },
      { hole: 2, reason: "overlapsHole" },
      { hole: 4, reason: "insideHole" },
    ]);
  });

  it("measures against the true arc, not its samples", () => {
    // A round board of radius 20: a 2 mm hole 18.8 mm out leaves 0.2 mm of rim, one 19.05 mm
    // out reaches past it; the circle's sampled polygon is never what is measured.
    const round = circle(0, 0, 20);
    const plan = planBoard({ outlineLoops: [round], drilledHoles: [hole(18.8, 0), hole(19.05, 0)] });
    expect(plan.shapes[0].holes).toEqual([0]);
    expect(plan.dropped).toEqual([{ hole: 1, reason: "crossesEdge" }]);
  });

  it("keeps every hole of thousands on a grid", () => {
    const holes: BoardHole[] = [];
    for (let i = 0; i < 40; i += 1) for (let j = 0; j < 20; j += 1) holes.push(hole(60 + i * 0.9, 5 + j * 2.5, 0.5));
    const plan = planBoard({ outlineLoops: [board], drilledHoles: holes });
    expect(plan.dropped).toEqual([]);
    expect(plan.shapes[0].holes).toHaveLength(800);
  });

  it("reads a board without loops or holes as no shape", () => {
    expect(planBoard({ outlineLoops: [], drilledHoles: null })).toEqual({
      shapes: [],
      dropped: [],
    });
  });
});

describe("plannedBoardBox", () => {
  it("counts the outer loops only, circles whole", () => {
    const outlineLoops = [circle(2, 2, 3), circle(0, 0, 10)];
    expect(plannedBoardBox({ outlineLoops }, planBoard({ outlineLoops, drilledHoles: [] }))).toEqual({ minX: -10, minY: -10, maxX: 10, maxY: 10 });
    expect(plannedBoardBox({ outlineLoops: [] }, planBoard({ outlineLoops: [], drilledHoles: [] }))).toBeNull();
  });
});

interface CrossingTable {
  reasons: Record<OutlineCrossingCode, string>;
  cases: { name: string; why: string; loops: GeoPoint[][]; code: OutlineCrossingCode | null }[];
}

// The table the native STEP export's tests read too: it refuses the same outlines with the
// same reasons and builds the others.
const crossingTable = JSON.parse(readFileSync(fixturePath("cases/outline_crossing_cases.json"), "utf8")) as CrossingTable;

describe("planOutlineCrossings", () => {
  it("gives each kind of crossing the reason the native export gives", () => {
    expect(OUTLINE_CROSSING_REASONS).toEqual(crossingTable.reasons);
  });

  it.each(crossingTable.cases)("$name: $why", ({ loops, code }) => {
    expect(planOutlineCrossings(loops).map((crossing) => crossing.code)).toEqual(code ? [code] : []);
  });

  it("says where and which loops cross, whatever the loops' order", () => {
    const bowTie = [{ x: 0, y: 0 }, { x: 10, y: 10 }, { x: 10, y: 0 }, { x: 0, y: 10 }];
    expect(planOutlineCrossings([rect(50, 0, 60, 10), bowTie])).toEqual([{ code: "OUTLINE_SELF_CROSSING", loops: [1], x: 5, y: 5 }]);
    // A cut-out across the board's right edge: its edges cross the board's at (100, 22) and (100, 28).
    const [crossing] = planOutlineCrossings([rect(95, 22, 105, 28), board]);
    expect(crossing.code).toBe("OUTLINE_PIECES_OVERLAP");
    expect(crossing.loops).toEqual([0, 1]);
    expect([crossing.x, [22, 28].includes(crossing.y)]).toEqual([100, true]);
  });

  it("names a loop across itself and loops across each other, the loop across itself first", () => {
    const bowTie = [{ x: 0, y: 0 }, { x: 10, y: 10 }, { x: 10, y: 0 }, { x: 0, y: 10 }];
    const codes = planOutlineCrossings([rect(20, 0, 30, 10), rect(25, 5, 35, 15), bowTie]).map((crossing) => crossing.code);
    expect(codes).toEqual(["OUTLINE_SELF_CROSSING", "OUTLINE_PIECES_OVERLAP"]);
  });

  it("checks a loop drawn again point for point once, as the loop it repeats, and names the first", () => {
    const drawnAgain = Array.from({ length: 1000 }, () => cutout);
    expect(planOutlineCrossings([board, ...drawnAgain])).toEqual([]);
    // An island inside the cut-out drawn twice lies in a cut-out, not across one.
    expect(planOutlineCrossings([board, cutout, cutout, island])).toEqual([]);
    // A cut-out across the ones drawn again crosses the first of them.
    const [crossing] = planOutlineCrossings([board, ...drawnAgain, rect(45, 20, 55, 30)]);
    expect([crossing.code, crossing.loops]).toEqual(["OUTLINE_PIECES_OVERLAP", [1, 1001]]);
  });

  it("passes over loops without an area beside a board, and an empty outline", () => {
    expect(planOutlineCrossings([board, [{ x: -5, y: 30 }, { x: 105, y: 30 }], [{ x: 1, y: 1 }]])).toEqual([]);
    expect(planOutlineCrossings([])).toEqual([]);
  });
});

describe("outlineCrossingIssues", () => {
  it("is one error per crossing, its text the reason and the place", () => {
    const lopsided = [{ x: 0, y: 0 }, { x: 10, y: 10 }, { x: 10, y: 2 }, { x: 0, y: 6 }];
    expect(outlineCrossingIssues([lopsided])).toEqual([
      { level: "error", code: "OUTLINE_SELF_CROSSING", message: "The board outline crosses itself at x 4.286, y 4.286 mm." },
    ]);
    expect(outlineCrossingIssues([rect(0, 0, 10, 10), rect(5, 0, 15, 10)])[0].message).toMatch(
      /^The board's pieces overlap: loops of its outline cross each other at x [\d.]+, y [\d.]+ mm\.$/,
    );
  });
});
