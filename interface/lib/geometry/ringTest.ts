// The point test of one ring (`pointInFlatPolygon`) for many points: after a few points its
// edges are held in a tree of their y ranges, so that each further point meets only the
// edges the horizontal through it crosses, not every edge of a ring of thousands. And the
// nesting of rings that do not cross, which puts that test to one point of each ring.
import { forEachMeetingBoxAcross } from "./boxPairs";
import { pointInFlatPolygon, type Box } from "./polygon";
import { distinctAscending, rankAtOrBelow, treeLeaves } from "./ranks";

/**
 * Rings of at most this many points are tested edge by edge; so are a ring's first points, as
 * many as building the tree costs (it costs some 160 tests edge by edge, whatever the ring's size).
 */
const PLAIN_POINTS = 32;
const PLAIN_TESTS = 160;

interface EdgeTree {
  /** The y values of the edges' ends, ascending, each once. */
  ys: Float64Array;
  size: number;
  /** The edges held at node k of the tree (each by its start, an index into the values): `edges` from `offsets[k]` up to `offsets[k + 1]`. */
  offsets: Int32Array;
  edges: Int32Array;
}

function edgeTree(values: ArrayLike<number>, count: number): EdgeTree {
  const starts = new Int32Array(count / 2);
  const ends = new Float64Array(count);
  let kept = 0;
  for (let i = 0, j = count - 2; i < count; j = i, i += 2) {
    const ay = values[i + 1];
    const by = values[j + 1];
    // A level edge, or one with an end not a number, never turns the answer.
    if (ay === by || Number.isNaN(ay) || Number.isNaN(by)) continue;
    ends[2 * kept] = ay;
    ends[2 * kept + 1] = by;
    starts[kept++] = i;
  }
  // The ends are read again below, so the ranks are sorted in a copy of them.
  const ys = distinctAscending(ends.slice(0, 2 * kept));
  const size = treeLeaves(ys.length);
  // The edge spans the y from its lower end up to, not including, its upper one: ranks low to high - 1.
  // Each edge is held at the nodes that together cover its leaves: counted first, then placed.
  const low = new Int32Array(kept);
  const high = new Int32Array(kept);
  const offsets = new Int32Array(2 * size + 1);
  for (let edge = 0; edge < kept; edge += 1) {
    low[edge] = rankAtOrBelow(ys, Math.min(ends[2 * edge], ends[2 * edge + 1])) + size;
    high[edge] = rankAtOrBelow(ys, Math.max(ends[2 * edge], ends[2 * edge + 1])) + size;
    for (let left = low[edge], right = high[edge]; left < right; left >>= 1, right >>= 1) {
      if (left & 1) offsets[1 + left++] += 1;
      if (right & 1) offsets[1 + --right] += 1;
    }
  }
  for (let node = 1; node < offsets.length; node += 1) offsets[node] += offsets[node - 1];
  const edges = new Int32Array(offsets[offsets.length - 1]);
  const filled = offsets.slice();
  for (let edge = 0; edge < kept; edge += 1) {
    for (let left = low[edge], right = high[edge]; left < right; left >>= 1, right >>= 1) {
      if (left & 1) edges[filled[left++]++] = starts[edge];
      if (right & 1) edges[filled[--right]++] = starts[edge];
    }
  }
  return { ys, size, offsets, edges };
}

/** `pointInFlatPolygon` of one ring, the same answer with the same arithmetic, for as many points as asked. */
export class FlatRingTest {
  private tests = 0;
  private tree: EdgeTree | undefined;
  private readonly count: number;
  private readonly plain: number;

  constructor(private readonly values: ArrayLike<number>) {
    this.count = values.length - (values.length % 2);
    this.plain = this.count <= 2 * PLAIN_POINTS ? Infinity : PLAIN_TESTS;
  }

  holds(x: number, y: number): boolean {
    if (this.tests < this.plain) {
      this.tests += 1;
      return pointInFlatPolygon(this.values, x, y);
    }
    this.tree ??= edgeTree(this.values, this.count);
    const { ys, size, offsets, edges } = this.tree;
    const rank = rankAtOrBelow(ys, y);
    if (rank < 0 || rank >= ys.length - 1) return false;
    const values = this.values;
    let inside = false;
    for (let node = rank + size; node >= 1; node >>= 1) {
      for (let at = offsets[node]; at < offsets[node + 1]; at += 1) {
        const i = edges[at];
        const j = i === 0 ? this.count - 2 : i - 2;
        const ax = values[i];
        const ay = values[i + 1];
        const bx = values[j];
        const by = values[j + 1];
        // The edge test of `pointInFlatPolygon`, written out: held in a function of its own,
        // both loops took a quarter longer.
        if (ay > y !== by > y && x < ((bx - ax) * (y - ay)) / (by - ay) + ax) inside = !inside;
      }
    }
    return inside;
  }
}

/** A ring as its nesting reads it: its points (flat x, y values), its box, its area and its point test. */
export interface NestingRing {
  samples: ArrayLike<number>;
  box: Box;
  area: number;
  inside: FlatRingTest;
}

/**
 * Calls `visit(inner, outer)` for each two rings of which `outer` is the larger (by area) and
 * holds the first point of `inner`: rings that do not cross lie wholly inside or wholly
 * outside one another, so that one point decides. Only the rings whose boxes hold the point
 * are tested, so rings far apart cost nothing however many there are.
 */
export function forEachRingAround(rings: readonly NestingRing[], visit: (inner: number, outer: number) => void): void {
  const firstPoints = rings.map(({ samples }) => ({ minX: samples[0], minY: samples[1], maxX: samples[0], maxY: samples[1] }));
  forEachMeetingBoxAcross(
    firstPoints,
    rings.map((ring) => ring.box),
    (inner, outer) => {
      const { samples, area } = rings[inner];
      if (rings[outer].area > area && rings[outer].inside.holds(samples[0], samples[1])) visit(inner, outer);
    },
  );
}
