// The messages of the workbook worker, which reads and writes part-library workbooks off the
// page's thread, and the worker's side of them (kept here so tests run it without a worker).
// Records and rows cross in pieces: copying 100,000 of them in one message would hold the
// page's thread for seconds, a piece at a time lets it answer clicks in between.

import { encodeBase64 } from "../../lib/bridge/base64";
import type { PartRecord, PartRecordInput } from "../../lib/bridge/types";
import { buildPartLibraryWorkbook, readPartWorkbook } from "../../lib/library/partWorkbook";
import { partLibraryExportRows } from "../../lib/library/partWorkbookColumns";
import type { LeftOutPart } from "../../lib/library/partWorkbookColumns";
import { WORKBOOK_PIECE } from "../../lib/library/partWorkbookPieces";

export { WORKBOOK_PIECE };

/** A workbook as the page hands it to the host: its bytes as base64 text, and what it left out. */
export interface BuiltPartWorkbook {
  base64: string;
  byteLength: number;
  written: number;
  leftOut: LeftOutPart[];
}

/** A workbook's part rows as read, and the notes of the rows not taken as they stand ("row 5 has no part number"). */
export interface ReadPartRows {
  rows: PartRecordInput[];
  notes: string[];
}

export type PartWorkbookRequest =
  | { id: number; type: "read"; bytes: ArrayBuffer }
  | { id: number; type: "records"; records: PartRecord[] }
  | { id: number; type: "build" };

export type PartWorkbookReply =
  | { id: number; type: "rows"; rows: PartRecordInput[] }
  | { id: number; type: "read"; total: number; notes: string[] }
  | { id: number; type: "built"; workbook: BuiltPartWorkbook }
  | { id: number; type: "error"; error: string };

function failure(id: number, error: unknown): PartWorkbookReply {
  return { id, type: "error", error: error instanceof Error ? error.message : String(error) };
}

/**
 * The worker's side: a read answers its rows in pieces and then their total and notes; records sent
 * in pieces are built into one workbook at "build" (the template when none came).
 */
export function createPartWorkbookWorker(send: (reply: PartWorkbookReply) => void): (request: PartWorkbookRequest) => void {
  const collected = new Map<number, PartRecord[]>();
  return (request) => {
    const { id } = request;
    try {
      if (request.type === "read") {
        const reading = readPartWorkbook(new Uint8Array(request.bytes));
        if (!reading.ok) {
          send({ id, type: "error", error: reading.error });
          return;
        }
        for (let start = 0; start < reading.rows.length; start += WORKBOOK_PIECE) {
          send({ id, type: "rows", rows: reading.rows.slice(start, start + WORKBOOK_PIECE) });
        }
        send({ id, type: "read", total: reading.rows.length, notes: reading.notes });
      } else if (request.type === "records") {
        const records = collected.get(id) ?? [];
        for (const record of request.records) records.push(record);
        collected.set(id, records);
      } else {
        const records = collected.get(id) ?? [];
        collected.delete(id);
        const { rows, leftOut } = partLibraryExportRows(records);
        // The template (no records) is written too; a library whose every record is left out is not.
        const bytes = rows.length > 0 || records.length === 0 ? buildPartLibraryWorkbook(rows) : new Uint8Array(0);
        send({ id, type: "built", workbook: { base64: encodeBase64(bytes), byteLength: bytes.byteLength, written: rows.length, leftOut } });
      }
    } catch (error) {
      collected.delete(id);
      send(failure(id, error));
    }
  };
}
