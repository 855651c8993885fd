// ZIP reading from the central directory, so that every entry's declared size is known
// (and checked against the limits) before anything is inflated; inflating then never
// produces more than an entry declared.

import { Inflate } from "fflate";
import type { ArchiveEntry } from "./archiveEntry";
import { ArchiveLimitError, tooLargeMessage, tooManyEntriesMessage, type ArchiveLimits } from "./archiveLimits";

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
  compressedSize: number;
  size: number;
  localOffset: number;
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

const UTF8_STRICT = new TextDecoder("utf-8", { fatal: true });
const LATIN1 = new TextDecoder("latin1");

function decodeName(bytes: Uint8Array): string {
  try {
    return UTF8_STRICT.decode(bytes);
  } catch {
    return LATIN1.decode(bytes);
  }
}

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

function applyZip64Extra(zip: ZipView, record: CentralRecord, extraStart: number, extraLength: number): void {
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
      compressedSize: zip.u32(at + 20),
      size: zip.u32(at + 24),
      localOffset: zip.u32(at + 42),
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

function compressedData(zip: ZipView, record: CentralRecord): Uint8Array {
  const at = record.localOffset;
  if (zip.u32(at) !== LOCAL_SIGNATURE) throw new Error(`Invalid ZIP file: bad local header of ${record.name}.`);
  const start = at + 30 + zip.u16(at + 26) + zip.u16(at + 28);
  const end = start + record.compressedSize;
  if (end > zip.bytes.length) throw new Error(`Invalid ZIP file: the data of ${record.name} runs past the end of the file.`);
  return zip.bytes.subarray(start, end);
}

/** Inflates into a buffer of the declared size; more output than declared is refused. */
function inflateDeclared(compressed: Uint8Array, record: CentralRecord): Uint8Array {
  const out = new Uint8Array(record.size);
  let written = 0;
  const inflater = new Inflate((chunk) => {
    if (written + chunk.length > out.length) throw new Error(`ZIP entry ${record.name} expands beyond its declared size.`);
    out.set(chunk, written);
    written += chunk.length;
  });
  if (compressed.length === 0) inflater.push(compressed, true);
  for (let at = 0; at < compressed.length; at += INFLATE_CHUNK) {
    inflater.push(compressed.subarray(at, at + INFLATE_CHUNK), at + INFLATE_CHUNK >= compressed.length);
  }
  return written === out.length ? out : out.slice(0, written);
}

function entryData(zip: ZipView, record: CentralRecord): Uint8Array {
  if (record.flags & 1) throw new Error(`Encrypted ZIP entries are not supported: ${record.name}`);
  const compressed = compressedData(zip, record);
  if (record.method === 0) return compressed.slice(0, Math.min(record.size, compressed.length));
  if (record.method === 8) return inflateDeclared(compressed, record);
  throw new Error(`Unsupported ZIP compression method ${record.method} for ${record.name}`);
}

/**
 * The entries of a ZIP in directory order, names as written (see `normaliseEntries`): their
 * declared sizes are summed against the limit before anything is inflated, and none inflates
 * to more than it declares.
 */
export function readZipEntries(bytes: Uint8Array, limits: ArchiveLimits, options: ZipReadOptions = {}): ArchiveEntry[] {
  const zip = new ZipView(bytes);
  const entries: ArchiveEntry[] = [];
  for (const record of readCentralDirectory(zip, limits, options.include ?? (() => true))) {
    // A folder holds no data to inflate; the normalising step drops it by its final "/".
    const folder = record.name.endsWith("/") || record.name.endsWith("\\");
    entries.push({ path: record.name, data: folder ? new Uint8Array(0) : entryData(zip, record) });
  }
  return entries;
}
