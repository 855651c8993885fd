import { describe, expect, it } from "vitest";
import { formatIdfNumber, readLeadingInteger, readLeadingNumber, readWholeNumber } from "./numbers";

describe("readLeadingNumber", () => {
  it.each([
    ["1.6mm", 1.6],
    ["  -12.5", -12.5],
    ["+.5", 0.5],
    ["1e3x", 1000],
    ["1e", 1],
    ["62", 62],
  ])("reads %j as %d", (field, expected) => {
    expect(readLeadingNumber(field)).toBe(expected);
  });

  it.each(["abc", "", "   ", "-", ".", "Infinity", undefined])("reads %j as not finite", (field) => {
    expect(Number.isFinite(readLeadingNumber(field))).toBe(false);
  });
});

describe("readWholeNumber", () => {
  it.each([
    ["", 0],
    ["   ", 0],
    [" 2.5 ", 2.5],
    ["0x10", 16],
    ["-1e2", -100],
    [7, 7],
  ])("reads %j as %d", (field, expected) => {
    expect(readWholeNumber(field)).toBe(expected);
  });

  it.each(["1.6mm", "abc", "1,5"])("reads %j as NaN", (field) => {
    expect(readWholeNumber(field)).toBeNaN();
  });
});

describe("readLeadingInteger", () => {
  it.each([
    ["2.7", 2],
    ["0", 0],
    ["-1", -1],
    ["12abc", 12],
  ])("reads %j as %d", (field, expected) => {
    expect(readLeadingInteger(field)).toBe(expected);
  });

  it("reads a field without digits as NaN", () => {
    expect(readLeadingInteger("a1")).toBeNaN();
  });
});

describe("formatIdfNumber", () => {
  it.each<[number | string | null | undefined, string]>([
    [1.6, "1.600000"],
    [-12.5, "-12.500000"],
    [0, "0.000000"],
    [-0, "0.000000"],
    [-0.0000001, "-0.000000"],
    [0.0000015, "0.000002"],
    [-0.0000015, "-0.000002"],
    ["2.5", "2.500000"],
    ["", "0.000000"],
    ["abc", "0.000000"],
    [Number.NaN, "0.000000"],
    [Number.POSITIVE_INFINITY, "0.000000"],
    [null, "0.000000"],
    [1e21, "1000000000000000000000.000000"],
  ])("writes %j as %s", (value, expected) => {
    expect(formatIdfNumber(value)).toBe(expected);
  });
});
