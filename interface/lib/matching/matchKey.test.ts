import { describe, expect, it } from "vitest";
import { normalizeMatchKey } from "./matchKey";

describe("normalizeMatchKey", () => {
  it.each([
    ["plain text is lower-cased", "ABC-123", "abc-123"],
    ["blanks around are trimmed", "  Abc \t", "abc"],
    ["double quotes at both ends go", '"ABC"', "abc"],
    ["single quotes at both ends go", "'ABC'", "abc"],
    ["a leading quote alone goes", '"ABC', "abc"],
    ["a trailing quote alone goes", "ABC'", "abc"],
    ["mixed quote kinds go independently", "\"ABC'", "abc"],
    ["only one quote per end goes", "''ABC''", "'abc'"],
    ["blanks inside the quotes stay", '" ABC "', " abc "],
    ["quotes outside blanks are trimmed first", '  "ABC"  ', "abc"],
    ["inner quotes stay", 'A"B', 'a"b'],
    ["a lone quote gives the empty key", '"', ""],
    ["two quotes give the empty key", "''", ""],
    ["blanks alone give the empty key", "   ", ""],
    ["non-ASCII letters are lower-cased", "ÄBC", "äbc"],
  ])("%s", (_name, input, expected) => {
    expect(normalizeMatchKey(input)).toBe(expected);
  });

  it.each([[undefined], [null], [42 as unknown as string]])("%s gives the empty key", (input) => {
    expect(normalizeMatchKey(input)).toBe("");
  });
});
