// Zip entries damaged by hand in the tests: where an entry's headers and data stand, found
// through the zip's own central directory, and the fields both headers record (CRC-32,
// compressed and uncompressed size) set in one of them or both.

const EOCD_SIGNATURE = 0x06054b50;
const CENTRAL_SIGNATURE = 0x02014b50;

export interface ZipEntryPlace {
  /** Offset of the entry's local header. */
  local: number;
  /** Offset of its record in the central directory. */
  central: number;
  /** Offset of its (compressed) data, and its length. */
  dataStart: number;
  compressedSize: number;
}

const viewOf = (zip: Uint8Array) => new DataView(zip.buffer, zip.byteOffset, zip.byteLength);

/** Where entry `name` stands in `zip`; throws when the zip holds no such entry. */
export function zipEntryPlace(zip: Uint8Array, name: string): ZipEntryPlace {
  const view = viewOf(zip);
  let eocd = zip.length - 22;
  while (eocd >= 0 && view.getUint32(eocd, true) !== EOCD_SIGNATURE) eocd -= 1;
  const count = view.getUint16(eocd + 10, true);
  let at = view.getUint32(eocd + 16, true);
  for (let index = 0; index < count; index += 1) {
    if (view.getUint32(at, true) !== CENTRAL_SIGNATURE) throw new Error("not a central directory record");
    const nameLength = view.getUint16(at + 28, true);
    const entryName = new TextDecoder().decode(zip.subarray(at + 46, at + 46 + nameLength));
    if (entryName === name) {
      const local = view.getUint32(at + 42, true);
      const dataStart = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      return { local, central: at, dataStart, compressedSize: view.getUint32(at + 20, true) };
    }
    at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  throw new Error(`the zip holds no entry ${name}`);
}

const FIELD_AT = {
  crc: { local: 14, central: 16 },
  compressedSize: { local: 18, central: 20 },
  size: { local: 22, central: 24 },
} as const;

/** Sets a field of entry `name` in its local header, its central record or both, in place; answers `zip`. */
export function setZipEntryField(zip: Uint8Array, name: string, field: keyof typeof FIELD_AT, value: number, where: "local" | "central" | "both" = "both"): Uint8Array {
  const place = zipEntryPlace(zip, name);
  const view = viewOf(zip);
  if (where !== "central") view.setUint32(place.local + FIELD_AT[field].local, value, true);
  if (where !== "local") view.setUint32(place.central + FIELD_AT[field].central, value, true);
  return zip;
}

/** The field as entry `name`'s central record holds it. */
export function zipEntryField(zip: Uint8Array, name: string, field: keyof typeof FIELD_AT): number {
  return viewOf(zip).getUint32(zipEntryPlace(zip, name).central + FIELD_AT[field].central, true);
}
