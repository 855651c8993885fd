import { describe, expect, it } from "vitest";
import { formatFixed, trimToOptional } from "./fields";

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
