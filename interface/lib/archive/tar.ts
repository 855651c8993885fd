// Our tar layer: a scanner of ustar/GNU/pax tars into entries, and a ustar writer whose
// output is byte-for-byte fixed (headers, checksum, padding, closing blocks).

import type { ArchiveEntry, ArchiveLink, RawArchive, StageCallback } from "./archiveEntry";
import { ArchiveLimitError, tooManyEntriesMessage, type ArchiveLimits } from "./archiveLimits";
import { damagedTarHeaderMessage, entryCutShortMessage, headerCutShortMessage, loneZeroBlockMessage } from "./archiveDamage";
import { isZeroRange, startsWithBytes } from "../core/bytes";
import { decodeText } from "../core/textEncoding";

const BLOCK = 512;
const PROGRESS_STEP = 8 * 1024 * 1024;
const DEFAULT_MODE = 0o644;
const MAX_NAME_BYTES = 99;
const MAX_PREFIX_BYTES = 154;
const MAX_SIZE = 0o77777777777;

const ENCODER = new TextEncoder();
const LATIN1 = new TextDecoder("latin1");

/** Header text up to its first NUL, read by the one text rule: UTF-8, else Windows-1252. */
function headerText(bytes: Uint8Array): string {
  const end = bytes.indexOf(0);
  return decodeText(end < 0 ? bytes : bytes.subarray(0, end)).text;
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

/** Whether the bytes start with a tar header: a block that is not all zeros and holds its checksum. */
export function isTarHeader(bytes: Uint8Array): boolean {
  return bytes.length >= BLOCK && !isZeroBlock(bytes, 0) && holdsItsChecksum(bytes.subarray(0, BLOCK));
}

/** The magic and version of a POSIX ustar header, "ustar", NUL, "00"; GNU's older headers have "ustar  " and a NUL. */
const POSIX_MAGIC = [0x75, 0x73, 0x74, 0x61, 0x72, 0x00];
const MAGIC_START = 257;

/**
 * The path a header names: its prefix and name fields. Only a POSIX ustar header has the
 * prefix: in GNU's older headers (`tar --listed-incremental` writes them) those bytes hold
 * times and offsets, and in the oldest headers nothing.
 */
function headerPath(header: Uint8Array): string {
  const name = headerText(header.subarray(0, 100));
  const posix = startsWithBytes(header, POSIX_MAGIC, MAGIC_START);
  const prefix = posix ? headerText(header.subarray(345, 500)) : "";
  return prefix ? `${prefix}/${name}` : name;
}

const LINK_NAME_START = 157;
const LINK_NAME_END = 257;

/** The records of a pax extended header that name the next entry in place of its header's fields. */
interface PaxRecords {
  path?: string;
  linkpath?: string;
  size?: number;
  mtime?: number;
}

const DIGIT_0 = 0x30;
const SPACE = 0x20;
const EQUALS = 0x3d;
const NEWLINE = 0x0a;

/**
 * The records of a pax extended header, each "length key=value\n" with its length counted in
 * bytes: read as bytes, and each value then decoded as text. Null when a record does not
 * hold to that form (the header is damaged).
 */
function paxRecords(data: Uint8Array): PaxRecords | null {
  const records: PaxRecords = {};
  let at = 0;
  while (at < data.length) {
    let length = 0;
    let cursor = at;
    for (; cursor < data.length && data[cursor] >= DIGIT_0 && data[cursor] <= DIGIT_0 + 9; cursor += 1) length = length * 10 + data[cursor] - DIGIT_0;
    const end = at + length;
    if (cursor === at || data[cursor] !== SPACE || end > data.length || end <= cursor + 1 || data[end - 1] !== NEWLINE) return null;
    const equals = data.indexOf(EQUALS, cursor + 1);
    if (equals < 0 || equals >= end) return null;
    const key = LATIN1.decode(data.subarray(cursor + 1, equals));
    const value = data.subarray(equals + 1, end - 1);
    if (key === "path" || key === "linkpath") records[key] = decodeText(value).text;
    else if (key === "size" || key === "mtime") {
      // A time may have a fraction ("1700000000.25"); the entry keeps whole seconds.
      const number = Math.floor(Number(LATIN1.decode(value)));
      if (!Number.isSafeInteger(number) || number < 0) return null;
      records[key] = number;
    }
    at = end;
  }
  return records;
}

export interface TarScanOptions {
  onStage?: StageCallback;
  limits: ArchiveLimits;
  nowSeconds?: number;
}

/** Type flags of a regular file: "0", and NUL as the oldest tars wrote it. */
const isFileType = (type: string) => type === "0" || type === "\0";
/** Type flags of a hard link ("1") and a symbolic link ("2"). */
const isLinkType = (type: string) => type === "1" || type === "2";

/**
 * The regular files of a tar, paths as written, and its links, which are not read as files;
 * GNU long names and pax records name the entry that follows them. A tar that is damaged (a
 * header failing its checksum or without a size, a zero block with entries after it, pax
 * records out of their form) or cut short (an entry, or a header, of which fewer bytes are
 * there than it declares) fails, naming where: read on, it would give a product with files
 * missing or cut as if it were whole. A tar that ends after a whole entry, without its
 * closing zero blocks, reads.
 */
export function scanTar(tar: Uint8Array, options: TarScanOptions): RawArchive {
  const { onStage, limits } = options;
  const now = options.nowSeconds ?? Math.floor(Date.now() / 1000);
  const entries: ArchiveEntry[] = [];
  const links: ArchiveLink[] = [];
  onStage?.("tar-start", `Starting TAR scan (${tar.length.toLocaleString()} bytes).`, 38);
  let offset = 0;
  let lastReported = -1;
  let longPath: string | undefined;
  let longLink: string | undefined;
  let pax: PaxRecords = {};
  while (tar.length - offset >= BLOCK) {
    if (lastReported < 0 || offset >= lastReported + PROGRESS_STEP) {
      const progress = Math.min(55, 38 + Math.round((offset / tar.length) * 17));
      onStage?.("tar-progress", `Scanning TAR archive at ${offset.toLocaleString()} bytes...`, progress);
      lastReported = offset;
    }
    if (isZeroBlock(tar, offset)) {
      // The tar ends with two zero blocks (or one, at its very end); a zero block with more of
      // the tar after it is a header wiped out, and the entries after it would go unread.
      const next = offset + BLOCK;
      if (!isZeroRange(tar, next, Math.min(next + BLOCK, tar.length))) throw new Error(loneZeroBlockMessage(offset));
      break;
    }
    const header = tar.subarray(offset, offset + BLOCK);
    if (!holdsItsChecksum(header)) throw new Error(damagedTarHeaderMessage(offset, "checksum"));
    const sizeField = octalField(header.subarray(124, 136));
    if (!sizeField.startsWithDigit) throw new Error(damagedTarHeaderMessage(offset, "size"));
    const type = String.fromCharCode(header[156]);
    // Records (a long name or link name, pax records of the entry that follows or of the whole
    // archive) have the size of their header; an entry, the size its pax records give, if any.
    const records = type === "L" || type === "K" || type === "x" || type === "g";
    const size = records ? sizeField.value : (pax.size ?? sizeField.value);
    const headerAt = offset;
    offset += BLOCK;
    const path = () => pax.path ?? longPath ?? headerPath(header);
    if (offset + size > tar.length) throw new Error(entryCutShortMessage(path(), tar.length - offset, size));
    const data = tar.subarray(offset, offset + size);
    offset += Math.ceil(size / BLOCK) * BLOCK;
    if (records) {
      if (type === "L") longPath = headerText(data);
      else if (type === "K") longLink = headerText(data);
      else if (type === "x") {
        const read = paxRecords(data);
        if (read === null) throw new Error(damagedTarHeaderMessage(headerAt, "pax records"));
        pax = { ...pax, ...read };
      }
      // The archive's own records ("g") name no entry.
      continue;
    }
    if ((isFileType(type) || isLinkType(type)) && entries.length + links.length >= limits.maxEntries) {
      throw new ArchiveLimitError("entries", tooManyEntriesMessage(limits));
    }
    if (isFileType(type)) {
      const mode = octalField(header.subarray(100, 108)).value;
      const mtime = pax.mtime ?? octalField(header.subarray(136, 148)).value;
      entries.push({
        path: path(),
        data: data.slice(),
        mode: mode > 0 ? mode : DEFAULT_MODE,
        mtime: mtime > 0 ? mtime : now,
      });
    } else if (isLinkType(type)) {
      links.push({ path: path(), target: pax.linkpath ?? longLink ?? headerText(header.subarray(LINK_NAME_START, LINK_NAME_END)) });
    }
    // Folders, devices and the rest are no files; whatever the header is, the records were its.
    longPath = undefined;
    longLink = undefined;
    pax = {};
  }
  // Less than a block left, not all zeros: the header of one more entry, cut short.
  if (offset < tar.length && tar.length - offset < BLOCK && !isZeroRange(tar, offset, tar.length)) {
    throw new Error(headerCutShortMessage(offset, tar.length - offset, BLOCK));
  }
  onStage?.("tar-done", `TAR scan finished (${entries.length.toLocaleString()} entries).`, 55);
  return { entries, links };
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
