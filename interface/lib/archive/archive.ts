// Archive files of ODB++ products: a ZIP or a gzip-compressed tar becomes a flat list of
// entries in memory, and a list of entries becomes an archive of the kind its name asks for.

import { Gunzip, Unzlib, Zip, ZipPassThrough, gzipSync, inflateSync } from "fflate";
import { cleanArchivePath, normaliseEntries, requireWritableEntryPaths, type ArchiveContents, type ArchiveEntry, type RawArchive, type StageCallback } from "./archiveEntry";
import { ArchiveLimitError, ByteBudget, declaredTooLargeMessage, holdsMoreThanDeclaredMessage, resolveArchiveLimits, tooLargeMessage, type ArchiveLimits } from "./archiveLimits";
import { bytesAfterGzipMessage, codecErrorCode, damagedGzipMessage, gzipCutShortMessage, NO_GZIP_HEADER, STREAM_ENDS_INSIDE_A_BLOCK } from "./archiveDamage";
import { isTarHeader, scanTar, writeTar } from "./tar";
import { readZipEntries } from "./zipReader";
import { concatBytes, isZeroRange, startsWithBytes } from "../core/bytes";
import { crc32 } from "../core/crc32";

export interface ArchiveSource {
  name: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export interface ReadArchiveOptions {
  onStage?: StageCallback;
  limits?: Partial<ArchiveLimits>;
}

export type ArchiveKind = "zip" | "tgz";

// Compressed bytes per push: DEFLATE gives at most about 1032 bytes a byte, so a piece of a bomb
// is at most 4 MB before its output is counted.
const PUSH_CHUNK = 4 * 1024;
const GZIP_HEADER_BYTES = 10;

/** The kind an archive name stands for, by its ending in any letter case; null for others. */
export function archiveKindOf(fileName: string): ArchiveKind | null {
  const lower = fileName.toLowerCase();
  if (lower.endsWith(".zip")) return "zip";
  if (lower.endsWith(".tgz") || lower.endsWith(".tar.gz")) return "tgz";
  return null;
}

function isZlibHeader(bytes: Uint8Array): boolean {
  return bytes.length >= 2 && (bytes[0] & 0x0f) === 8 && (bytes[0] >> 4) <= 7 && ((bytes[0] << 8) | bytes[1]) % 31 === 0;
}

const GZIP_TRAILER_BYTES = 8;
/**
 * The most a gzip member's trailer may claim per compressed byte for the whole-stream read:
 * ODB++ text compresses 3 to 15 times, a crafted bomb about a thousand times.
 */
const PLAUSIBLE_GZIP_RATIO = 64;

/** The most DEFLATE gives per compressed byte (258 bytes of output for each two bits or so). */
const MAX_DEFLATE_RATIO = 1032;
const GZIP_MAGIC = [0x1f, 0x8b];
/** The bytes every gzip member starts with: its magic number and DEFLATE, the one method. */
const GZIP_MEMBER_START = [...GZIP_MAGIC, 0x08];
const isGzipHeader = (bytes: Uint8Array) => startsWithBytes(bytes, GZIP_MAGIC);

const readUint32LE = (bytes: Uint8Array, at: number) => (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;

/** Where the DEFLATE data of a gzip member starts, past its optional fields; -1 when the header is not one. */
function gzipBodyStart(bytes: Uint8Array): number {
  if (!startsWithBytes(bytes, GZIP_MEMBER_START)) return -1;
  const flags = bytes[3];
  let at = GZIP_HEADER_BYTES;
  if (flags & 4) at += 2 + (bytes[at] | (bytes[at + 1] << 8));
  for (const field of [8, 16]) {
    if (!(flags & field)) continue;
    while (at < bytes.length && bytes[at] !== 0) at += 1;
    at += 1;
  }
  if (flags & 2) at += 2;
  return at <= bytes.length - GZIP_TRAILER_BYTES ? at : -1;
}

/**
 * A gzip stream of one member in one call of the codec, into a buffer of the size its
 * trailer names, which the codec never grows: only when that size is within the cap and the
 * compressed bytes could plausibly give it. Null, for the streamed read to take over, unless
 * the buffer is filled to exactly that size with the trailer's CRC-32: a trailer that lies,
 * a stream of several members and a broken stream all go the streamed way, which counts
 * every piece against the cap and names the faults.
 */
function gunzipWhole(bytes: Uint8Array, limits: ArchiveLimits): Uint8Array | null {
  const start = gzipBodyStart(bytes);
  if (start < 0) return null;
  const end = bytes.length - GZIP_TRAILER_BYTES;
  const size = readUint32LE(bytes, end + 4);
  // DEFLATE never shrinks data to less than half: a smaller size is a trailer that lies (or the
  // last of several members), and the codec would inflate the whole stream to find that out.
  const compressed = end - start;
  if (size > limits.maxTotalBytes || size > compressed * PLAUSIBLE_GZIP_RATIO || size < compressed / 2) return null;
  let inflated: Uint8Array;
  try {
    // One byte more than the trailer says: output that fills it shows the trailer is short.
    inflated = inflateSync(bytes.subarray(start, end), { out: new Uint8Array(size + 1) });
  } catch {
    return null;
  }
  if (inflated.length !== size || crc32(inflated) !== readUint32LE(bytes, end)) return null;
  return inflated;
}

/**
 * Gzip (any number of members) or zlib by the stream's own header, held to the cap twice: a gzip
 * stream whose trailer declares more is refused before anything is inflated (the trailer gives
 * the last member's size modulo 2^32, never more than the stream holds), and whatever is
 * inflated is counted against the cap, so a stream that declares less than it holds stops there;
 * a stream of one member stops as soon as it passes what it declares.
 */
export function decompressCounted(bytes: Uint8Array, limits: ArchiveLimits): Uint8Array {
  // Anything without a zlib header goes to gunzip, whose header check names the fault.
  const zlib = isZlibHeader(bytes) && !isGzipHeader(bytes);
  // The codec takes a stream too short for its header as an empty one; it is a broken one.
  if (!zlib && bytes.length <= GZIP_HEADER_BYTES) throw new Error(`invalid gzip data: ${bytes.length} bytes end inside the ${GZIP_HEADER_BYTES}-byte header`);
  const declared = zlib ? null : declaredSize(bytes);
  if (declared !== null && declared > limits.maxTotalBytes) throw new ArchiveLimitError("bytes", declaredTooLargeMessage(declared, limits));
  const whole = declared === null ? null : gunzipWhole(bytes, limits);
  return whole ?? decompressStreamed(bytes, limits, zlib, declared === null || !isOneGzipMember(bytes) ? null : declared);
}

/**
 * What a gzip stream's last four bytes declare it inflates to (modulo 2^32), when they can be
 * its trailer's. Null when they cannot: more than DEFLATE gives for the bytes before them (the
 * stream is cut, or other bytes follow it, which the streamed read finds and names), or the
 * end of a run of eight zeros or more, which ends no trailer but an empty member's: zeros that
 * pad the stream, which gzip ignores.
 */
function declaredSize(bytes: Uint8Array): number | null {
  const declared = readUint32LE(bytes, bytes.length - 4);
  if (declared > bytes.length * MAX_DEFLATE_RATIO) return null;
  return isZeroRange(bytes, bytes.length - GZIP_TRAILER_BYTES, bytes.length) ? null : declared;
}

/**
 * Whether the gzip stream can only be one member: every member starts with the bytes 1F 8B 08,
 * and none follows the first header. Then the trailer's size is what the whole stream inflates
 * to (modulo 2^32, beyond the cap anyway), and output past it shows a bomb or damage at once.
 */
function isOneGzipMember(bytes: Uint8Array): boolean {
  const start = gzipBodyStart(bytes);
  if (start < 0) return false;
  for (let at = bytes.indexOf(GZIP_MEMBER_START[0], start); at >= 0; at = bytes.indexOf(GZIP_MEMBER_START[0], at + 1)) {
    if (startsWithBytes(bytes, GZIP_MEMBER_START, at)) return false;
  }
  return true;
}

/**
 * The stream a piece at a time, each piece's output counted against the cap as it comes, and
 * against `declared` where that is all the stream can hold.
 */
function decompressStreamed(bytes: Uint8Array, limits: ArchiveLimits, zlib: boolean, declared: number | null): Uint8Array {
  const budget = new ByteBudget(limits);
  const chunks: Uint8Array[] = [];
  const members = zlib ? null : new GzipMemberCheck(bytes);
  const collect = (chunk: Uint8Array) => {
    budget.take(chunk.length);
    if (declared !== null && budget.total > declared) throw new ArchiveLimitError("bytes", holdsMoreThanDeclaredMessage(declared));
    members?.add(chunk);
    chunks.push(chunk);
  };
  const stream = zlib ? new Unzlib(collect) : new Gunzip(collect);
  if (members && stream instanceof Gunzip) stream.onmember = (offset) => members.memberStartsAt(offset);
  try {
    for (let at = 0; at < bytes.length; at += PUSH_CHUNK) {
      stream.push(bytes.subarray(at, at + PUSH_CHUNK), at + PUSH_CHUNK >= bytes.length);
    }
  } catch (error) {
    const code = codecErrorCode(error);
    if (code === STREAM_ENDS_INSIDE_A_BLOCK) throw new Error(gzipCutShortMessage(bytes.length), { cause: error });
    // Past a whole member, bytes that start no member: what follows the gzip data.
    if (!(members && code === NO_GZIP_HEADER && members.startedOne)) throw error;
  }
  members?.finish();
  return concatBytes(chunks);
}

/**
 * The trailer check of each gzip member, which the codec leaves out: the CRC-32 and the length
 * (modulo 2^32) of what the member inflated to must be those its trailer, the eight bytes
 * before the next member (or the stream's end), records. Where the last member's trailer is
 * not at the end, it is found by the eight bytes it must hold: the bytes after it are none of
 * the gzip data, and zeros (padding, which gzip ignores) are all they may be.
 */
class GzipMemberCheck {
  private crc = 0;
  private length = 0;
  private memberStart = 0;
  constructor(private readonly bytes: Uint8Array) {}

  /** Whether a member's data has begun to come. */
  get startedOne(): boolean {
    return this.length > 0 || this.memberStart > 0;
  }

  add(chunk: Uint8Array): void {
    this.crc = crc32(chunk, 0, chunk.length, this.crc);
    this.length += chunk.length;
  }

  /** The member before `offset` is complete: its trailer ends there. */
  memberStartsAt(offset: number): void {
    const trailer = offset - GZIP_TRAILER_BYTES;
    if (trailer < 0 || readUint32LE(this.bytes, trailer) !== this.crc) throw new Error(damagedGzipMessage("CRC"));
    if (readUint32LE(this.bytes, trailer + 4) !== this.length % 2 ** 32) throw new Error(damagedGzipMessage("length"));
    this.crc = 0;
    this.length = 0;
    this.memberStart = offset;
  }

  /** The last member is complete: its trailer ends the stream, or only zeros follow it. */
  finish(): void {
    const { bytes } = this;
    const found = this.isTrailerAt(bytes.length - GZIP_TRAILER_BYTES) ? -1 : this.findTrailer();
    if (found < 0) {
      // At the end, or nowhere: the check at the end names what is wrong, if anything.
      this.memberStartsAt(bytes.length);
      return;
    }
    const after = found + GZIP_TRAILER_BYTES;
    if (!isZeroRange(bytes, after, bytes.length)) throw new Error(bytesAfterGzipMessage(bytes.length - after));
  }

  private isTrailerAt(at: number): boolean {
    return at >= this.memberStart && readUint32LE(this.bytes, at) === this.crc && readUint32LE(this.bytes, at + 4) === this.length % 2 ** 32;
  }

  /** Where the last member's trailer stands, looked for from the member's start; -1 when nowhere. */
  private findTrailer(): number {
    const first = this.crc & 0xff;
    const last = this.bytes.length - GZIP_TRAILER_BYTES;
    for (let at = this.bytes.indexOf(first, this.memberStart); at >= 0 && at <= last; at = this.bytes.indexOf(first, at + 1)) {
      if (this.isTrailerAt(at)) return at;
    }
    return -1;
  }
}

/** The files of a chosen archive, in the archive's order. Fails with a message. */
export async function readArchive(file: ArchiveSource, options: ReadArchiveOptions = {}): Promise<ArchiveEntry[]> {
  return (await readArchiveContents(file, options)).entries;
}

/** `readArchive` with what the diagnostics say of the entries: paths written more than once, and links. */
export async function readArchiveContents(file: ArchiveSource, options: ReadArchiveOptions = {}): Promise<ArchiveContents> {
  options.onStage?.("read-bytes", "Reading file bytes...", 5);
  return readArchiveBytes(file.name, new Uint8Array(await file.arrayBuffer()), options);
}

type Container = "zip" | "gzip" | "tar";

// A zip starts with its first local header, or, holding nothing, with its end record.
const ZIP_SIGNATURES = [
  [0x50, 0x4b, 0x03, 0x04],
  [0x50, 0x4b, 0x05, 0x06],
];

/**
 * The container the bytes are, whatever the file is named: a zip, a gzip (or zlib) stream, a
 * plain tar; null when they start as none of them (a zip may carry bytes before its first
 * entry, and a damaged file names its fault best in the reader its name asks for).
 */
function containerOf(bytes: Uint8Array): Container | null {
  if (ZIP_SIGNATURES.some((signature) => startsWithBytes(bytes, signature))) return "zip";
  if (isGzipHeader(bytes)) return "gzip";
  if (isTarHeader(bytes)) return "tar";
  if (isZlibHeader(bytes)) return "gzip";
  return null;
}

/**
 * `readArchiveContents` of bytes already in memory, from the "bytes-loaded" stage on. The name
 * says whether the file is an archive at all; its bytes say which container it is.
 */
export function readArchiveBytes(fileName: string, bytes: Uint8Array, options: ReadArchiveOptions = {}): ArchiveContents {
  const { onStage } = options;
  const limits = resolveArchiveLimits(options.limits);
  onStage?.("bytes-loaded", `File bytes loaded (${bytes.length.toLocaleString()} bytes).`, 10);
  const kind = archiveKindOf(fileName);
  if (kind === null) throw new Error(`Unsupported archive format: ${fileName}`);
  const container = containerOf(bytes) ?? (kind === "zip" ? "zip" : "gzip");
  if (container === "zip") {
    onStage?.("zip-start", "Inflating ZIP entries...", 15);
    const contents = normalised(readZipEntries(bytes, limits), limits);
    onStage?.("zip-done", `ZIP entries loaded (${contents.entries.length.toLocaleString()}).`, 55);
    return contents;
  }
  let tar = bytes;
  if (container === "gzip") {
    onStage?.("tgz-start", "Inflating TGZ archive...", 12);
    onStage?.("gzip-start", "Starting gzip decompression...", 15);
    tar = decompressCounted(bytes, limits);
    onStage?.("gzip-done", `Gzip decompression finished (${tar.length.toLocaleString()} bytes).`, 35);
  } else {
    onStage?.("tgz-start", "Reading TAR archive (not gzip-compressed)...", 12);
    if (tar.length > limits.maxTotalBytes) throw new ArchiveLimitError("bytes", tooLargeMessage(limits));
  }
  const contents = normalised(scanTar(tar, { onStage, limits }), limits);
  onStage?.("tgz-done", `TGZ entries loaded (${contents.entries.length.toLocaleString()}).`, 56);
  return contents;
}

/** The entries normalised (`normaliseEntries`), the links' names cleaned as theirs are for the diagnostics. */
function normalised(raw: RawArchive, limits: ArchiveLimits): ArchiveContents {
  const links = raw.links.map((link) => ({ ...link, path: cleanArchivePath(link.path) ?? link.path }));
  return { ...normaliseEntries(raw.entries, limits), links };
}

function parentFolders(path: string): string[] {
  const parts = path.split("/");
  const folders: string[] = [];
  for (let i = 1; i < parts.length; i += 1) folders.push(parts.slice(0, i).join("/") + "/");
  return folders;
}

function writeZip(entries: readonly ArchiveEntry[], now: number): Uint8Array {
  const chunks: Uint8Array[] = [];
  let failure: Error | null = null;
  const zip = new Zip((error, chunk) => {
    if (error) failure = error;
    else chunks.push(chunk);
  });
  const folders = new Set<string>();
  const add = (path: string, data: Uint8Array) => {
    const file = new ZipPassThrough(path);
    file.mtime = now;
    zip.add(file);
    file.push(data, true);
  };
  for (const entry of entries) {
    for (const folder of parentFolders(entry.path)) {
      if (folders.has(folder)) continue;
      folders.add(folder);
      add(folder, new Uint8Array(0));
    }
    add(entry.path, entry.data);
  }
  zip.end();
  if (failure) throw failure;
  return concatBytes(chunks);
}

/**
 * A ZIP of stored entries for a ".zip" name; a gzip-compressed ustar tar for any other. Every
 * name must be one an archive of ours may hold (`requireWritableEntryPaths`), else nothing is written.
 */
export function writeArchive(entries: readonly ArchiveEntry[], targetName: string, now: Date = new Date()): Uint8Array {
  requireWritableEntryPaths(entries.map((entry) => entry.path));
  if (archiveKindOf(targetName) === "zip") return writeZip(entries, now.getTime());
  const tar = writeTar(entries, Math.floor(now.getTime() / 1000));
  return gzipSync(tar, { mtime: 0 });
}
