// ZIP reading from the central directory, so that every entry's declared size is known
// (and checked against the limits) before anything is inflated; inflating then never
// produces more than an entry declared. Every entry is read only as far as the format
// vouches for it, as unzip -t checks it: its local header agrees with the directory, and its
// bytes are as many as declared and hold the CRC-32 recorded.

import { Inflate, inflateSync } from "fflate";
import type { ArchiveEntry, ArchiveLink, RawArchive } from "./archiveEntry";
import { ArchiveLimitError, tooLargeMessage, tooManyEntriesMessage, type ArchiveLimits } from "./archiveLimits";
import { codecErrorCode, holdsMoreText, holdsOfText, STREAM_ENDS_INSIDE_A_BLOCK, ZipEntryDamageError } from "./archiveDamage";
import { crc32 } from "../core/crc32";
import { decodeText } from "../core/textEncoding";

const EOCD_SIGNATURE = 0x06054b50;
const ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
const ZIP64_EOCD_SIGNATURE = 0x06064b50;
const CENTRAL_SIGNATURE = 0x02014b50;
const LOCAL_SIGNATURE = 0x04034b50;
const MAX_COMMENT = 0xffff;
const INFLATE_CHUNK = 64 * 1024;

interface CentralRecord {
  name: string;
  method: number;
  flags: number;
  crc: number;
  compressedSize: number;
  size: number;
  localOffset: number;
  /** The system that wrote the entry (the high byte of "version made by"; 3 is Unix). */
  system: number;
  externalAttributes: number;
}

class ZipView {
  private readonly view: DataView;
  constructor(readonly bytes: Uint8Array) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }
  private check(offset: number, width: number): void {
    if (offset < 0 || offset + width > this.bytes.length) throw new Error("Invalid ZIP file: a record runs past the end of the file.");
  }
  u16(offset: number): number {
    this.check(offset, 2);
    return this.view.getUint16(offset, true);
  }
  u32(offset: number): number {
    this.check(offset, 4);
    return this.view.getUint32(offset, true);
  }
  u64(offset: number): number {
    this.check(offset, 8);
    return Number(this.view.getBigUint64(offset, true));
  }
}

/** A name as every reader of ours decodes text: UTF-8, else Windows-1252. */
const decodeName = (bytes: Uint8Array) => decodeText(bytes).text;

function findEndRecord(zip: ZipView): number {
  const bytes = zip.bytes;
  const lowest = Math.max(0, bytes.length - 22 - MAX_COMMENT);
  for (let at = bytes.length - 22; at >= lowest; at -= 1) {
    if (bytes[at] === 0x50 && bytes[at + 1] === 0x4b && zip.u32(at) === EOCD_SIGNATURE) return at;
  }
  throw new Error("Invalid ZIP file: no end of central directory record.");
}

function readDirectoryBounds(zip: ZipView, eocd: number): { count: number; offset: number } {
  let count = zip.u16(eocd + 10);
  let offset = zip.u32(eocd + 16);
  if ((count === 0xffff || offset === 0xffffffff) && eocd >= 20 && zip.u32(eocd - 20) === ZIP64_LOCATOR_SIGNATURE) {
    const record = zip.u64(eocd - 12);
    if (zip.u32(record) !== ZIP64_EOCD_SIGNATURE) throw new Error("Invalid ZIP file: bad ZIP64 end record.");
    count = zip.u64(record + 32);
    offset = zip.u64(record + 48);
  }
  return { count, offset };
}

/** The sizes (and, for a central record, the offset) that a ZIP64 extra field holds in place of the fields set to 0xFFFFFFFF. */
function applyZip64Extra(zip: ZipView, record: Pick<CentralRecord, "size" | "compressedSize" | "localOffset">, extraStart: number, extraLength: number): void {
  let at = extraStart;
  const end = extraStart + extraLength;
  while (at + 4 <= end) {
    const id = zip.u16(at);
    const length = zip.u16(at + 2);
    if (id === 0x0001) {
      let field = at + 4;
      if (record.size === 0xffffffff) {
        record.size = zip.u64(field);
        field += 8;
      }
      if (record.compressedSize === 0xffffffff) {
        record.compressedSize = zip.u64(field);
        field += 8;
      }
      if (record.localOffset === 0xffffffff) record.localOffset = zip.u64(field);
      return;
    }
    at += 4 + length;
  }
}

