// One file of an archive held in memory, and the text helpers around it.

import { ByteBudget, type ArchiveLimits } from "./archiveLimits";
import { decompressLzw, isLzwStream, LzwDataError } from "./lzw";
import { codeHex, firstControlIndex, shownVisibleText } from "../core/textBounds";
import { decodeText } from "../core/textEncoding";

export interface ArchiveEntry {
  /** Folders separated by "/", no leading "./". */
  path: string;
  /** The uncompressed contents, owned by the entry. */
  data: Uint8Array;
  /** Permission bits (tar entries only). */
  mode?: number;
  /** Seconds since the Unix epoch (tar entries only). */
  mtime?: number;
}

/** An entry that is a link (symbolic or hard), not a file: never read as one. */
export interface ArchiveLink {
  path: string;
  /** The path it points to, as written ("" when the archive names none). */
  target: string;
}

/** What a container's reader gives before the entries are normalised: its files and its links, names as written. */
export interface RawArchive {
  entries: ArchiveEntry[];
  links: ArchiveLink[];
}

/** A path written more than once in an archive: the last copy is the one read. */
export interface RepeatedEntry {
  path: string;
  count: number;
}

/** An archive as read: its entries, and what the readers' diagnostics say of them. */
export interface ArchiveContents {
  entries: ArchiveEntry[];
  /** The paths written more than once, in the order of their first copy. */
  repeated: RepeatedEntry[];
  links: ArchiveLink[];
}

export type StageCallback = (stage: string, message: string, progress: number) => void;

const ENCODER = new TextEncoder();

/**
 * The data of the entries `entryText` read as Windows-1252: a note kept beside the bytes,
 * never in them, and held weakly, so it goes with them. A reader's diagnostics name those
 * files (`entriesReadAsWindows1252`) without every reader carrying the fact up to them.
 */
const READ_AS_WINDOWS_1252 = new WeakSet<Uint8Array>();

/**
 * The entry's text by the one rule of every reader (`decodeText`): UTF-8 when it is valid
 * UTF-8, else Windows-1252, never a byte turned into U+FFFD; a leading BOM is dropped.
 */
export function entryText(entry: Pick<ArchiveEntry, "data">): string {
  const { text, encoding } = decodeText(entry.data);
  if (encoding === "windows-1252") READ_AS_WINDOWS_1252.add(entry.data);
  return text;
}

/** The entries, in list order, whose text `entryText` has read as Windows-1252. */
export function entriesReadAsWindows1252<E extends Pick<ArchiveEntry, "data">>(entries: readonly E[]): E[] {
  return entries.filter((entry) => READ_AS_WINDOWS_1252.has(entry.data));
}

export function encodeText(text: string): Uint8Array {
  return ENCODER.encode(text);
}

/**
 * An archive path as every reader sees it: backslashes become "/" (no ODB++ name holds one,
 * and writers on Windows separate folders with them), empty and "." folders (a leading "./",
 * a doubled "/", a leading "/") are dropped and a ".." takes the folder before it away. A
 * folder's path keeps its final "/". Null for a path that climbs out of the archive's folder
 * (more ".." than folders before them) or starts with a drive ("C:"): unpacked by an
 * extractor that keeps such names, it would be written elsewhere on the disk.
 */
export function cleanArchivePath(path: string): string | null {
  const parts = path.replace(/\\/g, "/").split("/");
  const folder = parts.length > 1 && parts[parts.length - 1] === "";
  const kept: string[] = [];
  for (const part of parts) {
    if (part === "" || part === ".") continue;
    if (part !== "..") kept.push(part);
    else if (kept.pop() === undefined) return null;
  }
  if (kept.length > 0 && DRIVE_PREFIX.test(kept[0])) return null;
  return kept.join("/") + (folder && kept.length > 0 ? "/" : "");
}

const DRIVE_PREFIX = /^[A-Za-z]:/;

/** The refusal of an archive holding an entry whose name leaves the archive's folder. */
export function unsafeEntryNameMessage(name: string): string {
  return `The archive is not read: its entry "${shownEntryName(name)}" would be unpacked outside the archive's folder (its name climbs out with ".." or starts with a drive).`;
}

const SHOWN_NAME_CHARACTERS = 200;

/** An entry name as a message shows it: its start only, each control character written as its code ("\u001B"). */
export function shownEntryName(name: string): string {
  // No file name holds a C0 or C1 control character (a newline, an ESC).
  return shownVisibleText(name, SHOWN_NAME_CHARACTERS, true);
}

/**
 * Whether a path is one an archive of ours may name an entry: folders separated by "/",
 * none of them empty, "." or "..", no backslash (a folder separator to extractors on
 * Windows) and no drive. Writers check every name with it (`requireWritableEntryPath`).
 */
export function isWritableEntryPath(path: string): boolean {
  if (path === "" || path.includes("\\") || DRIVE_PREFIX.test(path)) return false;
  return path.split("/").every((part) => part !== "" && part !== "." && part !== "..");
}

