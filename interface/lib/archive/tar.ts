// Our tar layer: a scanner of ustar/GNU/pax tars into entries, and a ustar writer whose
// output is byte-for-byte fixed (headers, checksum, padding, closing blocks).

import type { ArchiveEntry, StageCallback } from "./archiveEntry";
import { ArchiveLimitError, tooManyEntriesMessage, type ArchiveLimits } from "./archiveLimits";
import { damagedTarHeaderMessage, entryCutShortMessage, headerCutShortMessage } from "./archiveDamage";

const BLOCK = 512;
const PROGRESS_STEP = 8 * 1024 * 1024;
const DEFAULT_MODE = 0o644;
const MAX_NAME_BYTES = 99;
const MAX_PREFIX_BYTES = 154;
const MAX_SIZE = 0o77777777777;

const UTF8_STRICT = new TextDecoder("utf-8", { fatal: true });
const LATIN1 = new TextDecoder("latin1");
const UTF8 = new TextDecoder("utf-8");
const ENCODER = new TextEncoder();

/** Header text up to its first NUL; UTF-8 when it is valid UTF-8, else Latin-1. */
function headerText(bytes: Uint8Array): string {
  const end = bytes.indexOf(0);
  const field = end < 0 ? bytes : bytes.subarray(0, end);
  try {
    return UTF8_STRICT.decode(field);
  } catch {
    return LATIN1.decode(field);
  }
}

/** An octal field: blanks before it skipped, cut at the first NUL or blank; empty reads 0. */
function octalField(bytes: Uint8Array): { value: number; startsWithDigit: boolean } {
  const text = LATIN1.decode(bytes).replace(/^ +/, "");
  const cut = text.search(/[\0 ]/);
  const digits = (cut < 0 ? text : text.slice(0, cut)).trim();
  if (digits === "") return { value: 0, startsWithDigit: false };
  const value = Number.parseInt(digits, 8);
  return { value: Number.isFinite(value) ? value : 0, startsWithDigit: /^[0-7]/.test(digits) };
}

function isZeroRange(bytes: Uint8Array, start: number, end: number): boolean {
  for (let i = start; i < end; i += 1) if (bytes[i] !== 0) return false;
  return true;
}

const isZeroBlock = (bytes: Uint8Array, at: number) => isZeroRange(bytes, at, at + BLOCK);

const CHECKSUM_START = 148;
const CHECKSUM_END = 156;

/**
 * Whether a header holds the checksum it records: the sum of its bytes with the checksum field
 * read as blanks, taken unsigned as the standard says, or signed as some old writers did.
 */
function holdsItsChecksum(header: Uint8Array): boolean {
  const recorded = octalField(header.subarray(CHECKSUM_START, CHECKSUM_END));
  if (!recorded.startsWithDigit) return false;
  let unsigned = 0;
  let high = 0;
  for (let at = 0; at < BLOCK; at += 1) {
    const value = at >= CHECKSUM_START && at < CHECKSUM_END ? 0x20 : header[at];
    unsigned += value;
    if (value > 0x7f) high += 1;
  }
  // Read as signed, each byte above 0x7F counts 0x100 less.
  return recorded.value === unsigned || recorded.value === unsigned - high * 0x100;
}

/** The path a header names: its prefix and name fields. */
function headerPath(header: Uint8Array): string {
  const name = headerText(header.subarray(0, 100));
  const prefix = headerText(header.subarray(345, 500));
  return prefix ? `${prefix}/${name}` : name;
}

/** The "path" record of a pax extended header, if any. */
function paxPath(data: Uint8Array): string | undefined {
  const text = UTF8.decode(data);
  let at = 0;
  let path: string | undefined;
  while (at < text.length) {
    const space = text.indexOf(" ", at);
    if (space < 0) break;
    const length = Number.parseInt(text.slice(at, space), 10);
    if (!Number.isFinite(length) || length <= 0) break;
    const record = text.slice(space + 1, at + length).replace(/\n$/, "");
    const equals = record.indexOf("=");
    if (equals > 0 && record.slice(0, equals) === "path") path = record.slice(equals + 1);
    at += length;
  }
  return path;
}

function nulTerminated(data: Uint8Array): string {
  return headerText(data);
}

export interface TarScanOptions {
  onStage?: StageCallback;
  limits: ArchiveLimits;
  nowSeconds?: number;
}

/**
 * The regular files of a tar, paths as written; GNU long names and pax paths name the entry
 * that follows them. A tar that is damaged (a header failing its checksum or without a size)
 * or cut short (an entry, or a header, of which fewer bytes are there than it declares) fails,
 * naming where: read on, it would give a product with files missing or cut as if it were
 * whole. A tar that ends after a whole entry, without its closing zero blocks, reads.
 */
