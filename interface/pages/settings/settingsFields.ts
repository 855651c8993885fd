// The settings page's rules, apart from React: the ODB++ rotation preference and its
// browser-storage form, and what the database-folder fields show after each reply.
import type { DbPathUpdate, SettingsView } from "../../lib/bridge";
import { errorText } from "../../lib/core";

/** Browser-storage key of the rotation preference; the ODB++ import reads it. */
export const ODB_ROTATION_STORAGE_KEY = "odbRotationModePreference";

export type RotationChoice = "auto" | "original" | "remap";
/** What the ODB++ import understands. */
export type StoredRotationMode = "auto" | "raw" | "cw";

export const ROTATION_OPTIONS: readonly { choice: RotationChoice; label: string; stored: StoredRotationMode }[] = [
  { choice: "auto", label: "Auto (Recommended)", stored: "auto" },
  { choice: "original", label: "Original (ODB angle)", stored: "raw" },
  { choice: "remap", label: "Remap (360 - angle)", stored: "cw" },
];

export const DEFAULT_DATABASE_FILE_NAME = "ostravane.db";
export const FOLDER_PLACEHOLDER_WHILE_LOADING = "C:/Users/<you>/.ostravane";

/** The choice a stored value stands for: the stored forms and the choice names both read; anything else is "auto". */
export function rotationChoiceFromStored(value: string | null | undefined): RotationChoice {
  switch (value) {
    case "raw":
    case "original":
      return "original";
    case "cw":
    case "remap":
      return "remap";
    default:
      return "auto";
  }
}

export function storedRotationMode(choice: RotationChoice): StoredRotationMode {
  return ROTATION_OPTIONS.find((option) => option.choice === choice)?.stored ?? "auto";
}

/** Reads the preference; storage that cannot be read counts as no value. */
export function readRotationChoice(storage: Pick<Storage, "getItem"> | null | undefined): RotationChoice {
  try {
    return rotationChoiceFromStored(storage?.getItem(ODB_ROTATION_STORAGE_KEY));
  } catch {
    return "auto";
  }
}

export type SaveOutcome = { ok: true; notice: string } | { ok: false; error: string };

/** Stores the choice's value; a storage that refuses (full, switched off) gives the error line. */
export function saveRotationChoice(storage: Pick<Storage, "setItem"> | null | undefined, choice: RotationChoice): SaveOutcome {
  try {
    if (!storage) throw new Error("browser storage is not available");
    storage.setItem(ODB_ROTATION_STORAGE_KEY, storedRotationMode(choice));
    return { ok: true, notice: "ODB rotation mode preference saved." };
  } catch (error) {
    return { ok: false, error: `Save failed: ${errorText(error)}` };
  }
}

const textOr = (value: unknown, fallback: string): string => (typeof value === "string" && value !== "" ? value : fallback);

export interface FolderFields {
  folderInput: string;
  defaultFolder: string;
  fileName: string;
}

/** The database fields after a load. */
export function folderFieldsFromView(view: Partial<SettingsView> | null | undefined): FolderFields {
  return {
    folderInput: textOr(view?.databasePath, ""),
    defaultFolder: textOr(view?.defaultDatabasePath, ""),
    fileName: textOr(view?.databaseFileName, DEFAULT_DATABASE_FILE_NAME),
  };
}

/** The folder argument of a save: the input as typed (blanks are the native side's business), null when empty. */
export function folderArgument(input: string): string | null {
  return input === "" ? null : input;
}

/** After Save: the folder now in use (a typed ".db" file shows as its folder), else the typed text. */
export function afterSave(reply: Partial<DbPathUpdate> | null | undefined, typed: string): { folderInput: string; notice: string } {
  return { folderInput: textOr(reply?.databasePath, typed), notice: textOr(reply?.message, "Saved.") };
}

/** After Reset to Default: the data folder now in use, else empty. */
export function afterReset(reply: Partial<DbPathUpdate> | null | undefined): { folderInput: string; notice: string } {
  return { folderInput: textOr(reply?.databasePath, ""), notice: textOr(reply?.message, "Reset to default.") };
}

export function folderPlaceholder(defaultFolder: string): string {
  return defaultFolder || FOLDER_PLACEHOLDER_WHILE_LOADING;
}

export function fileNameLine(fileName: string, defaultFolder: string): string {
  return `File name is fixed to ${fileName}; leave empty to use default folder: ${defaultFolder || "(loading...)"}`;
}
