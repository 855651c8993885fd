// One wrapper per native command: the command names and argument keys live
// here and nowhere else. A wrapper only packs its arguments and returns the
// host's promise; rejections pass through unchanged. Optional arguments are
// always sent, as null when not given, because JSON drops undefined keys.

import { decodeBase64 } from "./base64";
import { readRecordLines, writeRecordLines, yieldToPage } from "./recordLines";
import { hostInvoke } from "./host";
import { uploadRefusal } from "./uploadBound";
import { bytesArgument, canUpload, encodeTextPieces, textArgument, uploadBytes, UPLOAD_FROM } from "./uploads";
import type { TakeTransfer } from "./host";
import type { TextPieces } from "./uploads";
import type {
  DbPathUpdate,
  ImportResult,
  LogLevel,
  MaterialInput,
  MaterialRecord,
  PartRecord,
  PartRecordInput,
  RecentProjectEntry,
  SettingsView,
  UpdateCheckResult,
  WorkspaceProjectEntry,
  WorkspaceProjectTouchReason,
} from "./types";

const orNull = <T>(value: T | null | undefined): T | null => (value === undefined ? null : value);

// Library database

/** The host's answer that holds a record list as JSON lines for one transfer. */
interface RecordLinesTransfer extends ByteTransfer {
  recordLines: number;
}

function isRecordLinesTransfer(answer: unknown): answer is RecordLinesTransfer {
  return isByteTransfer(answer) && typeof (answer as Partial<RecordLinesTransfer>).recordLines === "number";
}

async function askParts(q: string | null): Promise<PartRecord[]> {
  const answer = await hostInvoke<unknown>("db_get_parts", { q });
  if (!isRecordLinesTransfer(answer)) return answer as PartRecord[];
  const bytes = await fetchTransfer(answer, "the part list");
  return (await readRecordLines(bytes, answer.recordLines, "The part list")) as PartRecord[];
}

// The whole library being read: callers that ask meanwhile (the status bar and the library
// sync at start) share that read instead of reading 100,000 parts twice.
let wholeLibraryRead: Promise<PartRecord[]> | null = null;

const partLibraryListeners = new Set<() => void>();

/**
 * Calls `listener` after every command of this page that may have changed the part library
 * (a save, a delete, a workbook import, a move to another database folder), whether it
 * succeeded or failed; answers the function that ends the subscription.
 */
export function onPartLibraryChange(listener: () => void): () => void {
  partLibraryListeners.add(listener);
  return () => partLibraryListeners.delete(listener);
}

function changesPartLibrary<T>(answer: Promise<T>): Promise<T> {
  // A whole-library read that started before the change is not shared after it.
  wholeLibraryRead = null;
  const tell = () => {
    wholeLibraryRead = null;
    for (const listener of [...partLibraryListeners]) {
      try {
        listener();
      } catch (error) {
        console.error("A part library listener failed", error);
      }
    }
  };
  return answer.then(
    (value) => {
      tell();
      return value;
    },
    (error: unknown) => {
      tell();
      throw error;
    },
  );
}

/**
 * The host answers a short list as it is and a long one as JSON lines to take as bytes; the
 * caller gets the records either way, in a list of its own.
 */
export function getParts(q?: string | null): Promise<PartRecord[]> {
  const search = orNull(q);
  if (search !== null && search !== "") return askParts(search);
  if (wholeLibraryRead === null) {
    const read = askParts(search);
    wholeLibraryRead = read;
    const forget = () => {
      if (wholeLibraryRead === read) wholeLibraryRead = null;
    };
    read.then(forget, forget);
  }
  return wholeLibraryRead.then((records) => (Array.isArray(records) ? records.slice() : records));
}

export function upsertPart(part: PartRecordInput): Promise<PartRecord> {
  return changesPartLibrary(hostInvoke("db_upsert_part", { part }));
}

export function deletePart(partNumber: string): Promise<null> {
  return changesPartLibrary(hostInvoke("db_delete_part", { partNumber }));
}

/**
 * An empty list answers at once, without asking the host. The host answers a long lookup as
 * JSON lines to take as bytes, a short one as it is.
 */