export function scanTar(tar: Uint8Array, options: TarScanOptions): ArchiveEntry[] {
  const { onStage, limits } = options;
  const now = options.nowSeconds ?? Math.floor(Date.now() / 1000);
  const entries: ArchiveEntry[] = [];
  onStage?.("tar-start", `Starting TAR scan (${tar.length.toLocaleString()} bytes).`, 38);
  let offset = 0;
  let lastReported = -1;
  let pendingPath: string | undefined;
  while (tar.length - offset >= BLOCK) {
    if (lastReported < 0 || offset >= lastReported + PROGRESS_STEP) {
      const progress = Math.min(55, 38 + Math.round((offset / tar.length) * 17));
      onStage?.("tar-progress", `Scanning TAR archive at ${offset.toLocaleString()} bytes...`, progress);
      lastReported = offset;
    }
    if (isZeroBlock(tar, offset)) break;
    const header = tar.subarray(offset, offset + BLOCK);
    if (!holdsItsChecksum(header)) throw new Error(damagedTarHeaderMessage(offset, "checksum"));
    const size = octalField(header.subarray(124, 136));
    if (!size.startsWithDigit) throw new Error(damagedTarHeaderMessage(offset, "size"));
    const type = String.fromCharCode(header[156]);
    offset += BLOCK;
    if (offset + size.value > tar.length) {
      throw new Error(entryCutShortMessage(pendingPath ?? headerPath(header), tar.length - offset, size.value));
    }
    const data = tar.subarray(offset, offset + size.value);
    if (type === "L") {
      pendingPath = nulTerminated(data);
    } else if (type === "x") {
      pendingPath = paxPath(data) ?? pendingPath;
    } else if (type === "0" || type === "\0") {
      const mode = octalField(header.subarray(100, 108)).value;
      const mtime = octalField(header.subarray(136, 148)).value;
      if (entries.length >= limits.maxEntries) throw new ArchiveLimitError("entries", tooManyEntriesMessage(limits));
      entries.push({
        path: pendingPath ?? headerPath(header),
        data: data.slice(),
        mode: mode > 0 ? mode : DEFAULT_MODE,
        mtime: mtime > 0 ? mtime : now,
      });
      pendingPath = undefined;
    } else if (type !== "g" && type !== "K") {
      pendingPath = undefined;
    }
    offset += Math.ceil(size.value / BLOCK) * BLOCK;
  }
  // Less than a block left, not all zeros: the header of one more entry, cut short.
  if (offset < tar.length && tar.length - offset < BLOCK && !isZeroRange(tar, offset, tar.length)) {
    throw new Error(headerCutShortMessage(offset, tar.length - offset, BLOCK));
  }
  onStage?.("tar-done", `TAR scan finished (${entries.length.toLocaleString()} entries).`, 55);
  return entries;
}

function writeText(header: Uint8Array, offset: number, bytes: Uint8Array): void {
  header.set(bytes, offset);
}

function writeOctal(header: Uint8Array, offset: number, width: number, value: number): void {
  const digits = Math.trunc(value).toString(8).padStart(width - 1, "0");
  writeText(header, offset, ENCODER.encode(digits));
}

/** Name and prefix fields of a path; throws when the path fits neither way. */
export function splitTarPath(path: string): { name: Uint8Array; prefix: Uint8Array } {
  const bytes = ENCODER.encode(path);
  if (bytes.length <= MAX_NAME_BYTES) return { name: bytes, prefix: new Uint8Array(0) };
  for (let cut = bytes.indexOf(0x2f); cut >= 0; cut = bytes.indexOf(0x2f, cut + 1)) {
    const nameLength = bytes.length - cut - 1;
    if (nameLength > MAX_NAME_BYTES) continue;
    if (cut > MAX_PREFIX_BYTES || nameLength === 0) break;
    return { name: bytes.subarray(cut + 1), prefix: bytes.subarray(0, cut) };
  }
  throw new Error(`Path is too long for a tar entry (${bytes.length} bytes): ${path}`);
}

function tarHeader(entry: ArchiveEntry, nowSeconds: number): Uint8Array {
  if (entry.data.length > MAX_SIZE) throw new Error(`File is too large for a tar entry: ${entry.path}`);
  const { name, prefix } = splitTarPath(entry.path);
  const header = new Uint8Array(BLOCK);
  writeText(header, 0, name);
  writeOctal(header, 100, 8, entry.mode ?? DEFAULT_MODE);
  writeOctal(header, 108, 8, 0);
  writeOctal(header, 116, 8, 0);
  writeOctal(header, 124, 12, entry.data.length);
  writeOctal(header, 136, 12, entry.mtime ?? nowSeconds);
  header.fill(0x20, 148, 156);
  header[156] = 0x30;
  writeText(header, 257, ENCODER.encode("ustar"));
  writeText(header, 263, ENCODER.encode("00"));
  writeText(header, 345, prefix);
  let sum = 0;
  for (const byte of header) sum += byte;
  writeText(header, 148, ENCODER.encode(sum.toString(8).padStart(6, "0")));
  header[154] = 0;
  return header;
}

/** A ustar tar of the entries in list order, closed by two zero blocks. */
export function writeTar(entries: readonly ArchiveEntry[], nowSeconds = Math.floor(Date.now() / 1000)): Uint8Array {
  const headers = entries.map((entry) => tarHeader(entry, nowSeconds));
  let total = 2 * BLOCK;
  for (const entry of entries) total += BLOCK + Math.ceil(entry.data.length / BLOCK) * BLOCK;
  const tar = new Uint8Array(total);
  let offset = 0;
  entries.forEach((entry, index) => {
    tar.set(headers[index], offset);
    offset += BLOCK;
    tar.set(entry.data, offset);
    offset += Math.ceil(entry.data.length / BLOCK) * BLOCK;
  });
  return tar;
}
