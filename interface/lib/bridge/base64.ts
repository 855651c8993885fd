// Standard base64 to bytes, for the file bytes the host sends as text.

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const INVALID = 0x100;
/** Sextet of each UTF-16 code unit below 256; INVALID for every other character. */
const VALUES = (() => {
  const table = new Uint16Array(256).fill(INVALID);
  for (let index = 0; index < ALPHABET.length; index += 1) table[ALPHABET.charCodeAt(index)] = index;
  return table;
})();

/** The bytes of a padded standard base64 text; fails on any other text. */
export function decodeBase64(text: string): Uint8Array {
  const length = text.length;
  if (length % 4 !== 0) throw new Error("Invalid base64 length");
  const padding = text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0;
  const out = new Uint8Array((length / 4) * 3 - padding);
  const whole = length - (padding > 0 ? 4 : 0);
  // Bad characters are collected in one flag and checked once, keeping the loop branch-free.
  let invalid = 0;
  let at = 0;
  for (let index = 0; index < whole; index += 4) {
    const a = VALUES[text.charCodeAt(index) & 0xff] | (text.charCodeAt(index) & 0xff00);
    const b = VALUES[text.charCodeAt(index + 1) & 0xff] | (text.charCodeAt(index + 1) & 0xff00);
    const c = VALUES[text.charCodeAt(index + 2) & 0xff] | (text.charCodeAt(index + 2) & 0xff00);
    const d = VALUES[text.charCodeAt(index + 3) & 0xff] | (text.charCodeAt(index + 3) & 0xff00);
    invalid |= a | b | c | d;
    out[at] = (a << 2) | (b >> 4);
    out[at + 1] = (b << 4) | (c >> 2);
    out[at + 2] = (c << 6) | d;
    at += 3;
  }
  if (padding > 0) {
    const tail = [0, 1, 2].map((offset) => text.charCodeAt(whole + offset));
    const [a, b, c] = tail.map((code) => (code < 256 ? VALUES[code] : INVALID));
    invalid |= a | b | (padding === 1 ? c : 0);
    out[at] = (a << 2) | (b >> 4);
    if (padding === 1) out[at + 1] = (b << 4) | (c >> 2);
  }
  if (invalid & ~0x3f) throw new Error("Invalid base64 character");
  return out;
}

/** Bytes per piece handed to the text conversion: far below any argument-count limit. */
const ENCODE_PIECE = 0x8000;

/** Padded standard base64 of the bytes, for file contents the page sends to the host. */
export function encodeBase64(bytes: Uint8Array): string {
  const pieces: string[] = [];
  for (let start = 0; start < bytes.length; start += ENCODE_PIECE) {
    pieces.push(String.fromCharCode(...bytes.subarray(start, start + ENCODE_PIECE)));
  }
  return btoa(pieces.join(""));
}
