import { describe, expect, it } from "vitest";
import { forEachRingCrossing, repeatedRings, ringSide, type RingCrossing } from "./crossings";

const square = (x0: number, y0: number, size: number) => [x0, y0, x0 + size, y0, x0 + size, y0 + size, x0, y0 + size];

function crossings(rings: number[][], tolerance = 1e-6): RingCrossing[] {
  const found: RingCrossing[] = [];
  forEachRingCrossing(rings, tolerance, (crossing) => {
    found.push(crossing);
    return false;
  });
  return found;
}

describe("forEachRingCrossing", () => {
  it.each([
    ["a bow tie crosses itself once, at its waist", [[0, 0, 10, 10, 10, 0, 0, 10]], [{ ring: 0, other: 0, x: 5, y: 5 }]],
    ["a square crosses nothing", [square(0, 0, 10)], []],
    ["squares side by side along an edge only touch", [square(0, 0, 10), square(10, 0, 10)], []],
    ["squares meeting at a corner only touch", [square(0, 0, 10), square(10, 10, 10)], []],
    ["a square inside another crosses nothing", [square(0, 0, 10), square(2, 2, 3)], []],
    ["two bars laid as a plus sign cross four times", [[0, 4, 20, 4, 20, 6, 0, 6], [9, 0, 11, 0, 11, 10, 9, 10]], 4],
  ])("%s", (_name, rings, expected) => {
    const found = crossings(rings);
    if (typeof expected === "number") expect(found).toHaveLength(expected);
    else expect(found).toEqual(expected);
  });

  it("counts edges within the tolerance of each other as touching", () => {
    // The second square's left edge pokes 0.01 into the first.
    const rings = [square(0, 0, 10), [9.99, 2, 20, 2, 20, 8, 9.99, 8]];
    expect(crossings(rings, 1e-6)).toHaveLength(2);
    expect(crossings(rings, 0.02)).toEqual([]);
  });

  it("stops at the first crossing it is told to", () => {
    let calls = 0;
    forEachRingCrossing([[0, 4, 20, 4, 20, 6, 0, 6], [9, 0, 11, 0, 11, 10, 9, 10]], 1e-6, () => ++calls > 0);
    expect(calls).toBe(1);
  });

  it("finds each crossing of a ring that goes round the same edges many times once, as if drawn once", () => {
    const bowTie = [0, 0, 10, 10, 10, 0, 0, 10];
    // Round the bow tie a thousand times, and back along a square's edges the other way round.
    const retraced = Array.from({ length: 1000 }, () => bowTie).flat();
    const there = [0, 0, 10, 0, 10, 10, 0, 10];
    const andBack = [0, 0, 0, 10, 10, 10, 10, 0];
    expect(crossings([retraced])).toEqual([{ ring: 0, other: 0, x: 5, y: 5 }]);
    expect(crossings([Array.from({ length: 500 }, () => [...there, ...andBack]).flat()])).toEqual([]);
    // Another ring across the retraced square meets each edge once.
    expect(crossings([Array.from({ length: 500 }, () => [...there, ...andBack]).flat(), [4, -5, 6, -5, 6, 15, 4, 15]])).toHaveLength(4);
  });

  it("keeps the same edge of two rings apart", () => {
    // The squares share their middle edge; the bar crosses it once as an edge of each.
    const found = crossings([square(0, 0, 10), square(10, 0, 10), [5, 4, 15, 4, 15, 6, 5, 6]]);
    expect(found.filter(({ x }) => x === 10)).toHaveLength(4);
  });

  it("passes over points that are not numbers and rings of fewer than two points", () => {
    expect(crossings([[0, 0, Number.NaN, 5, 10, 10, 10, 0, 0, 10], [3, 3]])).toEqual([]);
  });
});

describe("repeatedRings", () => {
  it("names the first ring each repeats value for value, and none for the same points from another start", () => {
    const a = square(0, 0, 10);
    const fromAnotherStart = [...a.slice(2), ...a.slice(0, 2)];
    const negativeZero = [-0, 0, 10, 0, 10, 10, 0, 10];
    expect([...repeatedRings([a, square(5, 5, 10), [...a], fromAnotherStart, new Float64Array(a), negativeZero, [1, 2, 3]])]).toEqual([-1, -1, 0, -1, 0, 0, -1]);
  });
});

describe("ringSide", () => {
  it.each([
    ["inside", 5, 5, 1],
    ["outside", 15, 5, -1],
    ["on an edge", 10, 5, 0],
    ["just inside an edge, within the tolerance", 9.995, 5, 0],
    ["at a corner", 0, 0, 0],
  ])("puts a point %s of a square", (_name, x, y, side) => {
    expect(ringSide(square(0, 0, 10), x, y, 0.01)).toBe(side);
  });
});
