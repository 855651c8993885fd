// A ZIP of parts made in different ways: bytes stored as they are (already compressed),
// bytes to deflate here, and a file deflated elsewhere (the layer map's cell table).

import { Zip, ZipDeflate, ZipPassThrough, type ZipInputFile } from "fflate";
import { concatBytes } from "../core/bytes";
import { requireWritableEntryPaths } from "../archive/archiveEntry";
import type { DeflatedFile } from "./cellTableDeflate";

export type ZipPart =
  | { name: string; stored: Uint8Array }
  | { name: string; deflate: Uint8Array }
  | { name: string; deflated: DeflatedFile };

/** The ZIP of `parts`, in order; entry times are `now`. */
export function zipParts(parts: readonly ZipPart[], now: Date = new Date()): Uint8Array {
  const chunks: Uint8Array[] = [];
  let failure: Error | null = null;
  const zip = new Zip((error, chunk) => {
    if (error) failure = error;
    else chunks.push(chunk);
  });
  requireWritableEntryPaths(parts.map((part) => part.name));
  for (const part of parts) {
    if ("stored" in part) {
      const file = new ZipPassThrough(part.name);
      file.mtime = now;
      zip.add(file);
      file.push(part.stored, true);
    } else if ("deflate" in part) {
      const file = new ZipDeflate(part.name);
      file.mtime = now;
      zip.add(file);
      file.push(part.deflate, true);
    } else {
      // DEFLATE data made elsewhere: the entry's sizes and CRC are the file's own.
      const file: ZipInputFile = { filename: part.name, size: part.deflated.size, crc: part.deflated.crc, compression: 8, mtime: now };
      zip.add(file);
      file.ondata?.(null, part.deflated.data as Uint8Array<ArrayBuffer>, true);
    }
  }
  zip.end();
  if (failure) throw failure;
  return concatBytes(chunks);
}