export async function batchGetParts(partNumbers: string[]): Promise<PartRecord[]> {
  if (partNumbers.length === 0) return [];
  const answer = await hostInvoke<unknown>("db_batch_get_parts", { partNumbers });
  if (!isRecordLinesTransfer(answer)) return answer as PartRecord[];
  const bytes = await fetchTransfer(answer, "the stored parts");
  return (await readRecordLines(bytes, answer.recordLines, "The stored parts")) as PartRecord[];
}

/** Rows per piece of an import sent in pieces; a list this long or shorter goes in one call. */
export const IMPORT_PIECE_ROWS = 5000;

function newImportId(): string {
  const random = globalThis.crypto?.randomUUID?.() ?? `${Math.random().toString(36).slice(2)}${Math.random().toString(36).slice(2)}`;
  return `import-${random}`;
}

/**
 * A long list crosses to the host in pieces of IMPORT_PIECE_ROWS rows, each its own message of
 * JSON lines with the page getting its turn between them; the host keeps the pieces under the
 * import's id and writes every row in one transaction on the last one, so the import is still
 * all or nothing. When a piece fails, the host is told to drop what it holds.
 */
async function importInPieces(rows: PartRecordInput[]): Promise<ImportResult> {
  const importId = newImportId();
  const count = Math.ceil(rows.length / IMPORT_PIECE_ROWS);
  let answer: unknown = null;
  try {
    for (let index = 0; index < count; index += 1) {
      if (index > 0) await yieldToPage();
      const text = await writeRecordLines(rows.slice(index * IMPORT_PIECE_ROWS, (index + 1) * IMPORT_PIECE_ROWS));
      answer = await hostInvoke("db_import_rows", { rows: text, piece: { importId, index, count } });
    }
  } catch (error) {
    await hostInvoke("db_import_rows", { rows: "", piece: { importId, abort: true } }).catch(() => null);
    throw error;
  }
  return answer as ImportResult;
}

/** The rows go as JSON lines, written a slice at a time: 100,000 of them never hold the page at once. */
export async function importPartRows(rows: PartRecordInput[]): Promise<ImportResult> {
  if (rows.length > IMPORT_PIECE_ROWS) return changesPartLibrary(importInPieces(rows));
  const text = await writeRecordLines(rows);
  return changesPartLibrary(hostInvoke("db_import_rows", { rows: text }));
}

export function getMaterials(q?: string | null): Promise<MaterialRecord[]> {
  return hostInvoke("db_get_materials", { q: orNull(q) });
}

export function upsertMaterial(material: MaterialInput): Promise<MaterialRecord> {
  return hostInvoke("db_upsert_material", { material });
}

export function deleteMaterial(id: number): Promise<null> {
  return hostInvoke("db_delete_material", { id });
}

// Settings and workspace index

export function getDbSettings(): Promise<SettingsView> {
  return hostInvoke("settings_get");
}

/** The sentences of the damaged record files the host set aside and not yet said; each comes once. */
export function takeSetAsideNotes(): Promise<string[]> {
  return hostInvoke("settings_take_set_aside_notes");
}

/** Without a folder the database goes back to the default folder. */
export function setDbPath(path?: string | null): Promise<DbPathUpdate> {
  return changesPartLibrary(hostInvoke("settings_set_db_path", { path: orNull(path) }));
}

export function touchRecentProject(path: string): Promise<RecentProjectEntry[]> {
  return hostInvoke("settings_touch_recent_project", { path });
}

/** Without a path the active project is cleared. */
export function setActiveProjectPath(path?: string | null): Promise<string | null> {
  return hostInvoke("settings_set_active_project_path", { path: orNull(path) });
}

export function touchWorkspaceProject(
  path: string,
  reason: WorkspaceProjectTouchReason,
): Promise<WorkspaceProjectEntry[]> {
  return hostInvoke("workspace_touch_project", { path, reason });
}

export function removeWorkspaceProject(path: string): Promise<WorkspaceProjectEntry[]> {
  return hostInvoke("workspace_remove_project", { path });
}

export function updateWorkspaceProjectMetadata(
  path: string,
  sourceFormat: string | null | undefined,
  notes: string | null | undefined,
  tags: string[],
): Promise<WorkspaceProjectEntry[]> {
  return hostInvoke("workspace_update_project_metadata", {
    path,
    sourceFormat: orNull(sourceFormat),
    notes: orNull(notes),
    tags,
  });
}

