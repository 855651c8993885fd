// Path texts of the workspace page: how a stored project path is shown, named and turned
// into the path of a sibling file. Pure functions of their text arguments.

import { basename } from "../../lib/core";
import { fileNameWithin } from "../../lib/core/fileNames";

const PROJECT_EXTENSION = ".ovproj";
const EXTENDED_UNC_PREFIX = "\\\\?\\UNC\\";
const EXTENDED_PREFIX = "\\\\?\\";

/** The path as a user writes it: without the extended-length prefix of long Windows paths. */
export function displayPath(path: string): string {
  if (path.startsWith(EXTENDED_UNC_PREFIX)) return "\\\\" + path.slice(EXTENDED_UNC_PREFIX.length);
  if (path.startsWith(EXTENDED_PREFIX)) return path.slice(EXTENDED_PREFIX.length);
  return path;
}

/** The name with ".ovproj" appended unless it already ends so (any letter case); "" stays "". */
export function projectFileName(name: string): string {
  if (name === "") return "";
  return name.toLowerCase().endsWith(PROJECT_EXTENSION) ? name : name + PROJECT_EXTENSION;
}

/** The path of a file named `name` in the same folder as `path`, with the path's own separator. */
export function siblingPath(path: string, name: string): string {
  const separator = path.includes("\\") ? "\\" : "/";
  const last = basename(path);
  if (last.length === path.length) return name;
  const folder = path.slice(0, path.length - last.length - 1).replace(/[\\/]/g, separator);
  return folder + separator + name;
}

/**
 * "board.OVPROJ" gives "board_copy.ovproj"; a long stem is shortened by the one file-name
 * rule, so the suggestion is a name the folder can hold.
 */
export function suggestedDuplicateName(path: string): string {
  const base = basename(path);
  const stem = base.toLowerCase().endsWith(PROJECT_EXTENSION) ? base.slice(0, -PROJECT_EXTENSION.length) : base;
  return fileNameWithin(stem, "_copy" + PROJECT_EXTENSION);
}

/**
 * Why a typed name cannot be the name of a file beside the project, or null when it can.
 * Only a bare file name is accepted: no folder separators, and not "." or "..".
 */
export function fileNameProblem(name: string): string | null {
  if (/[\\/]/.test(name)) return `"${name}" is not a file name: folder separators are not allowed`;
  if (name === "." || name === "..") return `"${name}" is not a file name`;
  return null;
}

/**
 * Project paths name files, and this system tells file names apart by every byte, so the
 * page compares them exactly, as the native side does.
 */
export function samePath(a: string | null | undefined, b: string | null | undefined): boolean {
  return a != null && b != null && a === b;
}

/** The tags field split at every ",", each part trimmed, empty parts dropped. */
export function parseTags(field: string): string[] {
  return field
    .split(",")
    .map((tag) => tag.trim())
    .filter((tag) => tag !== "");
}

/** The confirmation text of a bulk delete of `count` project files. */
export function bulkDeleteDescription(count: number): string {
  const plural = count === 1 ? "" : "s";
  return `Delete ${count} selected project file${plural} and remove them from the workspace index. This cannot be undone.`;
}
