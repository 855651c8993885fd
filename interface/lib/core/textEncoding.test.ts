import { describe, expect, it } from "vitest";
import { decodeText, utf16ByteOrder } from "./textEncoding";

const utf8 = (text: string) => new TextEncoder().encode(text);

describe("decodeText", () => {
  it.each([
    ["plain ASCII", utf8('"TR 10µH" "Ø5" U1'), '"TR 10µH" "Ø5" U1', "utf-8"],
    ["UTF-8 with µ, ° and Ø", utf8("10µH 85°C Ø5"), "10µH 85°C Ø5", "utf-8"],
    ["UTF-8 behind a byte-order mark", Uint8Array.of(0xef, 0xbb, 0xbf, 0x2e, 0x48), ".H", "utf-8"],
    ["Windows-1252 µ, ° and Ø", Uint8Array.of(0x31, 0x30, 0xb5, 0x48, 0x20, 0x38, 0x35, 0xb0, 0x20, 0xd8), "10µH 85° Ø", "windows-1252"],
    ["Windows-1252's own 0x80 to 0x9F", Uint8Array.of(0x80, 0x93, 0x94, 0x99, 0x9f), "€“”™Ÿ", "windows-1252"],
    ["an unassigned Windows-1252 byte", Uint8Array.of(0x41, 0x81), "A\u0081", "windows-1252"],
    ["a UTF-8 sequence cut short", Uint8Array.of(0x41, 0xc3), "AÃ", "windows-1252"],
    ["Windows-1252 behind a UTF-8 byte-order mark", Uint8Array.of(0xef, 0xbb, 0xbf, 0x2e, 0x48, 0xb0), ".H°", "windows-1252"],
  ])("reads %s", (_name, bytes, text, encoding) => {
    expect(decodeText(bytes)).toEqual({ text, encoding });
  });

  it("reads a long Windows-1252 file whole", () => {
    const bytes = new Uint8Array(20000).fill(0xb0);
    const { text, encoding } = decodeText(bytes);
    expect(encoding).toBe("windows-1252");
    expect(text).toBe("°".repeat(20000));
  });
});

describe("utf16ByteOrder", () => {
  const utf16 = (text: string, order: "le" | "be") => Uint8Array.from([...text].flatMap((c) => (order === "le" ? [c.charCodeAt(0), 0] : [0, c.charCodeAt(0)])));

  it.each([
    ["UTF-16 behind its little-endian mark", Uint8Array.of(0xff, 0xfe, ...utf16(".HEADER", "le")), "little-endian"],
    ["UTF-16 behind its big-endian mark", Uint8Array.of(0xfe, 0xff, ...utf16(".HEADER", "be")), "big-endian"],
    ["little-endian UTF-16 without a mark", utf16(".HEADER", "le"), "little-endian"],
    ["big-endian UTF-16 without a mark", utf16("# board", "be"), "big-endian"],
    ["UTF-8", utf8(".HEADER\n"), null],
    ["UTF-8 behind its mark", Uint8Array.of(0xef, 0xbb, 0xbf, ...utf8(".HEADER")), null],
    ["Windows-1252", Uint8Array.of(0x31, 0x30, 0xb5, 0x48), null],
    ["a NUL after the first byte alone", Uint8Array.of(0x2e, 0, 0x48, 0x45), null],
    ["an empty file", new Uint8Array(0), null],
    ["one byte", Uint8Array.of(0x2e), null],
  ])("finds %s", (_name, bytes, order) => {
    expect(utf16ByteOrder(bytes)).toBe(order);
  });
});
