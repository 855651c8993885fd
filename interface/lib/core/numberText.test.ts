import { describe, expect, it } from "vitest";
import { parseOptionalNumber } from "../propertyEditor/fields";
import { numberText, readNumberText, readOptionalNumberText, readTypedNumber, shownNumberText, typedNumberProblem, typedNumberValue } from "./numberText";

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

describe("readTypedNumber", () => {
  it.each<[string | number | null | undefined, ReturnType<typeof readTypedNumber>]>([
    [" 1.6 ", { kind: "number", value: 1.6 }],
    ["0x10", { kind: "number", value: 16 }],
    [2, { kind: "number", value: 2 }],
    ["", { kind: "empty" }],
    ["  ", { kind: "empty" }],
    [null, { kind: "empty" }],
    ["1,6", { kind: "refused", reason: '"1,6" is not a number: write decimals with a point (1.6).' }],
    ["1.6abc", { kind: "refused", reason: '"1.6abc" is not a number.' }],
    ["r0.05", { kind: "refused", reason: '"r0.05" is not a number.' }],
    ["Infinity", { kind: "refused", reason: '"Infinity" is not a number.' }],
    [Number.NaN, { kind: "refused", reason: "The value is not a finite number." }],
  ])("%j reads %j", (text, expected) => {
    expect(readTypedNumber(text)).toEqual(expected);
  });

  it("gives the number, or NaN and the reason, by the same reading", () => {
    expect(typedNumberValue("0x10")).toBe(16);
    expect(typedNumberValue("1,6")).toBeNaN();
    expect(typedNumberValue("")).toBeNaN();
    expect(typedNumberProblem("1,6")).toMatch(/point/);
    expect(typedNumberProblem("")).toBeNull();
    expect(typedNumberProblem("2")).toBeNull();
  });
});

describe("shownNumberText", () => {
  it.each<[unknown, string]>([
    [2.2859999999999996, "2.286"],
    [1.6, "1.6"],
    [0.1 + 0.2, "0.3"],
    [-1e-9, "0"],
    [1234.5, "1234.5"],
    [Number.NaN, ""],
    ["2", ""],
  ])("%j shows as %j", (value, shown) => {
    expect(shownNumberText(value)).toBe(shown);
  });
});
