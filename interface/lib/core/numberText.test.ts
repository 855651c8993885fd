import { describe, expect, it } from "vitest";
import { parseOptionalNumber } from "../propertyEditor/fields";
import { numberText, readNumberText, readOptionalNumberText } from "./numberText";

describe("readOptionalNumberText", () => {
  it.each<[string | number | null | undefined, number | undefined]>([
    [undefined, undefined],
    [null, undefined],
    ["", undefined],
    // A field cleared to blanks is cleared, not 0.
    ["   ", undefined],
    ["\t\n", undefined],
    [" 3 ", 3],
    ["-1.5e2", -150],
    [".5", 0.5],
    ["+2.", 2],
    ["0x1F", 31],
    ["0o17", 15],
    ["0b101", 5],
    ["0", 0],
    ["1.6mm", undefined],
    ["1,5", undefined],
    ["abc", undefined],
    ["Infinity", undefined],
    [Number.NaN, undefined],
    [Number.POSITIVE_INFINITY, undefined],
    [2.25, 2.25],
    [0, 0],
  ])("%j reads %j", (value, expected) => {
    expect(readOptionalNumberText(value)).toBe(expected);
    // The property editor reads its fields by the same rule.
    expect(parseOptionalNumber(value)).toBe(expected);
  });
});

describe("readNumberText", () => {
  it.each([
    [" 7 ", 7],
    ["   ", 0],
    ["1e3", 1000],
  ])("%j reads %j", (text, expected) => {
    expect(readNumberText(text)).toBe(expected);
  });

  it("reads texts that are no number as NaN", () => {
    expect(readNumberText("7 mm")).toBeNaN();
  });
});

describe("numberText", () => {
  it.each<[unknown, string]>([
    [0.1 + 0.2, "0.30000000000000004"],
    [25, "25"],
    [1e-7, "1e-7"],
    [-0.5, "-0.5"],
    [Number.NaN, ""],
    [undefined, ""],
    [null, ""],
    ["3", ""],
  ])("%j as text is %j", (value, expected) => {
    expect(numberText(value)).toBe(expected);
    if (expected !== "") expect(Number(expected)).toBe(value);
  });
});
