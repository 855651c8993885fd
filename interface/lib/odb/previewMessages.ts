// The messages between the editor page and the ODB++ preview worker. Apart from the
// worker's handler, so that the page's side holds them without the reader itself.

import type { ArchiveSource } from "../archive/archive";
import type { OdbRotationMode } from "./rotation";
import type { OdbPreviewResult } from "./previewTypes";

export const PARSE_ODB_PREVIEW = "PARSE_ODB_PREVIEW";
export const ODB_PREVIEW_STAGE = "ODB_PREVIEW_STAGE";
export const ODB_PREVIEW_DONE = "ODB_PREVIEW_DONE";
export const ODB_PREVIEW_ERROR = "ODB_PREVIEW_ERROR";

export interface OdbPreviewWorkerMessage {
  type: typeof PARSE_ODB_PREVIEW;
  id: number;
  file: ArchiveSource;
  rotationMode?: OdbRotationMode;
}

export type OdbPreviewWorkerReply =
  | { type: typeof ODB_PREVIEW_STAGE; id: number; stage: string; message: string; progress: number }
  | { type: typeof ODB_PREVIEW_DONE; id: number; data: OdbPreviewResult }
  | { type: typeof ODB_PREVIEW_ERROR; id: number; error: string };
