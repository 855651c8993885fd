// Archive entries made from texts, for the reader tests.
import { encodeText, type ArchiveEntry } from "../archive/archiveEntry";

export function entriesOf(files: Record<string, string>): ArchiveEntry[] {
  return Object.entries(files).map(([path, text]) => ({ path, data: encodeText(text) }));
}
