// The ranks of y values among the ends of ranges, the leaves of the geometry's trees over y
// ranges (the boxes a sweep line crosses, a ring's edges): the values ascending, each once,
// the rank of a value among them and the leaves a tree over them needs.

/** The values ascending, each once: `values` is sorted in place, and the answer is its start. */
export function distinctAscending(values: Float64Array): Float64Array {
  values.sort();
  let distinct = 0;
  for (let at = 0; at < values.length; at += 1) if (at === 0 || values[at] !== values[at - 1]) values[distinct++] = values[at];
  return values.subarray(0, distinct);
}

/** The index of the last of the ascending `ys` at or below y; -1 when every value lies above it. */
export function rankAtOrBelow(ys: Float64Array, y: number): number {
  let from = 0;
  let to = ys.length;
  while (from < to) {
    const middle = (from + to) >> 1;
    if (ys[middle] <= y) from = middle + 1;
    else to = middle;
  }
  return from - 1;
}

/** The leaves of a tree over `ranks` ranks: the first power of two at or above it. */
export function treeLeaves(ranks: number): number {
  let size = 1;
  while (size < ranks) size *= 2;
  return size;
}
