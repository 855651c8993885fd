import { describe, expect, it, vi } from "vitest";
import { RECORD_PIECE_BYTES, RECORD_SLICE_COUNT, RECORD_SLICE_MS, readRecordLines, writeRecordLines } from "./recordLines";

const encode = (text: string) => new TextEncoder().encode(text);

describe("readRecordLines", () => {
  it("reads one record per line, in order, across pieces, giving the page a turn once its time is spent", async () => {
    const records = Array.from({ length: 20000 }, (_, i) => ({ id: i, partNumber: `PN-${i}`, description: i % 7 === 0 ? "ä \"q\"\n\\" : null }));
    const bytes = encode(records.map((record) => JSON.stringify(record) + "\n").join(""));
    const pieces = Math.ceil(bytes.length / RECORD_PIECE_BYTES);
    expect(pieces).toBeGreaterThan(8);
    const pause = vi.fn(async () => {});
    // A clock that stands still: the reading never spends its time, the page is never asked.
    await expect(readRecordLines(bytes, records.length, "The list", pause, () => 0)).resolves.toEqual(records);
    expect(pause).not.toHaveBeenCalled();

    // Each piece takes a quarter of the budget: a turn after every fourth piece, none after the last.
    let now = 0;
    const turns = vi.fn(async () => {});
    const slow = readRecordLines(bytes, records.length, "The list", turns, () => (now += RECORD_SLICE_MS / 4));
    await expect(slow).resolves.toEqual(records);
    const turnsTaken = turns.mock.calls.length;
    expect(turnsTaken).toBeGreaterThan(pieces / 5);
    expect(turnsTaken).toBeLessThan(pieces / 3);

    // A slice that overruns its time gives way at once, however few pieces it read.
    const stalls = vi.fn(async () => {});
    let t = 0;
    await readRecordLines(bytes, records.length, "The list", stalls, () => (t += RECORD_SLICE_MS));
    expect(stalls.mock.calls.length).toBe(pieces - 1);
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
