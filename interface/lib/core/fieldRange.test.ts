import { describe, expect, it } from "vitest";
import { isOutOfFieldRange, unreadNumberReason } from "./fieldRange";

describe("unreadNumberReason", () => {
  it.each([
    ["1e308", false, "1e308 is larger than 1e15 in magnitude"],
    ["-1e400", false, "-1e400 is not a finite number"],
    ["abc", false, "abc is not a number"],
    ["", false, "the field is missing"],
    ["1e308mm", false, "1e308mm is larger than 1e15 in magnitude"],
    ["Infinity", true, "Infinity is not a finite number"],
  ])("names %j (whole %s) as %j", (field, whole, reason) => {
    expect(unreadNumberReason(field, whole)).toBe(reason);
  });
});

describe("isOutOfFieldRange", () => {
  it.each([
    ["1e308", true],
    ["-1.0000001e15", true],
    ["1e999", true],
    ["Infinity", true],
    ["1e15", false],
    ["12.5", false],
    ["R1", false],
    ["", false],
    [undefined, false],
  ])("%j: %s", (text, expected) => {
    expect(isOutOfFieldRange(text)).toBe(expected);
  });
});
