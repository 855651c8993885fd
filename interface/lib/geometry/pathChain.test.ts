import { describe, expect, it } from "vitest";
import { PathChain } from "./pathChain";

/** The loops the paths close, in order, each path added as drawn (null: something else drawn between). */
function loopsOf(paths: readonly (number[] | null)[], tolerance?: number): number[][] {
  const chain = new PathChain(tolerance);
  const loops: number[][] = [];
  for (const path of paths) {
    if (path === null) chain.restart();
    else {
      const loop = chain.add(path);
      if (loop) loops.push(loop);
    }
  }
  return loops;
}

const SQUARE = [
  [0, 0, 3, 0],
  [3, 0, 3, 2],
  [3, 2, 0, 2],
  [0, 2, 0, 0],
];

describe("PathChain", () => {
  it.each<[string, (number[] | null)[], number[][]]>([
    ["four lines round a rectangle", SQUARE, [[0, 0, 3, 0, 3, 2, 0, 2]]],
    ["a rectangle whose last end lies within the tolerance of its first", [...SQUARE.slice(0, 3), [0, 2, 0.00005, -0.00005]], [[0, 0, 3, 0, 3, 2, 0, 2]]],
    ["a line there and back", [[0, 0, 3, 0], [3, 0, 0, 0]], []],
    ["a rectangle broken by another feature", [...SQUARE.slice(0, 2), null, ...SQUARE.slice(2)], []],
    ["a rectangle with a line that starts elsewhere", [...SQUARE.slice(0, 2), [5, 5, 6, 6], ...SQUARE.slice(2)], []],
    ["an open chain, then a closed one", [[9, 9, 8, 8], ...SQUARE], [[0, 0, 3, 0, 3, 2, 0, 2]]],
    ["two rectangles one after the other", [...SQUARE, ...SQUARE], [[0, 0, 3, 0, 3, 2, 0, 2], [0, 0, 3, 0, 3, 2, 0, 2]]],
    ["a half circle and its diameter", [[2, 0, 1, 1, 0, 0], [0, 0, 2, 0]], [[2, 0, 1, 1, 0, 0]]],
    ["one full circle's points", [[1, 0, 0, 1, -1, 0, 0, -1, 1, 0]], [[1, 0, 0, 1, -1, 0, 0, -1]]],
  ])("%s", (_label, paths, loops) => {
    expect(loopsOf(paths)).toEqual(loops);
  });

  it("joins ends by the tolerance it is given, in the unit of the points", () => {
    const gapped = [...SQUARE.slice(0, 3), [0, 2, 0.01, 0.01]];
    expect(loopsOf(gapped)).toEqual([]);
    expect(loopsOf(gapped, 0.02)).toHaveLength(1);
  });
});
