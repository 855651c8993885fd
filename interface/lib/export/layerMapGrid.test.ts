import { describe, expect, it } from "vitest";
import { pt } from "../model/testProjects";
import { boardPolygon, expandLoop, gridOver, insidePolygon, polygonBox } from "./layerMapGrid";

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
    expect(insidePolygon(points, 20, 20)).toBe(true);
  });
});

describe("boardPolygon", () => {
  it("uses a circular outline as its circle", () => {
    const polygon = boardPolygon({ outlineLoops: [[pt(0, 0), pt(10, 0, { angle: 360 })]], stats: { width: 20, height: 20 } });
    expect(polygonBox(polygon).minX).toBeCloseTo(-10, 9);
  });

  it.each([
    [{ width: 30, height: 12 }, 30, 12],
    [{ width: 0, height: Number.NaN }, 1, 1],
  ])("falls back to the stats rectangle %o without a usable loop", (stats, w, h) => {
    expect(boardPolygon({ outlineLoops: [[pt(0, 0), pt(1, 1)]], stats })).toEqual([
      { x: 0, y: 0 },
      { x: w, y: 0 },
      { x: w, y: h },
      { x: 0, y: h },
    ]);
  });
});
