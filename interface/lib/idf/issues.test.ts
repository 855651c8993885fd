import { describe, expect, it } from "vitest";
import { buildEmpDiagnosticsReport, buildIssueReport } from "./issues";
import type { ImportIssue } from "../import/issues";

const issue = (level: ImportIssue["level"], code: string, section?: string, lineNumber = 1): ImportIssue => ({
  level,
  code,
  message: code,
  lineNumber,
  ...(section ? { section } : {}),
});

describe("buildIssueReport", () => {
  it.each([[undefined], [null], [[]]])("gives no report for %j", (issues) => {
    expect(buildIssueReport(issues)).toBeUndefined();
  });

  it("groups repeated issues and names the suggestion of their code", () => {
    const report = buildIssueReport([1, 2, 3].map((line) => issue("warning", "BOARD_ANGLE_INVALID", "boardOutline", line)));
    expect(report).toEqual({
      total: 3,
      warningCount: 3,
      errorCount: 0,
      groups: [
        {
          section: "boardOutline",
          code: "BOARD_ANGLE_INVALID",
          level: "warning",
          count: 3,
          suggestion: "Use a numeric arc angle; use 0 for straight segments.",
        },
      ],
    });
  });

  it("orders errors first, then by section and code", () => {
    const report = buildIssueReport([
      issue("warning", "BOARD_LOOP_ID_INVALID", "boardOutline"),
      issue("warning", "DIRECTIVE_UNKNOWN"),
      issue("error", "PLACEMENT_COORDINATE_INVALID", "placementRaw"),
      issue("warning", "BOARD_ANGLE_INVALID", "boardOutline"),
      issue("error", "HOLE_VALUE_INVALID", "drilledHoles"),
    ]);
    expect(report?.groups.map((group) => [group.level, group.section, group.code])).toEqual([
      ["error", "drilledHoles", "HOLE_VALUE_INVALID"],
      ["error", "placementRaw", "PLACEMENT_COORDINATE_INVALID"],
      ["warning", "boardOutline", "BOARD_ANGLE_INVALID"],
      ["warning", "boardOutline", "BOARD_LOOP_ID_INVALID"],
      ["warning", "global", "DIRECTIVE_UNKNOWN"],
    ]);
    expect(report).toMatchObject({ total: 5, warningCount: 3, errorCount: 2 });
  });

  it("files an issue without section under global and without code under UNCLASSIFIED, without suggestion", () => {
    const report = buildIssueReport([issue("warning", ""), issue("warning", "ELECTRICAL_DEF_INVALID")]);
    expect(report?.groups).toEqual([
      { section: "global", code: "ELECTRICAL_DEF_INVALID", level: "warning", count: 1 },
      { section: "global", code: "UNCLASSIFIED", level: "warning", count: 1 },
    ]);
  });

  it("keeps one code at two levels apart", () => {
    const report = buildIssueReport([issue("warning", "X", "header"), issue("error", "X", "header")]);
    expect(report?.groups.map((group) => group.level)).toEqual(["error", "warning"]);
  });
});

describe("buildEmpDiagnosticsReport", () => {
  it.each([[undefined], [[]]])("is all zero for %j", (issues) => {
    expect(buildEmpDiagnosticsReport(issues)).toEqual({ total: 0, warningCount: 0, errorCount: 0, groups: [] });
  });

  it("groups by code and level only, errors first", () => {
    const report = buildEmpDiagnosticsReport([
      issue("warning", "END_ELECTRICAL_UNEXPECTED", "ignored"),
      issue("error", "ELECTRICAL_DEF_INVALID"),
      issue("error", "ELECTRICAL_DEF_INVALID", undefined, 9),
    ]);
    expect(report).toEqual({
      total: 3,
      warningCount: 1,
      errorCount: 2,
      groups: [
        {
          code: "ELECTRICAL_DEF_INVALID",
          level: "error",
          count: 2,
          suggestion: 'Use definition format: "Package" "PartNumber" MM <height>.',
        },
        {
          code: "END_ELECTRICAL_UNEXPECTED",
          level: "warning",
          count: 1,
          suggestion: "Remove unexpected .END_ELECTRICAL or add matching .ELECTRICAL.",
        },
      ],
    });
  });
});

describe("the hints of a report's groups", () => {
  // Each file's codes have hints of their own; a code of the other file, or a name every
  // object has, has none.
  it.each<["board" | "library", string, string | undefined]>([
    ["board", "SECTION_UNCLOSED_AT_EOF", "Add the expected .END_* marker before EOF."],
    ["board", "PLACEMENT_SIDE_INVALID", "Use TOP or BOTTOM for placement side."],
    ["board", "ELECTRICAL_BLOCK_UNCLOSED", undefined],
    ["board", "toString", undefined],
    ["library", "PLACE_REGION_UNCLOSED", "Add .END_PLACE_REGION before .END_ELECTRICAL or EOF."],
    ["library", "END_MARKER_MISMATCH", undefined],
  ])("a %s file's %s: %j", (file, code, expected) => {
    const issues = [issue("warning", code, "placement")];
    const report = file === "board" ? buildIssueReport(issues) : buildEmpDiagnosticsReport(issues);
    expect(report?.groups).toHaveLength(1);
    expect(report?.groups[0].suggestion).toBe(expected);
  });
});
