// One file of an archive held in memory, and the text helpers around it.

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

/**
 * The one step every container's entries go through: paths cleaned, folders (and entries
 * whose path cleans to nothing) dropped, and a path written more than once kept once, at
 * its first place with its last data, as unpacking the archive would leave it.
 */
export function normaliseEntries(raw: readonly ArchiveEntry[]): ArchiveEntry[] {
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
  return entries;
}
