// Where closed rings (flat x0, y0, x1, y1, ... values, each closed from its last point back
// to its first) cross themselves or each other, and on which side of a ring a point lies.
// Both take a tolerance: what lies within it of an edge touches that edge, so rings that
// meet along an edge or at a corner, or a ring drawn in straight pieces beside its true
// arcs, never count as crossing.
import { forEachMeetingBoxPair } from "./boxPairs";
import { distanceToEdge, pointInFlatPolygon, type Box } from "./polygon";

/** Two edges that cross: the ring of each (the same for a ring across itself) and the crossing point. */
export interface RingCrossing {
  ring: number;
  other: number;
  x: number;
  y: number;
}

interface Edges {
  ring: Int32Array;
  x0: Float64Array;
  y0: Float64Array;
  x1: Float64Array;
  y1: Float64Array;
  count: number;
}

/** A hash of a point's two values: equal values, negative zero and zero alike, hash alike. */
function pointHash(x: number, y: number): number {
  const hash = Math.imul((x * 73856093) | 0, 0x9e3779b1) ^ ((y * 19349663) | 0);
  return Math.imul(hash ^ (hash >>> 16), 0x85ebca6b);
}

/**
 * The edges of the rings, each edge a ring retraces (the same two ends, either way round)
 * once: a copy never crosses the edge it repeats and crosses nothing that edge does not, at
 * the same point, while a ring drawn round the same edges a thousand times would have each
 * copy compared with every other. The copies are found through a table hashed on the ends.
 */
function ringEdges(rings: readonly ArrayLike<number>[]): Edges {
  let total = 0;
  for (const ring of rings) total += ring.length >= 4 ? Math.floor(ring.length / 2) : 0;
  const edges: Edges = {
    ring: new Int32Array(total),
    x0: new Float64Array(total),
    y0: new Float64Array(total),
    x1: new Float64Array(total),
    y1: new Float64Array(total),
    count: 0,
  };
  let slots = 16;
  while (slots < 2 * total) slots *= 2;
  // Each slot holds an edge's index plus one; zero is a free slot.
  const table = new Int32Array(slots);
  const retraces = (at: number, ring: number, ax: number, ay: number, bx: number, by: number) =>
    edges.ring[at] === ring &&
    ((edges.x0[at] === ax && edges.y0[at] === ay && edges.x1[at] === bx && edges.y1[at] === by) ||
      (edges.x0[at] === bx && edges.y0[at] === by && edges.x1[at] === ax && edges.y1[at] === ay));
  rings.forEach((values, ring) => {
    const points = Math.floor(values.length / 2);
    if (points < 2) return;
    for (let i = 0; i < points; i += 1) {
      const j = (i + 1) % points;
      const ax = values[2 * i];
      const ay = values[2 * i + 1];
      const bx = values[2 * j];
      const by = values[2 * j + 1];
      if (!(Number.isFinite(ax + ay + bx + by) && (ax !== bx || ay !== by))) continue;
      // The same hash whichever way round the edge runs.
      let slot = ((pointHash(ax, ay) + pointHash(bx, by)) ^ Math.imul(ring, 0x165667b1)) & (slots - 1);
      while (table[slot] !== 0 && !retraces(table[slot] - 1, ring, ax, ay, bx, by)) slot = (slot + 1) & (slots - 1);
      if (table[slot] !== 0) continue;
      const at = edges.count++;
      table[slot] = at + 1;
      edges.ring[at] = ring;
      edges.x0[at] = ax;
      edges.y0[at] = ay;
      edges.x1[at] = bx;
      edges.y1[at] = by;
    }
  });
  return edges;
}

/** Signed distance of (x, y) from the line through the edge, positive on its left. */
function sideOfLine(ax: number, ay: number, bx: number, by: number, x: number, y: number): number {
  return ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / Math.hypot(bx - ax, by - ay);
}

