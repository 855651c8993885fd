import { describe, expect, it } from "vitest";
import { buildIdfProject } from "../idf/importProject";
import { formatIdfNumber, MAX_FIELD_MAGNITUDE, readLeadingInteger, readLeadingNumber, readWholeNumber } from "./numbers";

/** Paths of every number in `value` that is not finite. */
function nonFiniteNumbers(value: unknown, path = "$"): string[] {
  if (typeof value === "number") return Number.isFinite(value) ? [] : [path];
  if (Array.isArray(value)) return value.flatMap((item, index) => nonFiniteNumbers(item, `${path}[${index}]`));
  if (value !== null && typeof value === "object")
    return Object.entries(value).flatMap(([key, item]) => nonFiniteNumbers(item, `${path}.${key}`));
  return [];
}

const BOARD = (unit: string, thickness: string, corner: string) => `.HEADER
BOARD_FILE 3.0 "tool" 2024/01/01.12:00:00 1
"board" ${unit}
.END_HEADER
.BOARD_OUTLINE UNOWNED
${thickness}
0 0 0 0
0 ${corner} 0 0
0 ${corner} 5 90
0 0 5 0
.END_BOARD_OUTLINE
.DRILLED_HOLES
${corner} 1 1 PTH BOARD
.END_DRILLED_HOLES
.PLACEMENT
P1 PKG R1
${corner} 1 0 ${corner} TOP PLACED
.END_PLACEMENT
`;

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

  it.each(["abc", "", "   ", "-", ".", "Infinity", undefined, "1e309", "-1e400", "1e308", "1.0000001e15"])(
    "reads %j as not finite",
    (field) => {
      expect(Number.isFinite(readLeadingNumber(field))).toBe(false);
    },
  );

  it("reads values up to the largest magnitude a field may hold", () => {
    expect(readLeadingNumber("-1e15")).toBe(-MAX_FIELD_MAGNITUDE);
  });

  it.each([
    ["MM", "1e308", "10"],
    ["THOU", "1.6", "1e308"],
    ["INCH", "1e300", "9e14"],
    ["MM", "1e999", "-1e999"],
  ])("lets no number of a %s board with %s and %s into the project", (unit, thickness, corner) => {
    const { project, emn } = buildIdfProject({ emnText: BOARD(unit, thickness, corner), emnFileName: "b.emn", empText: null });
    expect(nonFiniteNumbers(project)).toEqual([]);
    expect(nonFiniteNumbers(emn)).toEqual([]);
  });

  it("reports a field out of range with the field's issue code", () => {
    const { emn } = buildIdfProject({ emnText: BOARD("MM", "1e308", "1e308"), emnFileName: "b.emn", empText: null });
    const codes = (emn.diagnostics ?? []).map((issue) => issue.code);
    expect(codes).toEqual(expect.arrayContaining(["BOARD_THICKNESS_INVALID", "BOARD_COORDINATE_INVALID", "HOLE_VALUE_INVALID"]));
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

  it.each<string | number>(["1.6mm", "abc", "1,5", "1e308", Number.POSITIVE_INFINITY, -1e16])("reads %j as NaN", (field) => {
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

  it.each(["a1", "9".repeat(400), "1" + "0".repeat(20)])("reads %j as NaN", (field) => {
    expect(readLeadingInteger(field)).toBeNaN();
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
