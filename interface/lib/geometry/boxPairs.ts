// Which boxes meet, found without comparing boxes that lie apart: a sweep from left to right
// keeps the boxes the sweep line crosses in a tree of their y ranges, and each box, as the
// sweep reaches its left side, asks that tree only for the boxes whose y range meets its
// own. The work grows with the boxes and the pairs that meet, not with every pair: loops,
// slots or edges far apart are never compared, wherever they lie.
import type { Box } from "./polygon";
import { distinctAscending, rankAtOrBelow, treeLeaves } from "./ranks";

/** An answer of true stops the walk. */
export type BoxPairVisit = (a: number, b: number) => boolean | void;

const usable = (box: Box) => box.minX <= box.maxX && box.minY <= box.maxY;

/**
 * The boxes the sweep line crosses, by the ranks of their y ranges: a segment tree holding
 * each range at the nodes that cover it (the boxes around a y), and beside it the boxes by
 * the rank of their lower side, counted per node (the boxes starting within a range of y).
 * A box taken out is marked; the lists drop it when they next come across it.
 */
class ActiveRanges {
  private readonly size: number;
  private readonly covering: (number[] | undefined)[];
  private readonly starting: (number[] | undefined)[];
  private readonly counts: Int32Array;

  constructor(
    ranks: number,
    private readonly low: Int32Array,
    private readonly high: Int32Array,
    private readonly active: Uint8Array,
  ) {
    const size = treeLeaves(ranks);
    this.size = size;
    this.covering = new Array(2 * size);
    this.starting = new Array(size);
    this.counts = new Int32Array(2 * size);
  }

  add(item: number): void {
    this.active[item] = 1;
    for (let left = this.low[item] + this.size, right = this.high[item] + this.size + 1; left < right; left >>= 1, right >>= 1) {
      if (left & 1) (this.covering[left++] ??= []).push(item);
      if (right & 1) (this.covering[--right] ??= []).push(item);
    }
    (this.starting[this.low[item]] ??= []).push(item);
    for (let node = this.low[item] + this.size; node >= 1; node >>= 1) this.counts[node] += 1;
  }

  remove(item: number): void {
    this.active[item] = 0;
    for (let node = this.low[item] + this.size; node >= 1; node >>= 1) this.counts[node] -= 1;
  }

  /** Calls `visit` with each box held whose y range meets ranks `low` to `high`; true when it stopped the walk. */
  forEachMeeting(low: number, high: number, visit: (item: number) => boolean | void): boolean {
    // Those that start at or below `low` and reach it: each is held at one node above its leaf.
    for (let node = low + this.size; node >= 1; node >>= 1) {
      if (this.visitList(this.covering[node], visit)) return true;
    }
    // Those that start above `low`, up to `high`.
    return high > low && this.visitStarting(1, 0, this.size - 1, low + 1, high, visit);
  }

  private visitStarting(node: number, from: number, to: number, low: number, high: number, visit: (item: number) => boolean | void): boolean {
    if (this.counts[node] === 0 || to < low || from > high) return false;
    if (from === to) return this.visitList(this.starting[from], visit);
    const middle = (from + to) >> 1;
    return this.visitStarting(2 * node, from, middle, low, high, visit) || this.visitStarting(2 * node + 1, middle + 1, to, low, high, visit);
  }

  private visitList(list: number[] | undefined, visit: (item: number) => boolean | void): boolean {
    if (list === undefined) return false;
    for (let at = 0; at < list.length; ) {
      const item = list[at];
      if (this.active[item] === 0) {
        list[at] = list[list.length - 1];
        list.pop();
        continue;
      }
      if (visit(item) === true) return true;
      at += 1;
    }
    return false;
  }
}

/**
 * As long as the sweep line crosses at most this many boxes it keeps them in a plain list,
 * each new box compared with all of them: on an outline's edges or a board's slots it crosses
 * a few, and the tree would cost more than it saves. Past it the boxes go into the tree.
 */
const FEW_CROSSED = 32;

/** Up to this many boxes each is compared with every other: quicker than sorting them for the sweep. */
const FEW_BOXES = 24;

/** The pairs of a few boxes, each two compared, the one whose left side comes first (of two alike, the earlier) given first. */
function fewBoxes(boxes: readonly Box[], items: readonly number[], group: Uint8Array, against: (group: number) => number, visit: BoxPairVisit): void {
  for (let at = 0; at < items.length; at += 1) {
    const a = items[at];
    const boxA = boxes[a];
    const wanted = against(group[a]);
    for (let next = at + 1; next < items.length; next += 1) {
      const b = items[next];
      const boxB = boxes[b];
      if (group[b] !== wanted || boxA.maxX < boxB.minX || boxB.maxX < boxA.minX || boxA.maxY < boxB.minY || boxB.maxY < boxA.minY) continue;
      // Items come in list order, so of two alike `a` is the earlier.
      if ((boxB.minX < boxA.minX ? visit(b, a) : visit(a, b)) === true) return;
    }
  }
}

