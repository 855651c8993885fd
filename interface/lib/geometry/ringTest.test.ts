import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { pointInFlatPolygon } from "./polygon";
import { FlatRingTest, forEachRingAround } from "./ringTest";
import { boxOfFlat, shoelaceArea } from "./polygon";

interface PointInPolygonTable {
  cases: { name: string; polygon: [number, number][]; points: { at: [number, number]; inside: boolean; why: string }[] }[];
}

/** A comb of `teeth` teeth, each tooth two points of its own, its corners on a grid, so that many points lie on its edges. */
function comb(teeth: number): number[] {
  const values = [0, 0, 2 * teeth, 0];
  for (let tooth = teeth - 1; tooth >= 0; tooth -= 1) values.push(2 * tooth + 2, 10, 2 * tooth + 1, 10, 2 * tooth + 1, 2, 2 * tooth, 2);
  values.push(0, 10);
  return values;
}

/** A test that has already indexed its ring's edges: the first points of a ring (some tens) are tested edge by edge. */
function indexed(values: number[]): FlatRingTest {
  const test = new FlatRingTest(values);
  for (let at = 0; at < 400; at += 1) test.holds(-1, -1);
  return test;
}

describe("FlatRingTest", () => {
  it("gives every point of the shared point-in-polygon table its answer, its edges indexed", () => {
    const table = JSON.parse(readFileSync(fixturePath("cases/point_in_polygon_cases.json"), "utf8")) as PointInPolygonTable;
    for (const { name, polygon, points } of table.cases) {
      // Each edge cut into 64 pieces in line, so that the ring has enough points to be indexed.
      const values = polygon.flatMap(([x, y], at) => {
        const [nx, ny] = polygon[(at + 1) % polygon.length];
        return Array.from({ length: 64 }, (_, piece) => [x + ((nx - x) * piece) / 64, y + ((ny - y) * piece) / 64]).flat();
      });
      const test = indexed(values);
      for (const { at, inside, why } of points) expect([name, why, test.holds(at[0], at[1])]).toEqual([name, why, inside]);
    }
  });

  it.each([
    ["a comb of 40 teeth", comb(40)],
    ["a comb with a point not a number", [...comb(20), Number.NaN, 5]],
  ])("answers as pointInFlatPolygon for points on a grid through %s, edges and corners included", (_name, values) => {
    const test = indexed(values);
    for (let x = -1; x <= 81; x += 0.5) for (let y = -1; y <= 11; y += 0.5) expect([x, y, test.holds(x, y)]).toEqual([x, y, pointInFlatPolygon(values, x, y)]);
    expect([test.holds(Number.NaN, 5), test.holds(5, Number.NaN)]).toEqual([false, false]);
  });
});

describe("forEachRingAround", () => {
  /** A ring of its points as nesting reads it. */
  const ring = (...points: [number, number][]) => {
    const samples = points.flat();
    return { samples, box: boxOfFlat(samples), area: Math.abs(shoelaceArea(samples)), inside: new FlatRingTest(samples) };
  };
  const square = (x: number, y: number, side: number) => ring([x, y], [x + side, y], [x + side, y + side], [x, y + side]);

  it("gives each ring with the larger rings around its first point, and no others", () => {
    const rings = [
      square(0, 0, 10),
      square(2, 2, 2),
      // Beside the one before, in the same ring: neither lies around the other.
      square(6, 6, 2),
      square(2.5, 2.5, 1),
      square(20, 0, 2),
      // An L whose box holds the square after it, which lies in its notch, outside it.
      ring([30, 30], [40, 30], [40, 34], [34, 34], [34, 40], [30, 40]),
      square(36, 36, 2),
    ];
    const found: [number, number][] = [];
    forEachRingAround(rings, (inner, outer) => void found.push([inner, outer]));
    expect(found.sort((a, b) => a[0] - b[0] || a[1] - b[1])).toEqual([
      [1, 0],
      [2, 0],
      [3, 0],
      [3, 1],
    ]);
  });
});