/** Throws, naming the entry, when an archive of ours would hold a name that leaves its folder or holds a control character. */
export function requireWritableEntryPath(path: string): void {
  if (!isWritableEntryPath(path)) {
    throw new Error(`The archive is not written: the entry name "${shownEntryName(path)}" is not a plain path inside the archive.`);
  }
  const control = firstControlIndex(path, true);
  if (control >= 0) {
    throw new Error(`The archive is not written: the entry name "${shownEntryName(path)}" holds the control character U+${codeHex(path.charCodeAt(control))}, which no file name should hold.`);
  }
}

/**
 * The entry paths that differ only by letter case, each group in archive order: unpacked on
 * Windows or macOS (whose file systems ignore case), the later of them overwrites the earlier.
 */
export function caseCollisions(paths: readonly string[]): string[][] {
  const byKey = new Map<string, string[]>();
  const seen = new Set<string>();
  for (const path of paths) {
    if (seen.has(path)) continue;
    seen.add(path);
    const key = path.toLowerCase();
    const group = byKey.get(key);
    if (group === undefined) byKey.set(key, [path]);
    else group.push(path);
  }
  return [...byKey.values()].filter((group) => group.length > 1);
}

/** The names of a group of entries that differ only by letter case, as the messages list them. */
export function collidingNamesText(group: readonly string[]): string {
  return group.map((path) => `"${shownEntryName(path)}"`).join(", ");
}

/**
 * Every name an archive of ours is to hold: each a plain path without control characters
 * (`requireWritableEntryPath`), and no two differing only by letter case.
 */
export function requireWritableEntryPaths(paths: readonly string[]): void {
  for (const path of paths) requireWritableEntryPath(path);
  const [collision] = caseCollisions(paths);
  if (collision) {
    throw new Error(`The archive is not written: the entry names ${collidingNamesText(collision)} differ only by letter case, so unpacked on Windows or macOS one would overwrite the other.`);
  }
}

/** The ending of a file stored in the `compress` format; `compress` always writes it upper-case. */
const COMPRESSED_ENDING = ".Z";

/** A file stored compressed: its name ends in ".Z" and its bytes start as a `compress` stream does. */
function isCompressedEntry(entry: ArchiveEntry): boolean {
  return entry.path.endsWith(COMPRESSED_ENDING) && entry.path.length > COMPRESSED_ENDING.length && isLzwStream(entry.data);
}

/**
 * The one step every container's entries go through: paths cleaned (an archive with a name
 * that leaves its folder is refused, naming it), folders (and entries whose path cleans to
 * nothing) dropped, and a path written more than once kept once, at its first place with its
 * last data, as unpacking the archive would leave it; such paths are answered with how often
 * they were written, for the diagnostics to say.
 *
 * An ODB++ writer may store any file of a product compressed ("features.Z"): such a file
 * takes its place decoded, under its name without ".Z", so that every reader and export
 * sees it as the plain file. Where the plain file is there too, it is the one kept: a writer
 * that wrote both meant the same file. The entries as kept, the decoded ones included, are
 * held to the archive's cap; a compressed file that does not decode fails with its name.
 */
export function normaliseEntries(raw: readonly ArchiveEntry[], limits: ArchiveLimits): { entries: ArchiveEntry[]; repeated: RepeatedEntry[] } {
  const entries: ArchiveEntry[] = [];
  const byPath = new Map<string, number>();
  const copies = new Map<string, number>();
  for (const entry of raw) {
    const path = cleanArchivePath(entry.path);
    if (path === null) throw new Error(unsafeEntryNameMessage(entry.path));
    if (path === "" || path.endsWith("/")) continue;
    const cleaned: ArchiveEntry = { ...entry, path };
    const earlier = byPath.get(path);
    if (earlier === undefined) {
      byPath.set(path, entries.length);
      entries.push(cleaned);
    } else {
      entries[earlier] = cleaned;
      copies.set(path, (copies.get(path) ?? 1) + 1);
    }
  }
  const repeated = entries.flatMap((entry) => {
    const count = copies.get(entry.path);
    return count === undefined ? [] : [{ path: entry.path, count }];
  });
  return { entries: decodeCompressedEntries(entries, byPath, limits), repeated };
}

function decodeCompressedEntries(entries: ArchiveEntry[], byPath: ReadonlyMap<string, number>, limits: ArchiveLimits): ArchiveEntry[] {
  const compressed = entries.map(isCompressedEntry);
  if (!compressed.includes(true)) return entries;
  const budget = new ByteBudget(limits);
  entries.forEach((entry, index) => {
    if (!compressed[index]) budget.take(entry.data.length);
  });
  const kept: ArchiveEntry[] = [];
  entries.forEach((entry, index) => {
    if (!compressed[index]) {
      kept.push(entry);
      return;
    }
    const path = entry.path.slice(0, -COMPRESSED_ENDING.length);
    if (byPath.has(path)) return;
    try {
      kept.push({ ...entry, path, data: decompressLzw(entry.data, budget) });
    } catch (error) {
      throw error instanceof LzwDataError ? new Error(`Invalid compressed (.Z) file ${entry.path}: ${error.reason}.`) : error;
    }
  });
  return kept;
}
