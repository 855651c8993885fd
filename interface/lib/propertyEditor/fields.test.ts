import { describe, expect, it } from "vitest";
import { formatFixed, numberText, parseOptionalNumber, trimToOptional } from "./fields";

describe("parseOptionalNumber", () => {
  it.each<[string | number | null | undefined, number | undefined]>([
    [undefined, undefined],
    [null, undefined],
    ["", undefined],
    ["   ", 0],
    [" 3 ", 3],
    ["-1.5e2", -150],
    [".5", 0.5],
    ["+2.", 2],
    ["0x1F", 31],
    ["0o17", 15],
    ["0b101", 5],
    ["1.6mm", undefined],
    ["1,5", undefined],
    ["abc", undefined],
    ["Infinity", undefined],
    [Number.NaN, undefined],
    [Number.POSITIVE_INFINITY, undefined],
    [2.25, 2.25],
  ])("%j reads %j", (value, expected) => {
    expect(parseOptionalNumber(value)).toBe(expected);
  });
});

describe("trimToOptional", () => {
  it.each([
    ["  Buck converter ", "Buck converter"],
    ["   ", undefined],
    ["", undefined],
    [undefined, undefined],
  ])("%j gives %j", (value, expected) => {
    expect(trimToOptional(value)).toBe(expected);
  });
});

describe("formatFixed", () => {
  it.each<[unknown, number | undefined, string]>([
    [1.5, undefined, "1.500000"],
    [90, 3, "90.000"],
    [Number.NaN, 3, "-"],
    [undefined, 3, "-"],
  ])("%j with %j decimals is %j", (value, decimals, expected) => {
    expect(formatFixed(value, decimals)).toBe(expected);
  });
});

describe("numberText", () => {
  it.each<[unknown, string]>([
    [0.1 + 0.2, "0.30000000000000004"],
    [25, "25"],
    [1e-7, "1e-7"],
    [undefined, ""],
  ])("%j as text is %j", (value, expected) => {
    expect(numberText(value)).toBe(expected);
    if (expected !== "") expect(Number(expected)).toBe(value);
  });
});
