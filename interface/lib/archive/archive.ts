// Archive files of ODB++ products: a ZIP or a gzip-compressed tar becomes a flat list of
// entries in memory, and a list of entries becomes an archive of the kind its name asks for.

import { Gunzip, Unzlib, Zip, ZipPassThrough, gzipSync } from "fflate";
import { normaliseEntries, type ArchiveEntry, type StageCallback } from "./archiveEntry";
import { ArchiveLimitError, ByteBudget, declaredTooLargeMessage, resolveArchiveLimits, type ArchiveLimits } from "./archiveLimits";
import { scanTar, writeTar } from "./tar";
import { readZipEntries } from "./zipReader";
import { concatBytes } from "../core/bytes";

export interface ArchiveSource {
  name: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export interface ReadArchiveOptions {
  onStage?: StageCallback;
  limits?: Partial<ArchiveLimits>;
}

export type ArchiveKind = "zip" | "tgz";

const PUSH_CHUNK = 64 * 1024;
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

/** The size a gzip stream's last member declares in its last four bytes (ISIZE, little-endian). */
function declaredGzipSize(bytes: Uint8Array): number {
  const at = bytes.length - 4;
  return bytes[at] + bytes[at + 1] * 0x100 + bytes[at + 2] * 0x10000 + bytes[at + 3] * 0x1000000;
}

/**
 * Gzip (any number of members) or zlib by the stream's own header, held to the cap twice: a gzip
 * stream that declares more is refused before anything is inflated, and whatever is inflated is
 * counted as it comes, so a stream that declares less than it holds stops at the cap.
 */
export function decompressCounted(bytes: Uint8Array, limits: ArchiveLimits): Uint8Array {
  const budget = new ByteBudget(limits);
  const chunks: Uint8Array[] = [];
  const collect = (chunk: Uint8Array) => {
    budget.take(chunk.length);
    chunks.push(chunk);
  };
  // Anything without a zlib header goes to gunzip, whose header check names the fault.
  const zlib = isZlibHeader(bytes) && !(bytes[0] === 0x1f && bytes[1] === 0x8b);
  // The codec takes a stream too short for its header as an empty one; it is a broken one.
  if (!zlib && bytes.length <= GZIP_HEADER_BYTES) throw new Error(`invalid gzip data: ${bytes.length} bytes end inside the ${GZIP_HEADER_BYTES}-byte header`);
  if (!zlib && declaredGzipSize(bytes) > limits.maxTotalBytes) {
    throw new ArchiveLimitError("bytes", declaredTooLargeMessage(declaredGzipSize(bytes), limits));
  }
  const stream = zlib ? new Unzlib(collect) : new Gunzip(collect);
  for (let at = 0; at < bytes.length; at += PUSH_CHUNK) {
    stream.push(bytes.subarray(at, at + PUSH_CHUNK), at + PUSH_CHUNK >= bytes.length);
  }
  const out = new Uint8Array(budget.total);
  let offset = 0;
  for (const chunk of chunks) {
    out.set(chunk, offset);
    offset += chunk.length;
  }
  return out;
}

/** The files of a chosen archive, in the archive's order. Fails with a message. */
export async function readArchive(file: ArchiveSource, options: ReadArchiveOptions = {}): Promise<ArchiveEntry[]> {
  options.onStage?.("read-bytes", "Reading file bytes...", 5);
  return readArchiveBytes(file.name, new Uint8Array(await file.arrayBuffer()), options);
}

/** `readArchive` of bytes already in memory, from the "bytes-loaded" stage on. */
export function readArchiveBytes(fileName: string, bytes: Uint8Array, options: ReadArchiveOptions = {}): ArchiveEntry[] {
  const { onStage } = options;
  const limits = resolveArchiveLimits(options.limits);
  onStage?.("bytes-loaded", `File bytes loaded (${bytes.length.toLocaleString()} bytes).`, 10);
  const kind = archiveKindOf(fileName);
  if (kind === "zip") {
    onStage?.("zip-start", "Inflating ZIP entries...", 15);
    const entries = normaliseEntries(readZipEntries(bytes, limits));
    onStage?.("zip-done", `ZIP entries loaded (${entries.length.toLocaleString()}).`, 55);
    return entries;
  }
  if (kind === "tgz") {
    onStage?.("tgz-start", "Inflating TGZ archive...", 12);
    onStage?.("gzip-start", "Starting gzip decompression...", 15);
    const tar = decompressCounted(bytes, limits);
    onStage?.("gzip-done", `Gzip decompression finished (${tar.length.toLocaleString()} bytes).`, 35);
    const entries = normaliseEntries(scanTar(tar, { onStage, limits }));
    onStage?.("tgz-done", `TGZ entries loaded (${entries.length.toLocaleString()}).`, 56);
    return entries;
  }
  throw new Error(`Unsupported archive format: ${fileName}`);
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

/** A ZIP of stored entries for a ".zip" name; a gzip-compressed ustar tar for any other. */
export function writeArchive(entries: readonly ArchiveEntry[], targetName: string, now: Date = new Date()): Uint8Array {
  if (archiveKindOf(targetName) === "zip") return writeZip(entries, now.getTime());
  const tar = writeTar(entries, Math.floor(now.getTime() / 1000));
  return gzipSync(tar, { mtime: 0 });
}
