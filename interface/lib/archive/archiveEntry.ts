// One file of an archive held in memory, and the text helpers around it.

import { ByteBudget, type ArchiveLimits } from "./archiveLimits";
import { decompressLzw, isLzwStream, LzwDataError } from "./lzw";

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

export type StageCallback = (stage: string, message: string, progress: number) => void;

const UTF8 = new TextDecoder("utf-8");
const ENCODER = new TextEncoder();

/** The entry's bytes as UTF-8; invalid sequences become U+FFFD, a leading BOM is dropped. */
export function entryText(entry: Pick<ArchiveEntry, "data">): string {
  return UTF8.decode(entry.data);
}

export function encodeText(text: string): Uint8Array {
  return ENCODER.encode(text);
}

/**
 * An archive path as every reader sees it: backslashes become "/", and empty and "."
 * folders (a leading "./", a doubled "/", a leading "/") are dropped. A folder's path keeps
 * its final "/".
 */
export function cleanArchivePath(path: string): string {
  const parts = path.replace(/\\/g, "/").split("/");
  const folder = parts.length > 1 && parts[parts.length - 1] === "";
  const kept = parts.filter((part) => part !== "" && part !== ".");
  return kept.join("/") + (folder && kept.length > 0 ? "/" : "");
}

/** The ending of a file stored in the `compress` format; `compress` always writes it upper-case. */
const COMPRESSED_ENDING = ".Z";

/** A file stored compressed: its name ends in ".Z" and its bytes start as a `compress` stream does. */
function isCompressedEntry(entry: ArchiveEntry): boolean {
  return entry.path.endsWith(COMPRESSED_ENDING) && entry.path.length > COMPRESSED_ENDING.length && isLzwStream(entry.data);
}

/**
 * The one step every container's entries go through: paths cleaned, folders (and entries
 * whose path cleans to nothing) dropped, and a path written more than once kept once, at
 * its first place with its last data, as unpacking the archive would leave it.
 *
 * An ODB++ writer may store any file of a product compressed ("features.Z"): such a file
 * takes its place decoded, under its name without ".Z", so that every reader and export
 * sees it as the plain file. Where the plain file is there too, it is the one kept: a writer
 * that wrote both meant the same file. The entries as kept, the decoded ones included, are
 * held to the archive's cap; a compressed file that does not decode fails with its name.
 */
export function normaliseEntries(raw: readonly ArchiveEntry[], limits: ArchiveLimits): ArchiveEntry[] {
  const entries: ArchiveEntry[] = [];
  const byPath = new Map<string, number>();
  for (const entry of raw) {
    const path = cleanArchivePath(entry.path);
    if (path === "" || path.endsWith("/")) continue;
    const cleaned: ArchiveEntry = { ...entry, path };
    const earlier = byPath.get(path);
    if (earlier === undefined) {
      byPath.set(path, entries.length);
      entries.push(cleaned);
    } else {
      entries[earlier] = cleaned;
    }
  }
  return decodeCompressedEntries(entries, byPath, limits);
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
