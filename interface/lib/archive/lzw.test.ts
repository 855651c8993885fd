import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { ArchiveLimitError, ByteBudget, DEFAULT_ARCHIVE_LIMITS, tooLargeMessage } from "./archiveLimits";
import { decompressLzw } from "./lzw";

const fixture = (name: string) => new Uint8Array(readFileSync(fixturePath(`compress/${name}`)));
const decoded = (bytes: Uint8Array, maxTotalBytes = DEFAULT_ARCHIVE_LIMITS.maxTotalBytes) => decompressLzw(bytes, new ByteBudget({ maxTotalBytes, maxEntries: 1 }));
const sha256 = (bytes: Uint8Array) => createHash("sha256").update(bytes).digest("hex");
/** What gzip, which reads the format too, makes of the stream. */
const gunzipped = (bytes: Uint8Array) => new Uint8Array(execFileSync("gzip", ["-dc"], { input: bytes, maxBuffer: 64 * 1024 * 1024 }));

const BLOCK_MODE_16 = 0x90;
const NO_BLOCK_MODE_16 = 0x10;

/**
 * A stream of 9-bit codes under the header byte `flags`: a CLEAR in block mode ends its group of
 * eight codes, as `compress` writes it. Only for sequences short enough never to widen the codes.
 */
function packed(flags: number, codes: readonly number[]): Uint8Array {
  const bits: number[] = [];
  for (const code of codes) {
    for (let bit = 0; bit < 9; bit += 1) bits.push((code >> bit) & 1);
    if (code === 256 && flags & 0x80) while (bits.length % 72 !== 0) bits.push(0);
  }
  const bytes = [0x1f, 0x9d, flags];
  for (let at = 0; at < bits.length; at += 8) bytes.push(bits.slice(at, at + 8).reduce((byte, bit, index) => byte | (bit << index), 0));
  return new Uint8Array(bytes);
}

const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

describe("decompressLzw", () => {
  // Written by ncompress 4.2.4.6: `compress` of a short features text with runs of one and of two
  // letters, of an empty file, `compress -b 12` of 200 kB of text that changes its character
  // every 40 kB (codes of 9 to 12 bits, six CLEARs), and of 4 MiB of zeros (strings thousands of bytes long).
  it.each([
    ["short.txt.Z", 280, "c18a341724b0af9e5871df4f846f7a109894bba2638e6fe69f6df8fb00d961c5"],
    ["empty.Z", 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"],
    ["widths_and_clears.txt.Z", 200_035, "6707d6cf9acc039e06ae69c6f39aa7ff1143654408c585a14459f44f5a75e3d5"],
    ["zeros_4M.Z", 4 * 1024 * 1024, "bb9f8df61474d25e71fa00722318cd387396ca1736605e1248821cc0de3d3af8"],
  ])("reads %s as gzip does, to the original's bytes", (name, length, digest) => {
    const bytes = fixture(name);
    const out = decoded(bytes);
    expect(out.length).toBe(length);
    expect(sha256(out)).toBe(digest);
    expect(Buffer.from(out).equals(Buffer.from(gunzipped(bytes)))).toBe(true);
  });

  it("reads the short fixture back to its plain original", () => {
    expect(text(decoded(fixture("short.txt.Z")))).toBe(readFileSync(fixturePath("compress/short.txt"), "utf8"));
  });

  it.each([
    // a, b, 256 = ab, 258 is the code the string itself defines: ab + a.
    ["without block mode 256 is the first string code", NO_BLOCK_MODE_16, [97, 98, 256, 258], "abababa"],
    ["a code may stand for the string it defines", BLOCK_MODE_16, [97, 98, 258], "abbb"],
    ["after CLEAR the next group starts afresh from the single bytes", BLOCK_MODE_16, [97, 98, 257, 256, 99, 257, 258], "ababcccccc"],
    ["two CLEARs in a row", BLOCK_MODE_16, [97, 256, 256, 98], "ab"],
  ])("%s", (_name, flags, codes, expected) => {
    expect(text(decoded(packed(flags, codes)))).toBe(expected);
  });

  it.each([
    ["no magic bytes (a gzip stream)", new Uint8Array([0x1f, 0x8b, 8, 0]), /does not start with the bytes 1F 9D/],
    ["nothing at all", new Uint8Array(0), /does not start with the bytes 1F 9D/],
    ["a header cut short", new Uint8Array([0x1f, 0x9d]), /2 bytes end inside the 3-byte header/],
    ["codes narrower than 9 bits", new Uint8Array([0x1f, 0x9d, 0x88, 0, 0]), /codes of 8 bits, not 9 to 16/],
    ["codes wider than 16 bits", new Uint8Array([0x1f, 0x9d, 0x91, 0, 0]), /codes of 17 bits, not 9 to 16/],
    ["a string code first", packed(BLOCK_MODE_16, [300]), /code 300 at bit 24 comes before any string/],
    ["a string code first after CLEAR", packed(BLOCK_MODE_16, [97, 256, 257]), /code 257 at bit 96 comes before any string/],
    ["a code past the table", packed(BLOCK_MODE_16, [97, 98, 259]), /code 259 at bit 42 is past the 258 entries of the table/],
    ["a code past the table without block mode", packed(NO_BLOCK_MODE_16, [97, 257]), /code 257 at bit 33 is past the 256 entries/],
  ])("refuses %s with the reason", (_name, bytes, message) => {
    expect(() => decoded(bytes)).toThrow(message);
  });

  it("fails on a stream cut inside a code, and gives the whole strings before any other cut", () => {
    // The format marks no end: a cut where a code ends reads as a shorter stream.
    const bytes = fixture("widths_and_clears.txt.Z");
    const whole = decoded(bytes);
    const outcomes = [4, 5, 6, 100, 1001, 1002, 1003, 60_000, 60_001, 60_002, bytes.length - 3, bytes.length - 2, bytes.length - 1].map((length) => {
      try {
        const out = decoded(bytes.subarray(0, length));
        expect(Buffer.from(whole.subarray(0, out.length)).equals(Buffer.from(out)), `${length} bytes`).toBe(true);
        return "prefix";
      } catch (error) {
        expect((error as Error).message, `${length} bytes`).toMatch(/ends inside a code of (9|10|11|12) bits \(the data is cut short\)/);
        return "cut";
      }
    });
    expect(outcomes).toContain("cut");
    expect(outcomes).toContain("prefix");
  });

  it("refuses a stream that expands past the cap with the archive's message, as soon as it passes it", () => {
    const cap = 1024 * 1024;
    const budget = new ByteBudget({ maxTotalBytes: cap, maxEntries: 1 });
    const bomb = fixture("zeros_4M.Z");
    expect(() => decompressLzw(bomb, budget)).toThrow(new ArchiveLimitError("bytes", tooLargeMessage({ maxTotalBytes: cap, maxEntries: 1 })));
    // Its strings are about 3 kB long: it stopped at the first one past the cap.
    expect(budget.total - cap).toBeGreaterThan(0);
    expect(budget.total - cap).toBeLessThan(4096);
  });

  it("counts its output on top of what the budget holds already", () => {
    const budget = new ByteBudget({ maxTotalBytes: 300, maxEntries: 1 });
    budget.take(100);
    expect(() => decompressLzw(fixture("short.txt.Z"), budget)).toThrow(/Archive is too large: it expands to more than 300 bytes/);
  });
});