/** Where edge a crosses edge b, each passing from one side of the other to its other side beyond the tolerance; null otherwise. */
function edgeCrossing(edges: Edges, a: number, b: number, tolerance: number): { x: number; y: number } | null {
  const { x0, y0, x1, y1 } = edges;
  const c = sideOfLine(x0[a], y0[a], x1[a], y1[a], x0[b], y0[b]);
  const d = sideOfLine(x0[a], y0[a], x1[a], y1[a], x1[b], y1[b]);
  if (!(Math.abs(c) > tolerance && Math.abs(d) > tolerance && c > 0 !== d > 0)) return null;
  const e = sideOfLine(x0[b], y0[b], x1[b], y1[b], x0[a], y0[a]);
  const f = sideOfLine(x0[b], y0[b], x1[b], y1[b], x1[a], y1[a]);
  if (!(Math.abs(e) > tolerance && Math.abs(f) > tolerance && e > 0 !== f > 0)) return null;
  const t = c / (c - d);
  return { x: x0[b] + t * (x1[b] - x0[b]), y: y0[b] + t * (y1[b] - y0[b]) };
}

/**
 * Calls `found` for each pair of edges that cross (a ring's own edges included) until it
 * answers true. Only edges whose boxes meet are compared (`forEachMeetingBoxPair`), so rings
 * far apart cost nothing however many there are.
 */
export function forEachRingCrossing(rings: readonly ArrayLike<number>[], tolerance: number, found: (crossing: RingCrossing) => boolean): void {
  const edges = ringEdges(rings);
  const { x0, y0, x1, y1 } = edges;
  const boxes: Box[] = [];
  for (let at = 0; at < edges.count; at += 1) {
    boxes.push({ minX: Math.min(x0[at], x1[at]), minY: Math.min(y0[at], y1[at]), maxX: Math.max(x0[at], x1[at]), maxY: Math.max(y0[at], y1[at]) });
  }
  forEachMeetingBoxPair(boxes, (a, b) => {
    const point = edgeCrossing(edges, a, b, tolerance);
    return point !== null && found({ ring: edges.ring[a], other: edges.ring[b], ...point });
  });
}

/**
 * For each ring, the first earlier ring it repeats value for value (the same points from the
 * same start), or -1: a loop drawn again, which crosses nothing the first does not and only
 * touches it. The rings are told apart through a hash of their values.
 */
export function repeatedRings(rings: readonly ArrayLike<number>[]): Int32Array {
  const repeats = new Int32Array(rings.length).fill(-1);
  const byHash = new Map<number, number[]>();
  const same = (a: ArrayLike<number>, b: ArrayLike<number>) => {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
    return true;
  };
  rings.forEach((values, ring) => {
    let hash = values.length;
    for (let i = 0; i + 1 < values.length; i += 2) hash = Math.imul(hash ^ pointHash(values[i], values[i + 1]), 0x01000193);
    const alike = byHash.get(hash);
    const first = alike?.find((other) => same(rings[other], values));
    if (first !== undefined) repeats[ring] = first;
    else if (alike) alike.push(ring);
    else byHash.set(hash, [ring]);
  });
  return repeats;
}

/** Shortest distance from (x, y) to the ring's edges. */
function distanceToRing(values: ArrayLike<number>, x: number, y: number): number {
  let best = Infinity;
  const count = values.length - (values.length % 2);
  for (let i = 0, j = count - 2; i < count; j = i, i += 2) best = Math.min(best, distanceToEdge(values[j], values[j + 1], values[i], values[i + 1], x, y));
  return best;
}

/**
 * Which side of the ring (x, y) lies on: 1 inside, -1 outside (the even-odd rule of
 * `pointInFlatPolygon`), 0 within the tolerance of an edge.
 */
export function ringSide(values: ArrayLike<number>, x: number, y: number, tolerance: number): -1 | 0 | 1 {
  if (distanceToRing(values, x, y) <= tolerance) return 0;
  return pointInFlatPolygon(values, x, y) ? 1 : -1;
}
