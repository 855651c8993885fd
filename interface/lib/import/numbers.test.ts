import { describe, expect, it } from "vitest";
import { buildIdfProject } from "../idf/importProject";
import { formatIdfNumber, MAX_FIELD_MAGNITUDE, readFieldNumber } from "./numbers";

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

describe("readFieldNumber", () => {
  it.each([
    ["  -12.5", -12.5],
    ["+.5", 0.5],
    ["62", 62],
    ["2.", 2],
    ["1e3", 1000],
    ["-1e15", -MAX_FIELD_MAGNITUDE],
    ["0e5", 0],
    ["0.5E1", 5],
    ["-0", -0],
    ["007", 7],
  ])("reads %j as %d", (field, expected) => {
    expect(readFieldNumber(field)).toBe(expected);
  });

  // Only a field that is wholly a decimal number is one: never its leading digits, another base or a blank.
  it.each(["1.6mm", "12,5", "0x10", " 0X1F ", "0o7", "0B1", "0b1", "-0x10", "1_000", "1e3x", "1e", "abc", "", "   ", "-", ".", "NaN", "Infinity", "-Infinity", "+Infinity", undefined, "1e309", "-1e400", "1e308", "1.0000001e15"])(
    "reads %j as NaN",
    (field) => {
      expect(readFieldNumber(field)).toBeNaN();
    },
  );
});

describe("buildIdfProject of fields at the ends of the field rule", () => {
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
