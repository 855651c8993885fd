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

/** Backslashes become "/", and one leading "./" is removed. */
export function cleanArchivePath(path: string): string {
  const slashed = path.replace(/\\/g, "/");
  return slashed.startsWith("./") ? slashed.slice(2) : slashed;
}
