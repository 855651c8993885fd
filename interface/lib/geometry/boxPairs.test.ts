import { describe, expect, it } from "vitest";
import { forEachMeetingBoxAcross, forEachMeetingBoxPair, meetingBoxLists } from "./boxPairs";
import { boxesMeet, type Box } from "./polygon";

/** Boxes on a coarse grid of coordinates, so that many touch at an edge or a corner, some of no size. */
function boxes(count: number, seed: number): Box[] {
  let state = seed;
  const next = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % 40;
  };
  return Array.from({ length: count }, () => {
    const x = next();
    const y = next();
    return { minX: x, minY: y, maxX: x + (next() % 6), maxY: y + (next() % 6) };
  });
}

const key = (a: number, b: number) => `${a},${b}`;

/** Boxes stacked over one another in a column, so that the sweep line crosses most of them at once. */
function column(count: number, seed: number): Box[] {
  return boxes(count, seed).map(({ minY, maxY }, at) => ({ minX: at % 3, minY: minY * 10, maxX: 10 + (at % 4), maxY: maxY * 10 + (at % 7) }));
}

describe("forEachMeetingBoxPair", () => {
  it.each([
    [1, 300],
    [2, 300],
    [3, 300],
    [4, 20],
    [5, 40],
  ])("gives each two boxes that meet once, and no others (set %i, %i boxes)", (seed, count) => {
    const set = [...boxes(count, seed), ...column(count, seed + 10), { minX: Number.NaN, minY: 0, maxX: 1, maxY: 1 }, { minX: 5, minY: 5, maxX: 4, maxY: 6 }];
    const found: string[] = [];
    forEachMeetingBoxPair(set, (a, b) => {
      found.push(key(Math.min(a, b), Math.max(a, b)));
      expect(set[a].minX < set[b].minX || (set[a].minX === set[b].minX && a < b)).toBe(true);
    });
    const expected: string[] = [];
    // A box with a side not a number, or empty, meets none.
    const usable = ({ minX, minY, maxX, maxY }: Box) => minX <= maxX && minY <= maxY;
    for (let a = 0; a < set.length; a += 1) for (let b = a + 1; b < set.length; b += 1) if (usable(set[a]) && usable(set[b]) && boxesMeet(set[a], set[b])) expected.push(key(a, b));
    expect(found.sort()).toEqual(expected.sort());
  });

  it("stops at the first pair it is told to", () => {
    let calls = 0;
    forEachMeetingBoxPair(boxes(100, 4), () => ++calls === 3);
    expect(calls).toBe(3);
  });
});

describe("forEachMeetingBoxAcross", () => {
  it.each([150, 15])("gives each box of the first set and box of the second that meet once, points among them (%i of each)", (count) => {
    const first = [...boxes(count, 5), ...column(count, 7)];
    const points = boxes(count, 6).map(({ minX, minY }) => ({ minX, minY, maxX: minX, maxY: minY }));
    const found: string[] = [];
    forEachMeetingBoxAcross(first, points, (a, b) => void found.push(key(a, b)));
    const expected: string[] = [];
    first.forEach((box, a) => points.forEach((point, b) => boxesMeet(box, point) && expected.push(key(a, b))));
    expect(found.sort()).toEqual(expected.sort());
  });
});

describe("meetingBoxLists", () => {
  it("lists for each box the others it meets, in list order", () => {
    const set = [...boxes(60, 8), ...column(60, 9)];
    const expected = set.map((box, a) => set.flatMap((other, b) => (b !== a && boxesMeet(box, other) ? [b] : [])));
    expect(meetingBoxLists(set)).toEqual(expected);
  });
});