export interface ZipReadOptions {
  /** The entries to read, by name as written; the others are neither inflated nor counted. */
  include?: (name: string) => boolean;
}

function readCentralDirectory(zip: ZipView, limits: ArchiveLimits, include: (name: string) => boolean): CentralRecord[] {
  const { count, offset } = readDirectoryBounds(zip, findEndRecord(zip));
  if (count > limits.maxEntries) throw new ArchiveLimitError("entries", tooManyEntriesMessage(limits));
  const records: CentralRecord[] = [];
  let at = offset;
  let declaredTotal = 0;
  for (let index = 0; index < count; index += 1) {
    if (zip.u32(at) !== CENTRAL_SIGNATURE) throw new Error("Invalid ZIP file: bad central directory entry.");
    const nameLength = zip.u16(at + 28);
    const extraLength = zip.u16(at + 30);
    const commentLength = zip.u16(at + 32);
    const nameStart = at + 46;
    if (nameStart + nameLength > zip.bytes.length) throw new Error("Invalid ZIP file: a record runs past the end of the file.");
    const record: CentralRecord = {
      name: decodeName(zip.bytes.subarray(nameStart, nameStart + nameLength)),
      flags: zip.u16(at + 8),
      method: zip.u16(at + 10),
      crc: zip.u32(at + 16),
      compressedSize: zip.u32(at + 20),
      size: zip.u32(at + 24),
      localOffset: zip.u32(at + 42),
      system: zip.u16(at + 4) >> 8,
      externalAttributes: zip.u32(at + 38),
    };
    applyZip64Extra(zip, record, nameStart + nameLength, extraLength);
    at = nameStart + nameLength + extraLength + commentLength;
    if (!include(record.name)) continue;
    declaredTotal += record.size;
    if (declaredTotal > limits.maxTotalBytes) throw new ArchiveLimitError("bytes", tooLargeMessage(limits));
    records.push(record);
  }
  return records;
}

const DATA_DESCRIPTOR_FLAG = 0x08;

/**
 * Whether the entry's local header says what the directory says of it: its method and, unless
 * they follow the data (a data descriptor), its CRC-32 and sizes. An extractor that reads the
 * local headers would otherwise read another file than the directory describes.
 */
function localHeaderAgrees(zip: ZipView, record: CentralRecord, at: number): boolean {
  if (zip.u16(at + 8) !== record.method) return false;
  if (zip.u16(at + 6) & DATA_DESCRIPTOR_FLAG) return true;
  const local = { compressedSize: zip.u32(at + 18), size: zip.u32(at + 22), localOffset: 0 };
  applyZip64Extra(zip, local, at + 30 + zip.u16(at + 26), zip.u16(at + 28));
  return zip.u32(at + 14) === record.crc && local.compressedSize === record.compressedSize && local.size === record.size;
}

function compressedData(zip: ZipView, record: CentralRecord): Uint8Array {
  const at = record.localOffset;
  if (zip.u32(at) !== LOCAL_SIGNATURE) throw new Error(`Invalid ZIP file: bad local header of ${record.name}.`);
  if (!localHeaderAgrees(zip, record, at)) throw new ZipEntryDamageError(record.name, "is damaged (its local header disagrees with the directory)");
  const start = at + 30 + zip.u16(at + 26) + zip.u16(at + 28);
  const end = start + record.compressedSize;
  if (end > zip.bytes.length) throw new Error(`Invalid ZIP file: the data of ${record.name} runs past the end of the file.`);
  return zip.bytes.subarray(start, end);
}

/** Refuses an entry whose data is not `held` bytes long as it declares: no more, no fewer. */
function requireDeclaredSize(record: CentralRecord, held: number): void {
  if (held > record.size) throw new ZipEntryDamageError(record.name, holdsMoreText(record.size));
  if (held < record.size) throw new ZipEntryDamageError(record.name, holdsOfText(held, record.size));
}

