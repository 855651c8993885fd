// The text of a file from its bytes, one rule for every reader of outside files (the IDF
// files, every file of an ODB++ archive, the names in a tar or zip). Older Windows tools
// write their files in Windows-1252 (µ, °, Ø in descriptions and part numbers): bytes that
// are not valid UTF-8 are read in that code page instead of being refused or turned into
// U+FFFD, and the readers say so in their diagnostics.

import { startsWithBytes } from "./bytes";

export type TextEncoding = "utf-8" | "windows-1252";

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; its five unassigned bytes keep
// their Latin-1 control characters, as web browsers read them. Written out here because a
// decoder's "latin1" is Windows-1252 in the browser but ISO-8859-1 in Node.
const WINDOWS_1252_HIGH = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];

const CHUNK = 8192;

function decodeWindows1252(bytes: Uint8Array): string {
  let text = "";
  const chunk = new Uint16Array(Math.min(CHUNK, bytes.length));
  for (let start = 0; start < bytes.length; start += CHUNK) {
    const end = Math.min(start + CHUNK, bytes.length);
    for (let at = start; at < end; at += 1) {
      const byte = bytes[at];
      chunk[at - start] = byte >= 0x80 && byte <= 0x9f ? WINDOWS_1252_HIGH[byte - 0x80] : byte;
    }
    text += String.fromCharCode.apply(null, chunk.subarray(0, end - start) as unknown as number[]);
  }
  return text;
}

const UTF8_BYTE_ORDER_MARK = [0xef, 0xbb, 0xbf];
// The decoder drops a leading byte-order mark by itself.
const UTF8_STRICT = new TextDecoder("utf-8", { fatal: true });

/**
 * The text of a file's bytes: UTF-8 when they are valid UTF-8, else Windows-1252. A leading
 * UTF-8 byte-order mark is dropped either way, so the first record is found behind it.
 */
export function decodeText(bytes: Uint8Array): { text: string; encoding: TextEncoding } {
  try {
    return { text: UTF8_STRICT.decode(bytes), encoding: "utf-8" };
  } catch {
    const marked = startsWithBytes(bytes, UTF8_BYTE_ORDER_MARK);
    return { text: decodeWindows1252(marked ? bytes.subarray(UTF8_BYTE_ORDER_MARK.length) : bytes), encoding: "windows-1252" };
  }
}

/**
 * The byte order of a file written in UTF-16, which `decodeText` does not read (every other
 * byte would be a NUL): by its byte-order mark (FF FE, FE FF), or without one by its first
 * two characters, each a byte and a NUL (a file of records, such as an IDF file, begins with
 * a record or a comment, never with a NUL). Null for any other file.
 */
export function utf16ByteOrder(bytes: Uint8Array): "little-endian" | "big-endian" | null {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return "little-endian";
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return "big-endian";
  if (bytes.length < 4) return null;
  const [a, b, c, d] = bytes;
  if (a !== 0 && b === 0 && c !== 0 && d === 0) return "little-endian";
  if (a === 0 && b !== 0 && c === 0 && d !== 0) return "big-endian";
  return null;
}
