// The folder the PNG save dialog starts in, kept in browser storage between saves.
import { folderOfPath } from "../core/basename";

export const LAST_SAVE_DIR_KEY = "ostravane.preview.lastSaveDir";
/** Written by earlier versions; read when the current key is missing, removed after a save. */
export const LEGACY_LAST_SAVE_DIR_KEY = "pelliform-bridge.preview.lastSaveDir";
export const PREVIEW_FILE_NAME = "pcb-preview.png";

export type KeyValueStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

function readItem(storage: KeyValueStorage | null, key: string): string | null {
  try {
    const value = storage?.getItem(key);
    return value ? value : null;
  } catch {
    return null;
  }
}

/** The stored start folder: the current key, else the older one, else none. */
export function readLastSaveDir(storage: KeyValueStorage | null): string | null {
  return readItem(storage, LAST_SAVE_DIR_KEY) ?? readItem(storage, LEGACY_LAST_SAVE_DIR_KEY);
}

/** Stores the folder of a saved file under the current key and drops the older key. */
export function rememberSaveDir(storage: KeyValueStorage | null, savedPath: string): void {
  const folder = folderOfPath(savedPath);
  try {
    if (folder) storage?.setItem(LAST_SAVE_DIR_KEY, folder);
    storage?.removeItem(LEGACY_LAST_SAVE_DIR_KEY);
  } catch {
    // Storage that refuses writes only loses the start folder.
  }
}
