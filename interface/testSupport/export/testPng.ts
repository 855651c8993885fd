// A strict reader of the PNGs the layer map writes (8-bit RGBA, unfiltered), for the tests.
import { unzipSync, unzlibSync } from "fflate";
import { crc32 } from "../../lib/core/crc32";

export interface DecodedPng {
  width: number;
  height: number;
  chunkTypes: string[];
  /** RGBA bytes, rows from the first. */
  pixels: Uint8Array;
}

export function decodePng(bytes: Uint8Array): DecodedPng {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  if (!signature.every((byte, index) => bytes[index] === byte)) throw new Error("not a PNG signature");
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const chunkTypes: string[] = [];
  let width = 0;
  let height = 0;
  let idat = new Uint8Array(0);
  for (let offset = 8; offset < bytes.length; ) {
    const length = view.getUint32(offset);
    const type = String.fromCharCode(...bytes.subarray(offset + 4, offset + 8));
    const data = bytes.subarray(offset + 8, offset + 8 + length);
    if (view.getUint32(offset + 8 + length) !== crc32(bytes, offset + 4, offset + 8 + length)) throw new Error(`bad CRC in ${type}`);
    chunkTypes.push(type);
    if (type === "IHDR") {
      width = view.getUint32(offset + 8);
      height = view.getUint32(offset + 12);
      if (data[8] !== 8 || data[9] !== 6) throw new Error("not 8-bit RGBA");
    }
    if (type === "IDAT") idat = Uint8Array.from([...idat, ...data]);
    offset += 12 + length;
  }
  const raw = unzlibSync(idat);
  const stride = width * 4;
  const pixels = new Uint8Array(stride * height);
  for (let row = 0; row < height; row += 1) {
    if (raw[row * (stride + 1)] !== 0) throw new Error(`row ${row} is filtered`);
    pixels.set(raw.subarray(row * (stride + 1) + 1, (row + 1) * (stride + 1)), row * stride);
  }
  return { width, height, chunkTypes, pixels };
}

/** The entries of a ZIP blob, by name, in the archive's order. */
export async function zipEntries(blob: Blob): Promise<Record<string, Uint8Array>> {
  return unzipSync(new Uint8Array(await blob.arrayBuffer()));
}