/**
 * Inflates into a buffer of the declared size: more output than declared is refused as soon as
 * it comes, less once the stream ends, and a stream that breaks off or does not decode is
 * named with what it gave. Data of one piece (most entries) is inflated in one call, into a
 * buffer one byte longer than declared: the codec drops what passes its end, so a full buffer
 * shows there was more. The codec inflates a piece whole either way; the call only spares the
 * streamed reader's own buffers. A piece that breaks off is read again streamed, which counts
 * what it gives.
 */
function inflateDeclared(compressed: Uint8Array, record: CentralRecord): Uint8Array {
  if (compressed.length <= INFLATE_CHUNK) {
    let whole: Uint8Array | null = null;
    try {
      whole = inflateSync(compressed, { out: new Uint8Array(record.size + 1) });
    } catch (error) {
      if (codecErrorCode(error) === undefined) throw error;
    }
    if (whole !== null) {
      requireDeclaredSize(record, whole.length);
      return whole;
    }
  }
  return inflateStreamed(compressed, record);
}

function inflateStreamed(compressed: Uint8Array, record: CentralRecord): Uint8Array {
  const out = new Uint8Array(record.size);
  let written = 0;
  const inflater = new Inflate((chunk) => {
    if (written + chunk.length > out.length) throw new ZipEntryDamageError(record.name, holdsMoreText(record.size));
    out.set(chunk, written);
    written += chunk.length;
  });
  try {
    if (compressed.length === 0) inflater.push(compressed, true);
    for (let at = 0; at < compressed.length; at += INFLATE_CHUNK) {
      inflater.push(compressed.subarray(at, at + INFLATE_CHUNK), at + INFLATE_CHUNK >= compressed.length);
    }
  } catch (error) {
    const code = codecErrorCode(error);
    if (code === undefined) throw error;
    throw new ZipEntryDamageError(record.name, code === STREAM_ENDS_INSIDE_A_BLOCK ? holdsOfText(written, record.size) : "is damaged (its compressed data does not decode)");
  }
  requireDeclaredSize(record, written);
  return out;
}

function entryData(zip: ZipView, record: CentralRecord): Uint8Array {
  if (record.flags & 1) throw new Error(`Encrypted ZIP entries are not supported: ${record.name}`);
  const compressed = compressedData(zip, record);
  let data: Uint8Array;
  if (record.method === 0) {
    // A stored entry is its bytes.
    requireDeclaredSize(record, compressed.length);
    data = compressed.slice();
  } else if (record.method === 8) {
    data = inflateDeclared(compressed, record);
  } else {
    throw new Error(`Unsupported ZIP compression method ${record.method} for ${record.name}`);
  }
  if (crc32(data) !== record.crc) throw new ZipEntryDamageError(record.name, "is damaged (CRC)");
  return data;
}

const UNIX_SYSTEM = 3;
const FILE_TYPE_MASK = 0o170000;
const SYMBOLIC_LINK_TYPE = 0o120000;

/** A symbolic link stored by a Unix zip writer: its file type in the high half of the external attributes, its target as its data. */
const isSymbolicLink = (record: CentralRecord) => record.system === UNIX_SYSTEM && ((record.externalAttributes >>> 16) & FILE_TYPE_MASK) === SYMBOLIC_LINK_TYPE;

/**
 * The files of a ZIP in directory order, names as written (see `normaliseEntries`), and its
 * symbolic links, which are not read as files: declared sizes are summed against the limit
 * before anything is inflated, none inflates to more than it declares, and an entry whose
 * headers disagree, whose bytes are fewer or more than declared or do not hold its CRC-32 is
 * refused by name (`ZipEntryDamageError`).
 */
export function readZipEntries(bytes: Uint8Array, limits: ArchiveLimits, options: ZipReadOptions = {}): RawArchive {
  const zip = new ZipView(bytes);
  const entries: ArchiveEntry[] = [];
  const links: ArchiveLink[] = [];
  for (const record of readCentralDirectory(zip, limits, options.include ?? (() => true))) {
    // A folder holds no data to inflate; the normalising step drops it by its final "/".
    const folder = record.name.endsWith("/") || record.name.endsWith("\\");
    if (folder) entries.push({ path: record.name, data: new Uint8Array(0) });
    else if (isSymbolicLink(record)) links.push({ path: record.name, target: decodeName(entryData(zip, record)) });
    else entries.push({ path: record.name, data: entryData(zip, record) });
  }
  return { entries, links };
}
