import { describe, expect, it } from "vitest";
import type { GeoPoint } from "../model/types";
import { nestLoops, planBoard, type DrillHole } from "./board";
import { signedArea } from "./loops";

function rect(x0: number, y0: number, x1: number, y1: number): GeoPoint[] {
  return [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }];
}

// A 100 × 60 board with a 40 × 40 cut-out holding a 10 × 10 island.
const board = rect(0, 0, 100, 60);
const cutout = rect(10, 10, 50, 50);
const island = rect(25, 25, 35, 35);

describe("nestLoops", () => {
  it.each([
    ["board, cut-out and island", [board, cutout, island], [0, 1, 2]],
    ["listed inside out", [island, cutout, board], [2, 1, 0]],
    ["two boards side by side", [rect(0, 0, 10, 10), rect(20, 0, 30, 10)], [0, 0]],
    ["a cut-out in each of two boards", [rect(0, 0, 10, 10), rect(20, 0, 30, 10), rect(2, 2, 4, 4), rect(22, 2, 24, 4)], [0, 0, 1, 1]],
  ])("%s", (_name, loops, depths) => {
    expect(nestLoops(loops).map((entry) => entry.depth)).toEqual(depths);
  });

  it("drops loops of fewer than three samples or without area", () => {
    const line: GeoPoint[] = [{ x: 0, y: 0 }, { x: 5, y: 0 }, { x: 10, y: 0 }];
    expect(nestLoops([[{ x: 0, y: 0 }, { x: 1, y: 1 }], line, board]).map((entry) => entry.loopIndex)).toEqual([2]);
  });
});

describe("planBoard", () => {
  it("makes the board with its cut-out and the island two solids", () => {
    const { shapes } = planBoard([board, cutout, island], []);
    expect(shapes.map((shape) => [shape.area, shape.cutouts.length])).toEqual([
      [6000, 1],
      [100, 0],
    ]);
    expect(signedArea(shapes[0].outer)).toBeGreaterThan(0);
    expect(signedArea(shapes[0].cutouts[0])).toBeLessThan(0);
  });

  const hole = (x: number, y: number, dia = 2): DrillHole => ({ x, y, dia });
  it.each([
    ["in the board's material", hole(80, 30), 0, null],
    ["on the island", hole(30, 30), 1, null],
    ["outside every shape", hole(150, 30), null, "outside"],
    ["in the cut-out", hole(15, 30), null, "inCutout"],
    ["across the board's edge", hole(99.5, 30), null, "crossesEdge"],
    ["across the cut-out's edge", hole(50.5, 30), null, "crossesEdge"],
    ["across the island's edge", hole(34.5, 30), null, "crossesEdge"],
    ["without a size", hole(80, 30, 0), null, "badSize"],
  ])("takes a hole %s", (_name, drill, shapeIndex, reason) => {
    const plan = planBoard([board, cutout, island], [drill]);
    const taken = plan.shapes.findIndex((shape) => shape.holes.length > 0);
    expect(taken === -1 ? null : taken).toBe(shapeIndex);
    expect(plan.dropped.map((entry) => entry.reason)[0] ?? null).toBe(reason);
  });

  it("keeps the first of two holes that meet and every hole that stands clear", () => {
    const plan = planBoard([board], [hole(70, 30), hole(71.5, 30), hole(73.5, 30), hole(80, 30)]);
    expect(plan.shapes[0].holes.map((entry) => entry.x)).toEqual([70, 73.5, 80]);
    expect(plan.dropped).toEqual([{ hole: hole(71.5, 30), reason: "overlapsHole" }]);
  });

  it("drops nothing of thousands of holes on a grid", () => {
    const holes: DrillHole[] = [];
    for (let i = 0; i < 40; i += 1) for (let j = 0; j < 20; j += 1) holes.push(hole(60 + i * 0.9, 5 + j * 2.5, 0.5));
    const plan = planBoard([board], holes);
    expect(plan.dropped).toEqual([]);
    expect(plan.shapes[0].holes).toHaveLength(800);
  });
});
