// The messages of the workbook worker, which reads and writes part-library workbooks off the
// page's thread, and the worker's handling of one message (kept here so tests run it
// without a worker).

import type { PartRecordInput } from "../bridge/types";
import { buildPartLibraryWorkbook, readPartWorkbook } from "./partWorkbook";
import type { WorkbookCell } from "./partWorkbookColumns";

export type PartWorkbookRequest =
  | { id: number; type: "read"; bytes: ArrayBuffer }
  | { id: number; type: "build"; rows: WorkbookCell[][] };

export type PartWorkbookReply =
  | { id: number; type: "rows"; rows: PartRecordInput[] }
  | { id: number; type: "bytes"; bytes: ArrayBuffer }
  | { id: number; type: "error"; error: string };

/** The reply to one request, and the buffers it hands over rather than copies. */
export function answerPartWorkbookRequest(request: PartWorkbookRequest): { reply: PartWorkbookReply; transfer: ArrayBuffer[] } {
  const { id } = request;
  try {
    if (request.type === "read") {
      const reading = readPartWorkbook(new Uint8Array(request.bytes));
      return { reply: reading.ok ? { id, type: "rows", rows: reading.rows } : { id, type: "error", error: reading.error }, transfer: [] };
    }
    const written = buildPartLibraryWorkbook(request.rows);
    const bytes = written.buffer.byteLength === written.byteLength ? written.buffer : written.slice().buffer;
    return { reply: { id, type: "bytes", bytes: bytes as ArrayBuffer }, transfer: [bytes as ArrayBuffer] };
  } catch (error) {
    return { reply: { id, type: "error", error: error instanceof Error ? error.message : String(error) }, transfer: [] };
  }
}
