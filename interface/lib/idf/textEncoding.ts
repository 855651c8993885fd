import type { ImportIssue } from "../import/issues";
// The text of an IDF file from its bytes. Older Windows tools write their files in
// Windows-1252 (µ, °, Ø in descriptions): bytes that are not valid UTF-8 are read in that
// code page instead of being refused, and the import says so in its diagnostics.


export type IdfTextEncoding = "utf-8" | "windows-1252";

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; its five unassigned bytes keep
// their Latin-1 control characters, as web browsers read them.
const WINDOWS_1252_HIGH = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];

function decodeWindows1252(bytes: Uint8Array): string {
  let text = "";
  const chunk: number[] = [];
  for (const byte of bytes) {
    chunk.push(byte >= 0x80 && byte <= 0x9f ? WINDOWS_1252_HIGH[byte - 0x80] : byte);
    if (chunk.length === 8192) {
      text += String.fromCharCode(...chunk);
      chunk.length = 0;
    }
  }
  return text + String.fromCharCode(...chunk);
}

const UTF8_BYTE_ORDER_MARK = [0xef, 0xbb, 0xbf];

/**
 * The text of a file's bytes: UTF-8 when they are valid UTF-8, else Windows-1252. A leading
 * UTF-8 byte-order mark is dropped either way, so the header record is found behind it.
 */
export function decodeIdfText(bytes: Uint8Array): { text: string; encoding: IdfTextEncoding } {
  try {
    return { text: new TextDecoder("utf-8", { fatal: true }).decode(bytes), encoding: "utf-8" };
  } catch {
    const marked = UTF8_BYTE_ORDER_MARK.every((byte, index) => bytes[index] === byte);
    return { text: decodeWindows1252(marked ? bytes.subarray(UTF8_BYTE_ORDER_MARK.length) : bytes), encoding: "windows-1252" };
  }
}

/**
 * The byte order of a file written in UTF-16, which no IDF tool writes and neither reading
 * above would read (every other byte a NUL): by its byte-order mark (FF FE, FE FF), or
 * without one by its first two characters, each a byte and a NUL (a file begins with
 * ".HEADER" or a comment, never with a NUL). Null for any other file.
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

/** The diagnostics line of a file read as Windows-1252; none for UTF-8. */
export function textEncodingIssue(encoding: IdfTextEncoding | undefined): ImportIssue | null {
  if (encoding !== "windows-1252") return null;
  return {
    level: "warning",
    code: "TEXT_ENCODING_WINDOWS_1252",
    message: "File is not valid UTF-8; read as Windows-1252",
  };
}
