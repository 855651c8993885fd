import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { encodeRgbaPng } from "./png";
import { decodePng } from "../../testSupport/export/testPng";

const scratch = mkdtempSync(join(tmpdir(), "ov-png-"));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

const TWO_BY_TWO = Uint8Array.from([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255]);

describe("encodeRgbaPng", () => {
  it("writes signature, IHDR, one IDAT and IEND whose pixels read back unchanged", () => {
    const png = encodeRgbaPng(2, 2, TWO_BY_TWO);
    const decoded = decodePng(png);
    expect(decoded).toMatchObject({ width: 2, height: 2, chunkTypes: ["IHDR", "IDAT", "IEND"] });
    expect([...decoded.pixels]).toEqual([...TWO_BY_TWO]);
    expect([...png.subarray(png.length - 4)]).toEqual([0xae, 0x42, 0x60, 0x82]);
  });

  it("is accepted by pngcheck", () => {
    const file = join(scratch, "mask.png");
    writeFileSync(file, encodeRgbaPng(3, 1, new Uint8Array(12).fill(200)));
    expect(execFileSync("pngcheck", [file], { encoding: "utf8" })).toMatch(/^OK: .*\(3x1, 32-bit RGB\+alpha/);
  });

  it("refuses pixel data shorter than the image", () => {
    expect(() => encodeRgbaPng(2, 2, new Uint8Array(15))).toThrow("PNG data too short");
  });
});
