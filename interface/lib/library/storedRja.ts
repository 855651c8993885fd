// The workbook has no Rja column, and an import upserts whole rows: each row takes the Rja
// its part number already has in the library, so importing a workbook never erases one.

import { yieldToPage } from "../core/pageTurn";
import type { PartRecord, PartRecordInput } from "../bridge/types";

/** The distinct part numbers of the rows, in first-seen order. */
export function rowPartNumbers(rows: readonly PartRecordInput[]): string[] {
  return [...new Set(rows.map((row) => row.partNumber))];
}

/** Rows (or stored records) handled per slice before the page gets its turn. */
const SLICE = 5000;

/**
 * The rows, each without an Rja of its own given the stored record's Rja when it has one.
 * Worked a slice at a time with the page getting its turn between slices: 100,000 rows
 * never hold the script thread at once.
 */
export async function withStoredRja(
  rows: readonly PartRecordInput[],
  stored: readonly PartRecord[],
  pause: () => Promise<void> = yieldToPage,
): Promise<PartRecordInput[]> {
  const rjaByPart = new Map<string, number>();
  for (let start = 0; start < stored.length; start += SLICE) {
    if (start > 0) await pause();
    for (const record of stored.slice(start, start + SLICE)) {
      if (typeof record.rja === "number") rjaByPart.set(record.partNumber, record.rja);
    }
  }
  const out: PartRecordInput[] = [];
  for (let start = 0; start < rows.length; start += SLICE) {
    if (start > 0) await pause();
    for (const row of rows.slice(start, start + SLICE)) {
      const rja = rjaByPart.get(row.partNumber);
      out.push(typeof row.rja === "number" || rja === undefined ? row : { ...row, rja });
    }
  }
  return out;
}
