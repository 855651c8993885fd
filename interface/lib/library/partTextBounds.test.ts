import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import type { PartRecordInput } from "../bridge/types";
import { characterCount, importRowsProblem, PART_TEXT_BOUNDS, partTextProblem } from "./partTextBounds";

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
