// The workbook has no Rja column, and an import upserts whole rows: each row takes the Rja
// its part number already has in the library, so importing a workbook never erases one.

import type { PartRecord, PartRecordInput } from "../bridge/types";

/** The distinct part numbers of the rows, in first-seen order. */
export function rowPartNumbers(rows: readonly PartRecordInput[]): string[] {
  return [...new Set(rows.map((row) => row.partNumber))];
}

/** The rows, each without an Rja of its own given the stored record's Rja when it has one. */
export function withStoredRja(rows: readonly PartRecordInput[], stored: readonly PartRecord[]): PartRecordInput[] {
  const rjaByPart = new Map<string, number>();
  for (const record of stored) if (typeof record.rja === "number") rjaByPart.set(record.partNumber, record.rja);
  return rows.map((row) => {
    const rja = rjaByPart.get(row.partNumber);
    return typeof row.rja === "number" || rja === undefined ? row : { ...row, rja };
  });
}
