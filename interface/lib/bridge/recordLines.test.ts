import { describe, expect, it, vi } from "vitest";
import { RECORD_SLICE_BYTES, RECORD_SLICE_COUNT, readRecordLines, writeRecordLines } from "./recordLines";

const encode = (text: string) => new TextEncoder().encode(text);

describe("readRecordLines", () => {
  it("reads one record per line, in order, across slices, giving the page a turn between them", async () => {
    const records = Array.from({ length: 20000 }, (_, i) => ({ id: i, partNumber: `PN-${i}`, description: i % 7 === 0 ? "ä \"q\"\n\\" : null }));
    const bytes = encode(records.map((record) => JSON.stringify(record) + "\n").join(""));
    expect(bytes.length).toBeGreaterThan(RECORD_SLICE_BYTES / 2);
    const pause = vi.fn(async () => {});
    const small = await readRecordLines(bytes, records.length, "The list", pause);
    expect(small).toEqual(records);

    const many = Array.from({ length: 4 }, () => records).flat();
    const big = encode(many.map((record) => JSON.stringify(record) + "\n").join(""));
    pause.mockClear();
    await expect(readRecordLines(big, many.length, "The list", pause)).resolves.toEqual(many);
    expect(pause.mock.calls.length).toBe(Math.ceil(big.length / RECORD_SLICE_BYTES) - 1);
  });

  it.each([
    ["no bytes", "", 0, null],
    ["a last line without its line feed", '{"a":1}\n{"a":2}', 2, null],
    ["empty lines", '\n{"a":1}\n\n', 1, null],
    ["fewer records than announced", '{"a":1}\n', 2, "The list arrived incomplete (1 of 2 records)."],
    ["a line that is not JSON", '{"a":1}\n{"a":\n', 2, SyntaxError],
  ] as const)("%s", async (_, text, expected, failure) => {
    const read = readRecordLines(encode(text), expected, "The list", async () => {});
    if (failure === null) await expect(read).resolves.toHaveLength(expected);
    else await expect(read).rejects.toThrow(failure);
  });

  it("refuses bytes that are not UTF-8", async () => {
    await expect(readRecordLines(new Uint8Array([0x22, 0xff, 0x22, 10]), 1, "The list", async () => {})).rejects.toThrow(TypeError);
  });
});

describe("writeRecordLines", () => {
  it("writes one JSON line per record, giving the page its turn between slices, and reads back whole", async () => {
    const records = Array.from({ length: 2 * RECORD_SLICE_COUNT + 3 }, (_, i) => ({ partNumber: `P${i}`, description: i === 7 ? "two\nlines" : null }));
    const pause = vi.fn(() => Promise.resolve());
    const text = await writeRecordLines(records, pause);
    expect(pause).toHaveBeenCalledTimes(2);
    expect(text.split("\n")).toHaveLength(records.length + 1);
    expect(await readRecordLines(new TextEncoder().encode(text), records.length, "rows", () => Promise.resolve())).toEqual(records);
    expect(await writeRecordLines([])).toBe("");
  });
});