export function updateWorkspaceProjectSourceFormat(
  path: string,
  sourceFormat?: string | null,
): Promise<WorkspaceProjectEntry[]> {
  return hostInvoke("workspace_update_project_source_format", { path, sourceFormat: orNull(sourceFormat) });
}

// Update check: rejects with a `ServiceError` object rather than a text.

export function checkLatestRelease(channel?: string | null): Promise<UpdateCheckResult> {
  return hostInvoke("update_check_latest", { channel: orNull(channel) });
}

// Log file and thermal-model store

/** A long message goes as an upload; the host keeps the head of it in the log line. */
export async function appendLog(level: LogLevel | string, message: string): Promise<null> {
  return hostInvoke("fs_append_log", { level, message: await textArgument(message, "a log message") });
}

/**
 * Copies a chosen file into the data folder's thermal models; answers the stored path. A file
 * over the host's bound is refused by its size, unread.
 */
export async function saveThermalModel(file: Blob & { name: string }): Promise<string> {
  const refusal = uploadRefusal(file);
  if (refusal !== null) throw new Error(refusal);
  const bytes = new Uint8Array(await file.arrayBuffer());
  return hostInvoke("fs_save_thermal_model", { fileName: file.name, data: await bytesArgument(bytes, file.name) });
}

// Files and folders

export function getDownloadsDirectory(): Promise<string> {
  return hostInvoke("fs_get_downloads_dir");
}

export function openFolder(path: string): Promise<null> {
  return hostInvoke("fs_open_folder", { path });
}

/** Opens a file, a folder or an http(s) address with the system's default handler. */
export function openPath(path: string): Promise<null> {
  return hostInvoke("fs_open_path", { path });
}

export function pathExists(path: string): Promise<boolean> {
  return hostInvoke("fs_path_exists", { path });
}

export function readTextFile(path: string): Promise<string> {
  return hostInvoke("fs_read_text_file", { path });
}

/** The host's answer that holds a file's bytes for one fetch of its own scheme. */
interface ByteTransfer {
  url: string;
  byteLength: number;
}

function isByteTransfer(answer: unknown): answer is ByteTransfer {
  if (typeof answer !== "object" || answer === null) return false;
  const { url, byteLength } = answer as Partial<ByteTransfer>;
  return typeof url === "string" && typeof byteLength === "number";
}

const TRANSFER_PATH = "/.transfer/";

/** The bytes through the host's own channel for them: far quicker than a scheme fetch. */
function takeTransfer(take: TakeTransfer, transfer: ByteTransfer, path: string): Promise<Uint8Array> {
  const token = transfer.url.slice(transfer.url.lastIndexOf(TRANSFER_PATH) + TRANSFER_PATH.length);
  return new Promise((resolve, reject) => {
    take(token, (buffer, failure) => {
      if (buffer === null) reject(new Error(`The contents of ${path} did not arrive from the host: ${failure ?? "no reason given"}`));
      else resolve(new Uint8Array(buffer));
    });
  });
}

async function fetchTransfer(transfer: ByteTransfer, path: string): Promise<Uint8Array> {
  const take = typeof window === "undefined" ? undefined : window.__OSTRAVANE_TAKE_TRANSFER__;
  if (typeof take === "function" && transfer.url.includes(TRANSFER_PATH)) {
    const bytes = await takeTransfer(take, transfer, path);
    return checkedLength(bytes, transfer, path);
  }
  const response = await fetch(transfer.url, { cache: "no-store" });
  if (!response.ok) throw new Error(`The contents of ${path} did not arrive from the host (status ${response.status}).`);
  return checkedLength(new Uint8Array(await response.arrayBuffer()), transfer, path);
}

function checkedLength(bytes: Uint8Array, transfer: ByteTransfer, path: string): Uint8Array {
  if (bytes.length !== transfer.byteLength) {
    throw new Error(`The contents of ${path} arrived incomplete (${bytes.length} of ${transfer.byteLength} bytes).`);
  }
  return bytes;
}