/** The boxes' y ranges as ranks among all their ends, the tree's leaves. */
function yRanks(boxes: readonly Box[], items: readonly number[]): { ranks: number; low: Int32Array; high: Int32Array } {
  const ys = new Float64Array(2 * items.length);
  items.forEach((item, at) => {
    ys[2 * at] = boxes[item].minY;
    ys[2 * at + 1] = boxes[item].maxY;
  });
  const ranks = distinctAscending(ys);
  const low = new Int32Array(boxes.length);
  const high = new Int32Array(boxes.length);
  for (const item of items) {
    low[item] = rankAtOrBelow(ranks, boxes[item].minY);
    high[item] = rankAtOrBelow(ranks, boxes[item].maxY);
  }
  return { ranks: ranks.length, low, high };
}

/**
 * The sweep over the boxes of one or two sets (`group` of each box 0 or 1). Each box meets the
 * boxes held of the group `against` names for it, then is held in its own group: in a list
 * while the sweep line crosses few, in the tree from the first time it crosses more.
 */
function sweep(boxes: readonly Box[], group: Uint8Array, against: (group: number) => number, visit: BoxPairVisit): void {
  const items: number[] = [];
  const left = new Float64Array(boxes.length);
  boxes.forEach((box, index) => {
    if (!usable(box)) return;
    items.push(index);
    left[index] = box.minX;
  });
  if (items.length <= FEW_BOXES) {
    fewBoxes(boxes, items, group, against, visit);
    return;
  }
  const byLeft = items.sort((a, b) => left[a] - left[b] || a - b);
  // The first `count` of `crossed` are the boxes the sweep line crosses.
  const crossed = new Int32Array(FEW_CROSSED + 1);
  let count = 0;
  let at = 0;
  for (; at < byLeft.length && count <= FEW_CROSSED; at += 1) {
    const item = byLeft[at];
    const box = boxes[item];
    const wanted = against(group[item]);
    let kept = 0;
    for (let next = 0; next < count; next += 1) {
      const other = crossed[next];
      const held = boxes[other];
      // Boxes the sweep line has passed leave the list.
      if (held.maxX < box.minX) continue;
      crossed[kept++] = other;
      if (group[other] === wanted && held.maxY >= box.minY && held.minY <= box.maxY && visit(other, item) === true) return;
    }
    crossed[kept] = item;
    count = kept + 1;
  }
  if (at >= byLeft.length) return;
  // From here on the tree: the boxes the line crosses now go in, the later ones as it reaches them.
  const { ranks, low, high } = yRanks(boxes, items);
  const active = new Uint8Array(boxes.length);
  const held = [new ActiveRanges(ranks, low, high, active), new ActiveRanges(ranks, low, high, active)];
  for (let next = 0; next < count; next += 1) held[group[crossed[next]]].add(crossed[next]);
  const byRight = [...items].sort((a, b) => boxes[a].maxX - boxes[b].maxX || a - b);
  let leaving = 0;
  for (; at < byLeft.length; at += 1) {
    const item = byLeft[at];
    const { minX } = boxes[item];
    // Boxes the sweep line has passed; each came before this one, its left side lying left of this one's.
    for (; leaving < byRight.length && boxes[byRight[leaving]].maxX < minX; leaving += 1) {
      if (active[byRight[leaving]] === 1) held[group[byRight[leaving]]].remove(byRight[leaving]);
    }
    if (held[against(group[item])].forEachMeeting(low[item], high[item], (other) => visit(other, item))) return;
    held[group[item]].add(item);
  }
}

/**
 * Calls `visit(a, b)` once for each two boxes that meet (edges touching included), until it
 * answers true: `a` is the one whose left side comes first (of two alike, the earlier in the
 * list). Boxes with a side not a number, or empty, meet none.
 */
export function forEachMeetingBoxPair(boxes: readonly Box[], visit: BoxPairVisit): void {
  sweep(boxes, new Uint8Array(boxes.length), () => 0, visit);
}

/**
 * Calls `visit(a, b)` once for each box of `first` (index a) and box of `second` (index b)
 * that meet (edges touching included; a point as a box of no size), until it answers true.
 */
export function forEachMeetingBoxAcross(first: readonly Box[], second: readonly Box[], visit: BoxPairVisit): void {
  const group = new Uint8Array(first.length + second.length);
  group.fill(1, first.length);
  sweep([...first, ...second], group, (own) => 1 - own, (a, b) => (a < first.length ? visit(a, b - first.length) : visit(b, a - first.length)));
}

/**
 * For each box, the others it meets (`forEachMeetingBoxPair`), in list order: the neighbours
 * a caller walks box by box.
 */
export function meetingBoxLists(boxes: readonly Box[]): number[][] {
  const lists = boxes.map((): number[] => []);
  forEachMeetingBoxPair(boxes, (a, b) => {
    lists[a].push(b);
    lists[b].push(a);
  });
  for (const list of lists) list.sort((a, b) => a - b);
  return lists;
}
