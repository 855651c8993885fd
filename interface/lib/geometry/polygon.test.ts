import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { boxOfFlat, boxOfPoints, distanceToEdge, isEmptyBox, pointInFlatPolygon, pointInPolygon, shoelaceArea, signedArea } from "./polygon";

interface PointInPolygonTable {
  cases: { name: string; polygon: [number, number][]; points: { at: [number, number]; inside: boolean; why: string }[] }[];
}

// The table the native STEP export's tests read too: the board solid classifies hole centres
// by the same rule as the board plan, the layer map and the ODB++ readers.
const table = JSON.parse(readFileSync(fixturePath("cases/point_in_polygon_cases.json"), "utf8")) as PointInPolygonTable;
const rows = table.cases.flatMap(({ name, polygon, points }) => points.map(({ at, inside, why }) => ({ name: `${name}: ${why}`, polygon, at, inside })));

describe("pointInPolygon", () => {
  it.each(rows)("$name", ({ polygon, at: [x, y], inside }) => {
    expect(pointInPolygon(polygon.map(([px, py]) => ({ x: px, y: py })), x, y)).toBe(inside);
  });

  it("holds no point whose coordinate is not a number", () => {
    const square = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }, { x: 0, y: 10 }];
    expect([pointInPolygon(square, Number.NaN, 5), pointInPolygon(square, 5, Number.NaN)]).toEqual([false, false]);
  });
});

describe("pointInFlatPolygon", () => {
  it.each(rows)("$name", ({ polygon, at: [x, y], inside }) => {
    expect(pointInFlatPolygon(polygon.flat(), x, y)).toBe(inside);
  });
});

describe("distanceToEdge", () => {
  it.each([
    ["beside the edge's middle", 5, 3, 3],
    ["on the edge", 2, 0, 0],
    ["past its start, to that end", -3, 4, 5],
    ["past its end, to that end", 13, 4, 5],
  ])("measures a point %s", (_name, x, y, distance) => {
    expect(distanceToEdge(0, 0, 10, 0, x, y)).toBe(distance);
  });

  it("measures an edge of no length to its one point", () => {
    expect(distanceToEdge(1, 1, 1, 1, 4, 5)).toBe(5);
  });
});

describe("signedArea", () => {
  it.each([
    ["counter-clockwise", [[0, 0], [4, 0], [4, 3], [0, 3]], 12],
    ["clockwise", [[0, 0], [0, 3], [4, 3], [4, 0]], -12],
    ["a triangle away from the origin", [[10, 10], [14, 10], [10, 13]], 6],
    ["two points", [[0, 0], [4, 3]], 0],
  ])("of a %s polygon, flat or not", (_name, polygon, area) => {
    const points = (polygon as [number, number][]).map(([x, y]) => ({ x, y }));
    expect(signedArea(points)).toBe(area);
    expect(shoelaceArea(polygon.flat())).toBe(area);
  });
});

describe("boxOfPoints", () => {
  it("holds the finite points and leaves out the others", () => {
    const points = [{ x: 3, y: -1 }, { x: Number.NaN, y: 50 }, { x: -2, y: 4 }, { x: Infinity, y: 0 }];
    expect(boxOfPoints(points)).toEqual({ minX: -2, minY: -1, maxX: 3, maxY: 4 });
    expect(boxOfFlat([3, -1, Number.NaN, 50, -2, 4])).toEqual({ minX: -2, minY: -1, maxX: 3, maxY: 4 });
  });

  it("is empty without a finite point", () => {
    expect(isEmptyBox(boxOfPoints([]))).toBe(true);
    expect(isEmptyBox(boxOfFlat([Number.NaN, 0]))).toBe(true);
    expect(isEmptyBox(boxOfPoints([{ x: 1, y: 1 }]))).toBe(false);
  });
});
