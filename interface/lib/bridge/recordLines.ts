import { yieldToPage } from "../core/pageTurn";

// Long record lists from the host arrive as bytes: one JSON object per line. They are read in
// small pieces, and the page gets its turn as soon as a few milliseconds of reading have gone
// by, so a list of 100,000 parts never holds the script thread for long at once, however
// slow the machine is at that moment.

/** Bytes read per piece (then up to the end of the line the piece ends in). */
export const RECORD_PIECE_BYTES = 1 << 15;

/** Milliseconds of reading after which the page gets its turn. */
export const RECORD_SLICE_MS = 8;

export { yieldToPage };

/**
 * The records of `bytes`, one JSON value per line (a line feed ends each; empty lines are
 * skipped). Rejects when the text is not UTF-8, a line is not JSON, or the count differs from
 * `expected`: a list that arrived in part must not read as a shorter list. `pause` is awaited
 * whenever `RECORD_SLICE_MS` of reading by `clock` have passed since the last turn.
 */
export async function readRecordLines(
  bytes: Uint8Array,
  expected: number,
  what: string,
  pause: () => Promise<void> = yieldToPage,
  clock: () => number = () => performance.now(),
): Promise<unknown[]> {
  const decoder = new TextDecoder("utf-8", { fatal: true });
  const records: unknown[] = [];
  let start = 0;
  let sliceStart = clock();
  while (start < bytes.length) {
    const newline = bytes.indexOf(10, Math.min(start + RECORD_PIECE_BYTES, bytes.length - 1));
    const end = newline < 0 ? bytes.length : newline + 1;
    const lines = decoder.decode(bytes.subarray(start, end)).split("\n").filter((line) => line.length > 0);
    const piece: unknown[] = JSON.parse(`[${lines.join(",")}]`);
    for (const record of piece) records.push(record);
    start = end;
    if (start < bytes.length && clock() - sliceStart >= RECORD_SLICE_MS) {
      await pause();
      sliceStart = clock();
    }
  }
  if (records.length !== expected) {
    throw new Error(`${what} arrived incomplete (${records.length} of ${expected} records).`);
  }
  return records;
}

/** Records written per slice. */
export const RECORD_SLICE_COUNT = 5000;

/**
 * The records as JSON lines, one per line, written a slice at a time with the page getting its
 * turn between slices: a long list sent to the host never holds the script thread at once.
 */
export async function writeRecordLines(records: readonly unknown[], pause: () => Promise<void> = yieldToPage): Promise<string> {
  const slices: string[] = [];
  for (let start = 0; start < records.length; start += RECORD_SLICE_COUNT) {
    if (start > 0) await pause();
    slices.push(`${records.slice(start, start + RECORD_SLICE_COUNT).map((record) => JSON.stringify(record)).join("\n")}\n`);
  }
  return slices.join("");
}
