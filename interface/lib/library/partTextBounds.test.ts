import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import type { PartRecordInput } from "../bridge/types";
import { PART_VALUE_RANGES } from "../core/fieldRange";
import { characterCount, importRowsProblem, PART_TEXT_BOUNDS, partRecordProblem, partTextProblem } from "./partTextBounds";

/** A text as the table writes it: a string, n copies of one, or a list of these joined. */
type CaseText = string | { repeat: string; count: number } | CaseText[];

function caseText(text: CaseText): string {
  if (typeof text === "string") return text;
  if (Array.isArray(text)) return text.map(caseText).join("");
  return text.repeat.repeat(text.count);
}

interface BoundCase {
  name: string;
  part: Record<string, CaseText>;
  refusal: CaseText | null;
  importRefusal?: CaseText;
}

// The table the native library tests read too: what the host refuses, the page refuses first.
const table = JSON.parse(readFileSync(fixturePath("cases/part_text_bounds.json"), "utf8")) as {
  bounds: { field: string; label: string; maxCharacters: number }[];
  cases: BoundCase[];
};

function partOf(c: BoundCase): PartRecordInput {
  return Object.fromEntries(Object.entries(c.part).map(([field, text]) => [field, caseText(text)])) as unknown as PartRecordInput;
}

describe("PART_TEXT_BOUNDS", () => {
  it("holds the library's fields, labels and bounds in its order", () => {
    expect(PART_TEXT_BOUNDS).toEqual(table.bounds);
  });
});

describe("partTextProblem", () => {
  it.each(table.cases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    expect(partTextProblem(partOf(c))).toBe(c.refusal === null ? null : caseText(c.refusal));
  });
});

describe("importRowsProblem", () => {
  it.each(table.cases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    const expected = c.importRefusal ?? c.refusal;
    expect(importRowsProblem([{ partNumber: "ROW-BEFORE" }, partOf(c)])).toBe(expected === null ? null : caseText(expected));
  });

  it("skips a row without a part number, as the import skips it, and names the first row refused", () => {
    const long = "d".repeat(5000);
    expect(importRowsProblem([{ partNumber: "  ", description: long }, { partNumber: "A", vendorCode: "v".repeat(300) }, { partNumber: "B", description: long }])).toBe(
      'Part "A": Vendor code is longer than 256 characters (300)',
    );
    expect(importRowsProblem([])).toBeNull();
  });
});

describe("characterCount", () => {
  it.each([
    ["", 0],
    ["abc", 3],
    ["\u{1F600}\u{1F600}", 2],
    ["e\u0301", 2],
    ["\u20ac", 1],
    // A half of a pair on its own is a character of its own.
    ["\uD83D", 1],
    ["\uDE00\uD83D", 2],
  ])("%j holds %i", (text, count) => {
    expect(characterCount(text)).toBe(count);
  });
});

// The table of numbers the native library tests read too. A value JSON cannot carry (NaN,
// the infinities) is written {"notFinite": "NaN"}: only the page can meet one, and refuses it.
const valueTable = JSON.parse(readFileSync(fixturePath("cases/part_value_bounds.json"), "utf8")) as {
  ranges: unknown[];
  cases: { name: string; part: Record<string, string | number | { notFinite: string }>; refusal: string | null; importRefusal?: string }[];
};

function valuePartOf(part: (typeof valueTable.cases)[number]["part"]): PartRecordInput {
  return Object.fromEntries(
    Object.entries(part).map(([field, value]) => [field, typeof value === "object" ? Number(value.notFinite) : value]),
  ) as unknown as PartRecordInput;
}

describe("partRecordProblem", () => {
  it("holds the library's ranges in its order", () => {
    expect(PART_VALUE_RANGES).toEqual(valueTable.ranges);
  });

  it.each(valueTable.cases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    expect(partRecordProblem(valuePartOf(c.part))).toBe(c.refusal);
    expect(importRowsProblem([{ partNumber: "ROW-BEFORE", power: 1 }, valuePartOf(c.part)])).toBe(c.importRefusal ?? c.refusal);
  });

  it("names an over-long text before a number out of range, as the library does", () => {
    const part = { partNumber: "U1", description: "d".repeat(4097), power: 1e308 };
    expect(partRecordProblem(part)).toBe("Description is longer than 4096 characters (4097)");
    expect(importRowsProblem([part])).toBe('Part "U1": Description is longer than 4096 characters (4097)');
  });
});
