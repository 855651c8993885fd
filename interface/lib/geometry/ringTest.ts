// The point test of one ring (`pointInFlatPolygon`) for many points: after a few points its
// edges are held in a tree of their y ranges, so that each further point meets only the
// edges the horizontal through it crosses, not every edge of a ring of thousands.
import { pointInFlatPolygon } from "./polygon";

/** Rings of at most this many points, and the first points of any ring, are tested edge by edge. */
const PLAIN_POINTS = 32;
const PLAIN_TESTS = 8;

interface EdgeTree {
  /** The y values of the edges' ends, ascending, each once. */
  ys: Float64Array;
  size: number;
  /** The start (an index into the values) of each edge held at a node of the tree. */
  nodes: (number[] | undefined)[];
}

function edgeTree(values: ArrayLike<number>, count: number): EdgeTree {
  const starts: number[] = [];
  const all: number[] = [];
  for (let i = 0, j = count - 2; i < count; j = i, i += 2) {
    const ay = values[i + 1];
    const by = values[j + 1];
    // A level edge, or one with an end not a number, never turns the answer.
    if (ay === by || Number.isNaN(ay) || Number.isNaN(by)) continue;
    starts.push(i);
    all.push(ay, by);
  }
  const sorted = Float64Array.from(all).sort();
  let distinct = 0;
  for (let at = 0; at < sorted.length; at += 1) if (at === 0 || sorted[at] !== sorted[at - 1]) sorted[distinct++] = sorted[at];
  const ys = sorted.slice(0, distinct);
  let size = 1;
  while (size < ys.length) size *= 2;
  const nodes: (number[] | undefined)[] = new Array(2 * size);
  for (const i of starts) {
    const j = i === 0 ? count - 2 : i - 2;
    // The edge spans the y from its lower end up to, not including, its upper one: ranks low to high - 1.
    const low = rankAtOrBelow(ys, Math.min(values[i + 1], values[j + 1]));
    const high = rankAtOrBelow(ys, Math.max(values[i + 1], values[j + 1])) - 1;
    for (let left = low + size, right = high + size + 1; left < right; left >>= 1, right >>= 1) {
      if (left & 1) (nodes[left++] ??= []).push(i);
      if (right & 1) (nodes[--right] ??= []).push(i);
    }
  }
  return { ys, size, nodes };
}

/** The index of the last value at or below y; -1 when every value lies above it. */
function rankAtOrBelow(ys: Float64Array, y: number): number {
  let from = 0;
  let to = ys.length;
  while (from < to) {
    const middle = (from + to) >> 1;
    if (ys[middle] <= y) from = middle + 1;
    else to = middle;
  }
  return from - 1;
}

/** `pointInFlatPolygon` of one ring, the same answer with the same arithmetic, for as many points as asked. */
export class FlatRingTest {
  private tests = 0;
  private tree: EdgeTree | undefined;
  private readonly count: number;

  constructor(private readonly values: ArrayLike<number>) {
    this.count = values.length - (values.length % 2);
  }

  holds(x: number, y: number): boolean {
    if (this.count <= 2 * PLAIN_POINTS || this.tests < PLAIN_TESTS) {
      this.tests += 1;
      return pointInFlatPolygon(this.values, x, y);
    }
    this.tree ??= edgeTree(this.values, this.count);
    const { ys, size, nodes } = this.tree;
    const rank = rankAtOrBelow(ys, y);
    if (rank < 0 || rank >= ys.length - 1) return false;
    const values = this.values;
    let inside = false;
    for (let node = rank + size; node >= 1; node >>= 1) {
      const edges = nodes[node];
      if (edges === undefined) continue;
      for (const i of edges) {
        const j = i === 0 ? this.count - 2 : i - 2;
        const ax = values[i];
        const ay = values[i + 1];
        const bx = values[j];
        const by = values[j + 1];
        if (ay > y !== by > y && x < ((bx - ax) * (y - ay)) / (by - ay) + ax) inside = !inside;
      }
    }
    return inside;
  }
}
