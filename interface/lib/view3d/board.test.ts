import { describe, expect, it } from "vitest";
import type { GeoPoint } from "../model/types";
import { boardSolids } from "./board";
import { shoelaceArea } from "../geometry";

function rect(x0: number, y0: number, x1: number, y1: number): GeoPoint[] {
  return [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }];
}

describe("boardSolids", () => {
  it("traces the plan's shapes: outer paths counter-clockwise, cut-outs clockwise, kept holes as circles", () => {
    // Listed clockwise and inside out: a 10 × 10 island, a 40 × 40 cut-out, the 100 × 60 board.
    const loops = [rect(25, 25, 35, 35), rect(10, 10, 50, 50).reverse(), rect(0, 0, 100, 60).reverse()];
    const { shapes, dropped } = boardSolids(loops, [{ x: 80, y: 30, dia: 2 }, { x: 15, y: 30, dia: 2 }]);
    expect(shapes.map((shape) => [shape.area, shape.cutouts.length])).toEqual([
      [6000, 1],
      [100, 0],
    ]);
    expect(shoelaceArea(shapes[0].outer)).toBeCloseTo(6000, 9);
    expect(shoelaceArea(shapes[0].cutouts[0])).toBeCloseTo(-1600, 9);
    expect(shapes[0].holes).toEqual([{ x: 80, y: 30, radius: 1 }]);
    expect(dropped).toEqual([{ hole: 1, reason: "inCutout" }]);
  });
});
