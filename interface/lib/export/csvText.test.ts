import { describe, expect, it } from "vitest";
import { csvField, csvText, formatMapNumber } from "./csvText";

describe("csvField", () => {
  it.each([
    ["TOP", "TOP"],
    ["Signal 1", "Signal 1"],
    ["a,b", '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ["two\nlines", '"two\nlines"'],
    [" lead", '" lead"'],
    [1.5, "1.5"],
  ])("%j is written %j", (value, written) => {
    expect(csvField(value)).toBe(written);
  });
});

describe("csvText", () => {
  it("joins rows by line feeds without a final one", () => {
    expect(csvText([["a", "b"], ["c,d", 2]])).toBe('a,b\n"c,d",2');
  });
});

describe("formatMapNumber", () => {
  it.each([
    [12.3456, "12.346"],
    [7, "7"],
    [1.5, "1.5"],
    [0.125, "0.125"],
    [-0.0001, "0"],
    [100, "100"],
  ])("%s is written %s", (value, text) => {
    expect(formatMapNumber(value)).toBe(text);
  });
});
