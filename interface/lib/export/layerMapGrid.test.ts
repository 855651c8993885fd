import { describe, expect, it } from "vitest";
import { pt } from "../../testSupport/model/testProjects";
import { pointInPolygon, type XY } from "../geometry";
import { boardRegion, cellCentreX, cellCentreY, expandLoop, forCellsInsidePolygon, gridOver, polygonBox } from "./layerMapGrid";

describe("gridOver", () => {
  it.each([
    [100, 50, 320, 80],
    [40, 40, 160, 160],
    [10, 100, 80, 1600],
    [0.2, 0.1, 160, 160],
  ])("a %s × %s mm box has %s columns and %s rows", (w, h, columns, rows) => {
    expect(gridOver({ minX: 5, minY: -3, maxX: 5 + w, maxY: -3 + h })).toMatchObject({ columns, rows });
  });
});

describe("expandLoop", () => {
  it("replaces a 180° arc by chords that stay on its circle and end at the arc's end", () => {
    const points = expandLoop([pt(0, 0), pt(10, 0, { angle: 180 })]);
    expect(points.length).toBeGreaterThan(10);
    expect(points.at(-1)).toEqual({ x: 10, y: 0 });
    for (const point of points.slice(1)) expect(Math.hypot(point.x - 5, point.y)).toBeCloseTo(5, 9);
    // Counter-clockwise from (0,0) to (10,0) around (5,0) runs below the x axis.
    expect(points.slice(1, -1).every((point) => point.y < 0)).toBe(true);
  });

  it("turns a full-circle loop into a polygon around its centre", () => {
    const points = expandLoop([pt(20, 20), pt(25, 20, { angle: 360 })]);
    expect(points.length).toBeGreaterThanOrEqual(36);
    const box = polygonBox(points);
    expect([box.minX, box.maxX, box.minY, box.maxY].map((v) => Math.round(v * 1e9) / 1e9)).toEqual([15, 25, 15, 25]);
    expect(pointInPolygon(points, 20, 20)).toBe(true);
  });
});

describe("boardRegion", () => {
  const stats = { width: 20, height: 20 };
  it("uses a circular outline as its circle, with its true box", () => {
    const region = boardRegion({ outlineLoops: [[pt(0, 0), pt(10, 0, { angle: 360 })]], drilledHoles: [], stats });
    expect(region.rings).toHaveLength(1);
    expect(region.box).toEqual({ minX: -10, minY: -10, maxX: 10, maxY: 10 });
  });

  it("takes every shape and cut-out of the plan and the holes it keeps", () => {
    const rect = (x0: number, y0: number, x1: number, y1: number) => [pt(x0, y0), pt(x1, y0), pt(x1, y1), pt(x0, y1)];
    const hole = (x: number, y: number) => ({ x, y, dia: 0.1, plating: "", assoc: "", type: "", owner: "" });
    const region = boardRegion({
      outlineLoops: [rect(10, 10, 20, 20), rect(0, 0, 40, 30), rect(50, 0, 60, 10)],
      drilledHoles: [hole(5, 5), hole(15, 15), hole(55, 5)],
      stats,
    });
    expect(region.rings.map((ring) => polygonBox(ring).minX)).toEqual([0, 10, 50]);
    expect(region.holes).toEqual([{ x: 5, y: 5, radius: 0.1 }, { x: 55, y: 5, radius: 0.1 }]);
    expect(region.box).toEqual({ minX: 0, minY: 0, maxX: 60, maxY: 30 });
  });

  it.each([
    [{ width: 30, height: 12 }, 30, 12],
    [{ width: 0, height: Number.NaN }, 1, 1],
  ])("falls back to the stats rectangle %o without a usable loop", (fallback, w, h) => {
    expect(boardRegion({ outlineLoops: [[pt(0, 0), pt(1, 1)]], drilledHoles: [], stats: fallback }).rings).toEqual([
      [
        { x: 0, y: 0 },
        { x: w, y: 0 },
        { x: w, y: h },
        { x: 0, y: h },
      ],
    ]);
  });
});

describe("forCellsInsidePolygon", () => {
  const xy = (...values: number[]): XY[] => values.flatMap((_, i) => (i % 2 === 0 ? [{ x: values[i], y: values[i + 1] }] : []));
  // Grid 160 × 160 over 0..16: centres at 0.05, 0.15, ..., so vertices on 0.05 + k/10 sit on centre rows.
  const grid = gridOver({ minX: 0, minY: 0, maxX: 16, maxY: 16 });
  it.each([
    ["a concave comb", xy(1, 1, 15, 1, 15, 15, 12, 4, 9, 15, 6, 4, 3, 15)],
    ["a self-crossing star", xy(8, 0.5, 10, 15, 1, 5, 15, 5, 6, 15)],
    ["vertices on cell centres", xy(0.05, 0.05, 8.05, 0.05, 8.05, 8.05, 4.05, 12.05, 0.05, 8.05)],
    ["a repeated point and a zero-length edge", xy(2, 2, 12, 2, 12, 2, 12, 12, 2, 12, 2, 2)],
    ["a polygon past the grid", xy(-5, -5, 25, 3, 4, 30)],
    ["a thin sliver", xy(0, 7.99, 16, 8.0, 16, 8.11, 0, 8.1)],
  ])("marks the cells whose centres the ray test puts inside %s", (_, polygon) => {
    const expected: number[] = [];
    for (let r = 0; r < grid.rows; r += 1) {
      for (let c = 0; c < grid.columns; c += 1) {
        if (pointInPolygon(polygon, cellCentreX(grid, c), cellCentreY(grid, r))) expected.push(r * grid.columns + c);
      }
    }
    const visited: number[] = [];
    forCellsInsidePolygon(grid, polygon, (index) => visited.push(index));
    expect(expected.length).toBeGreaterThan(0);
    expect(visited).toEqual(expected);
  });
});
