// What a damaged archive is refused with: the container's own guards (a tar header's checksum,
// an entry's declared size, a gzip member's CRC-32 and length) name what failed, so that a cut
// or damaged file is never read as a whole one.

import { shownEntryName } from "./archiveEntry";

/** An entry (or a header) of which the archive holds fewer bytes than it declares. */
export function cutShortMessage(what: string, held: number, declared: number): string {
  return `The archive is cut short: ${what} holds ${held.toLocaleString()} of ${declared.toLocaleString()} bytes.`;
}

/** The entry named `path`, cut short. */
export function entryCutShortMessage(path: string, held: number, declared: number): string {
  return cutShortMessage(shownEntryName(path), held, declared);
}

/** The tar header at `offset`, cut short: the archive ends `held` bytes into it. */
export function headerCutShortMessage(offset: number, held: number, declared: number): string {
  return cutShortMessage(`its tar header at byte ${offset.toLocaleString()}`, held, declared);
}

/** A tar header that is not all zeros but fails its own checks (`field`: "checksum", "size"). */
export function damagedTarHeaderMessage(offset: number, field: string): string {
  return `The archive's tar header at byte ${offset.toLocaleString()} is damaged (${field}).`;
}

/** A gzip member whose data does not give what its trailer records (`check`: "CRC", "length"). */
export function damagedGzipMessage(check: string): string {
  return `The archive's gzip data is damaged (${check}).`;
}
