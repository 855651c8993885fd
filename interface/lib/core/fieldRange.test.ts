import { describe, expect, it } from "vitest";
import { BOARD_VALUE_RANGES, fieldRangeReason, isOutOfFieldRange, unreadNumberReason } from "./fieldRange";

describe("unreadNumberReason", () => {
  it.each([
    ["1e308", "1e308 is larger than 1e15 in magnitude"],
    ["-1e400", "-1e400 is not a finite number"],
    ["abc", "abc is not a number"],
    ["", "the field is missing"],
    // A field is a number only as a whole: a unit, a decimal comma or another base after the digits makes it none.
    ["1e308mm", "1e308mm is not a number"],
    ["10mm", "10mm is not a number"],
    ["12,5", "12,5 is not a number"],
    ["0x10", "0x10 is not a number"],
    ["NaN", "NaN is not a number"],
    ["inf", "inf is not a finite number"],
    ["-Infinity", "-Infinity is not a finite number"],
  ])("names %j as %j", (field, reason) => {
    expect(unreadNumberReason(field)).toBe(reason);
  });
});

describe("isOutOfFieldRange", () => {
  it.each([
    ["1e308", true],
    ["-1.0000001e15", true],
    ["1e999", true],
    ["Infinity", true],
    ["NaN", true],
    ["-inf", true],
    ["1e15", false],
    ["12.5", false],
    ["R1", false],
    ["nanometre", false],
    ["0x10", false],
    ["", false],
    [undefined, false],
  ])("%j: %s", (text, expected) => {
    expect(isOutOfFieldRange(text)).toBe(expected);
  });
});

describe("fieldRangeReason", () => {
  const { thicknessMm, rotation } = BOARD_VALUE_RANGES;
  it.each<[string, number, number, string | null]>([
    ["1.6", 1.6, 1, null],
    ["62", 62, 0.0254, null],
    ["-1.6", -1.6, 1, "-1.6; Board thickness must be a number from 0 to 100 mm"],
    // The range is in millimetres: 4000 thou is more than 100 mm.
    ["4000", 4000, 0.0254, "4000; Board thickness must be a number from 0 to 100 mm"],
    ["0x3E", Number.NaN, 1, "0x3E is not a number"],
  ])("thickness %j (%d, %d mm each): %j", (field, value, scale, reason) => {
    expect(fieldRangeReason(field, value, thicknessMm, scale)).toBe(reason);
  });

  it("keeps a rotation of more than a turn, and names one of more than a hundred", () => {
    expect(fieldRangeReason("450", 450, rotation)).toBeNull();
    expect(fieldRangeReason("1e300", 1e300, rotation)).toBe("1e300; Rotation must be a number from -36000 to 36000 degrees");
  });
});
