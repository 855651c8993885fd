import { describe, expect, it } from "vitest";
import { distinctAscending, rankAtOrBelow, treeLeaves } from "./ranks";

describe("distinctAscending", () => {
  it("sorts the values and keeps each once, zero and negative zero as one", () => {
    expect([...distinctAscending(Float64Array.from([3, -1, 3, 0, 2.5, -1]))]).toEqual([-1, 0, 2.5, 3]);
    expect(distinctAscending(Float64Array.from([0, -0, 0])).length).toBe(1);
    expect(distinctAscending(new Float64Array(0)).length).toBe(0);
  });
});

describe("rankAtOrBelow", () => {
  const ys = Float64Array.from([-1, 0, 2.5, 3]);
  it.each([
    [-2, -1],
    [-1, 0],
    [-0.5, 0],
    [0, 1],
    [2.9, 2],
    [3, 3],
    [10, 3],
  ])("puts %f at rank %i", (y, rank) => {
    expect(rankAtOrBelow(ys, y)).toBe(rank);
  });
});

describe("treeLeaves", () => {
  it.each([
    [0, 1],
    [1, 1],
    [2, 2],
    [3, 4],
    [1024, 1024],
    [1025, 2048],
  ])("gives %i ranks %i leaves", (ranks, leaves) => {
    expect(treeLeaves(ranks)).toBe(leaves);
  });
});