/**
 * The host reads the file and answers where the page fetches its raw bytes once; hosts
 * that cannot hand bytes over that way answer base64 text, older ones a list of numbers.
 */
export async function readBinaryFile(path: string): Promise<Uint8Array> {
  const answer = await hostInvoke<unknown>("fs_read_binary_file", { path });
  if (typeof answer === "string") return decodeBase64(answer);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  if (isByteTransfer(answer)) return fetchTransfer(answer, path);
  throw new Error(`The host's answer for ${path} holds no file contents.`);
}

/**
 * The text of a UTF-8 file, read as bytes through `readBinaryFile` (off the host's main loop,
 * outside the bridge's messages) rather than as one text in a reply: for files of many
 * megabytes. Refuses what `readTextFile` refuses, with the host's text; a byte-order mark stays.
 */
export async function readUtf8File(path: string): Promise<string> {
  const bytes = await readBinaryFile(path);
  try {
    return new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    throw "stream did not contain valid UTF-8";
  }
}

/**
 * A long text (a project file) goes as an upload of its UTF-8 bytes, encoded a slice per turn;
 * a text in pieces is written as the text they join into.
 */
export async function writeTextFile(path: string, content: TextPieces): Promise<null> {
  return hostInvoke("fs_write_text_file", { path, content: await textArgument(content, path) });
}

/**
 * Long contents go as an upload; short ones as base64 text (a third of the list's size, read at
 * once by the host), a plain number list as it is.
 */
export async function writeBinaryFile(path: string, data: Uint8Array | number[]): Promise<null> {
  return hostInvoke("fs_write_binary_file", { path, data: await bytesArgument(data, path) });
}

/** Writes bytes the page already holds as standard base64 text (a workbook built in a worker). */
export async function writeBase64File(path: string, base64: string): Promise<null> {
  if (base64.length < UPLOAD_FROM || !canUpload()) return hostInvoke("fs_write_binary_file", { path, data: base64 });
  return hostInvoke("fs_write_binary_file", { path, data: await uploadBytes([decodeBase64(base64)], path) });
}

export function copyFile(sourcePath: string, destPath: string): Promise<null> {
  return hostInvoke("fs_copy_file", { sourcePath, destPath });
}

export function moveFile(sourcePath: string, destPath: string): Promise<null> {
  return hostInvoke("fs_move_file", { sourcePath, destPath });
}

export function deleteFile(path: string): Promise<null> {
  return hostInvoke("fs_delete_file", { path });
}

// Native dialogs: each answers the chosen path, or null when cancelled.

export function pickEmnFile(): Promise<string | null> {
  return hostInvoke("fs_pick_emn_file");
}

export function pickOvprojFile(): Promise<string | null> {
  return hostInvoke("fs_pick_ovproj_file");
}

export function pickOvprojSavePath(defaultFileName: string): Promise<string | null> {
  return hostInvoke("fs_pick_ovproj_save_path", { defaultFileName });
}

export function pickPngSavePath(defaultFileName: string, initialDir?: string | null): Promise<string | null> {
  return hostInvoke("fs_pick_png_save_path", { defaultFileName, initialDir: orNull(initialDir) });
}

/** What a workbook is saved for; the dialog's title says it. */
export type ExcelSavePurpose = "template" | "library";

export function pickExcelSavePath(defaultFileName: string, purpose: ExcelSavePurpose = "template"): Promise<string | null> {
  return hostInvoke("fs_pick_excel_save_path", { defaultFileName, purpose });
}

export function pickStepSavePath(defaultFileName: string): Promise<string | null> {
  return hostInvoke("fs_pick_step_save_path", { defaultFileName });
}

// Model export

/**
 * Sends the whole project document (a large one as an upload of its JSON text); the host builds
 * and writes the STEP file.
 */
export async function exportStepSolidFromProject(project: object, outputPath: string): Promise<null> {
  if (!canUpload()) return hostInvoke("export_step_solid_from_project", { project, outputPath });
  const text = JSON.stringify(project);
  if (text.length < UPLOAD_FROM) return hostInvoke("export_step_solid_from_project", { project, outputPath });
  const uploaded = await uploadBytes(await encodeTextPieces(text), "the project");
  return hostInvoke("export_step_solid_from_project", { project: uploaded, outputPath });
}
