import { crc32 as zlibCrc32 } from "node:zlib";
import { describe, expect, it } from "vitest";
import { crc32 } from "./crc32";

describe("crc32", () => {
  it.each([
    ["IEND", 0xae426082],
    ["123456789", 0xcbf43926],
    ["", 0],
  ])("of %j is the standard value", (text, expected) => {
    expect(crc32(new TextEncoder().encode(text))).toBe(expected);
  });

  it("agrees with node's zlib over every length and offset round the eight-byte steps", () => {
    const bytes = Uint8Array.from({ length: 300 }, (_, i) => (i * 151 + 7) & 0xff);
    for (let start = 0; start < 9; start += 1) {
      for (let end = start; end <= 40; end += 1) expect(crc32(bytes, start, end)).toBe(zlibCrc32(bytes.subarray(start, end)));
    }
    expect(crc32(bytes)).toBe(zlibCrc32(bytes));
  });

  it("goes on from the CRC of the bytes before", () => {
    const bytes = Uint8Array.from({ length: 100 }, (_, i) => (i * 37) & 0xff);
    expect(crc32(bytes, 61, 100, crc32(bytes, 0, 61))).toBe(zlibCrc32(bytes));
  });
});
