// The messages between the editor page and the ODB++ preview worker, and the worker's
// handler. Every request carries an id and every answer repeats it, so the page can tell
// the answers of the request it waits for from those of an earlier one.

import type { ArchiveSource } from "../archive/archive";
import { parseOdbPreview, type ParseOdbPreviewOptions } from "./preview";
import {
  ODB_PREVIEW_DONE,
  ODB_PREVIEW_ERROR,
  ODB_PREVIEW_STAGE,
  PARSE_ODB_PREVIEW,
  type OdbPreviewWorkerMessage,
  type OdbPreviewWorkerReply,
} from "./previewMessages";
import type { OdbPreviewResult } from "./previewTypes";

export * from "./previewMessages";

export type PreviewParser = (file: ArchiveSource, options: ParseOdbPreviewOptions) => Promise<OdbPreviewResult>;

function isRequest(data: unknown): data is OdbPreviewWorkerMessage {
  return typeof data === "object" && data !== null && (data as { type?: unknown }).type === PARSE_ODB_PREVIEW;
}

export function errorMessageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Answers one message: stage reports, then DONE or ERROR. Messages of other types are ignored. */
export async function handleOdbPreviewMessage(data: unknown, post: (reply: OdbPreviewWorkerReply) => void, parse: PreviewParser = parseOdbPreview): Promise<void> {
  if (!isRequest(data)) return;
  const id = typeof data.id === "number" ? data.id : 0;
  try {
    const result = await parse(data.file, {
      rotationMode: data.rotationMode ?? "raw",
      onStage: (stage, message, progress) => post({ type: ODB_PREVIEW_STAGE, id, stage, message, progress }),
    });
    post({ type: ODB_PREVIEW_DONE, id, data: result });
  } catch (error) {
    post({ type: ODB_PREVIEW_ERROR, id, error: errorMessageOf(error) });
  }
}
