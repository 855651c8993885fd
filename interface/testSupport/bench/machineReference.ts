/**
 * The machine reference a benchmark prints beside its figures: milliseconds of a loop of 10^7
 * integer additions in the same run. The machine is shared, so figures compare by their
 * ratio to it.
 */
export function machineReferenceMs(): number {
  const start = performance.now();
  let sum = 0;
  for (let i = 0; i < 1e7; i += 1) sum += i;
  const elapsed = performance.now() - start;
  // The sum is used, so that the loop is not dropped as doing nothing.
  return sum < 0 ? Number.NaN : elapsed;
}
