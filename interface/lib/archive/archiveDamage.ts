// What a damaged archive is refused with: the container's own guards (a tar header's checksum,
// an entry's declared size, a zip entry's and a gzip member's CRC-32 and length) name what
// failed, so that a cut or damaged file is never read as a whole one.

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

/** A zip entry whose bytes are not what its headers declare, and how (`fault`: "is damaged (CRC)", "holds 10 of 20 bytes"). */
export class ZipEntryDamageError extends Error {
  constructor(
    readonly entry: string,
    readonly fault: string,
  ) {
    super(`The archive's zip entry ${shownEntryName(entry)} ${fault}.`);
  }
}

/** The fault of an entry that holds fewer bytes than it declares. */
export function holdsOfText(held: number, declared: number): string {
  return `holds ${held.toLocaleString()} of ${declared.toLocaleString()} bytes`;
}

/** The fault of an entry that holds more bytes than it declares. */
export function holdsMoreText(declared: number): string {
  return `holds more than the ${declared.toLocaleString()} bytes it declares`;
}

/** A gzip stream followed by bytes that are no gzip member (nor zeros, which gzip ignores). */
export function bytesAfterGzipMessage(count: number): string {
  return `The archive is damaged: it holds ${count.toLocaleString()} bytes after its gzip data.`;
}

/** A gzip stream that ends before its last member does, `held` bytes in. */
export function gzipCutShortMessage(held: number): string {
  return `The archive is cut short: its gzip data stops after ${held.toLocaleString()} bytes, inside a compressed block.`;
}

/** A zero block followed by more of the tar: a header wiped out, not the tar's end. */
export function loneZeroBlockMessage(offset: number): string {
  return damagedTarHeaderMessage(offset, "a lone zero block, with entries after it");
}

/** The number the DEFLATE codec gives its errors, undefined for any other error. */
export function codecErrorCode(error: unknown): number | undefined {
  const code = error instanceof Error ? (error as Error & { code?: unknown }).code : undefined;
  return typeof code === "number" ? code : undefined;
}
/** The codec's error of a stream that stops inside a block (its "unexpected EOF"). */
export const STREAM_ENDS_INSIDE_A_BLOCK = 0;
/** The codec's error of bytes that are no gzip header ("invalid gzip data"). */
export const NO_GZIP_HEADER = 6;
