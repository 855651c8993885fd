// The IDF readers' issue codes and their grouped reports.

import type { DiagnosticsGroup, DiagnosticsReport, ImportIssue } from "../import/issues";

/** Board-file issue codes. */
export const EMN_ISSUE_CODES = [
  "END_MARKER_UNEXPECTED",
  "END_MARKER_MISMATCH",
  "SECTION_IMPLICIT_CLOSE",
  "DIRECTIVE_UNKNOWN",
  "SECTION_UNCLOSED_AT_EOF",
  "LINES_OUTSIDE_SECTION",
  "HEADER_UNIT_MISSING",
  "HEADER_UNIT_UNKNOWN",
  "HEADER_UNIT_NOT_IDF",
  "BOARD_THICKNESS_INVALID",
  "BOARD_OUTLINE_FIELDS_SHORT",
  "BOARD_LOOP_ID_INVALID",
  "BOARD_COORDINATE_INVALID",
  "BOARD_ANGLE_INVALID",
  "OUTLINE_SELF_CROSSING",
  "OUTLINE_PIECES_OVERLAP",
  "HOLE_FIELDS_SHORT",
  "HOLE_VALUE_INVALID",
  "PLACEMENT_DEFINITION_INVALID",
  "PLACEMENT_LOCATION_MISSING",
  "PLACEMENT_COORDINATE_INVALID",
  "PLACEMENT_VALUE_INVALID",
  "PLACEMENT_SIDE_INVALID",
  "PLACEMENT_REFDES_DUPLICATE",
  "PLACEMENT_REFDES_EMPTY",
  "TEXT_ENCODING_WINDOWS_1252",
] as const;

/** Library-file issue codes. */
export const EMP_ISSUE_CODES = [
  "END_ELECTRICAL_UNEXPECTED",
  "ELECTRICAL_BLOCK_IMPLICIT_CLOSE",
  "ELECTRICAL_DEF_INVALID",
  "ELECTRICAL_DEF_UNIT_MISSING",
  "ELECTRICAL_DEF_UNIT_UNKNOWN",
  "ELECTRICAL_DEF_UNIT_NOT_IDF",
  "ELECTRICAL_DEF_MISSING",
  "ELECTRICAL_DEF_HEIGHT_INVALID",
  "ELECTRICAL_OUTLINE_POINT_INVALID",
  "ELECTRICAL_OUTLINE_ANGLE_INVALID",
  "ELECTRICAL_BLOCK_UNCLOSED",
  "END_MECHANICAL_UNEXPECTED",
  "MECHANICAL_BLOCK_IMPLICIT_CLOSE",
  "MECHANICAL_DEF_INVALID",
  "MECHANICAL_DEF_UNIT_MISSING",
  "MECHANICAL_DEF_UNIT_UNKNOWN",
  "MECHANICAL_DEF_UNIT_NOT_IDF",
  "MECHANICAL_DEF_MISSING",
  "MECHANICAL_DEF_HEIGHT_INVALID",
  "MECHANICAL_OUTLINE_POINT_INVALID",
  "MECHANICAL_OUTLINE_ANGLE_INVALID",
  "MECHANICAL_BLOCK_UNCLOSED",
  "PLACE_REGION_UNCLOSED",
  "TEXT_ENCODING_WINDOWS_1252",
  "EMP_FILE_NOT_FOUND",
] as const;

export type EmnIssueCode = (typeof EMN_ISSUE_CODES)[number];
export type EmpIssueCode = (typeof EMP_ISSUE_CODES)[number];

const EMN_SUGGESTIONS: Readonly<Record<EmnIssueCode, string>> = {
  END_MARKER_UNEXPECTED: "Remove extra .END_* marker or add its matching opening section.",
  END_MARKER_MISMATCH: "Close each section with the exact matching .END_* marker.",
  SECTION_IMPLICIT_CLOSE: "Add the missing .END_* marker before the next section.",
  DIRECTIVE_UNKNOWN: "Check directive spelling and IDF version compatibility.",
  SECTION_UNCLOSED_AT_EOF: "Add the expected .END_* marker before EOF.",
  LINES_OUTSIDE_SECTION: "Put every record inside its section, or start such lines with # to keep them as comments.",
  HEADER_UNIT_MISSING: "End the header line after BOARD_FILE with the unit MM or THOU.",
  HEADER_UNIT_UNKNOWN: "End the header line after BOARD_FILE with the unit MM or THOU.",
  HEADER_UNIT_NOT_IDF: "Write the board file in MM or THOU, the units of IDF 3.0, for other readers.",
  BOARD_THICKNESS_INVALID: "Set board thickness to a valid numeric value.",
  BOARD_OUTLINE_FIELDS_SHORT: "Provide at least loopId, x, y in board outline rows.",
  BOARD_LOOP_ID_INVALID: "Use a non-negative integer loop id (0, 1, 2...).",
  BOARD_COORDINATE_INVALID: "Use valid numeric x/y coordinates for board outline.",
  BOARD_ANGLE_INVALID: "Use a numeric arc angle; use 0 for straight segments.",
  OUTLINE_SELF_CROSSING: "Draw each outline loop so that its edges meet only at their ends.",
  OUTLINE_PIECES_OVERLAP: "Draw each piece of the board beside the others and each cut-out inside its piece, so that no two loops cross.",
  HOLE_FIELDS_SHORT: "Provide diameter, x, y in drilled hole rows.",
  HOLE_VALUE_INVALID: "Use valid numeric diameter/x/y for drilled holes.",
  PLACEMENT_DEFINITION_INVALID:
    "Write each placement definition as package, part number and reference designator.",
  PLACEMENT_LOCATION_MISSING: "Add a location line after each placement definition line.",
  PLACEMENT_COORDINATE_INVALID: "Use valid numeric x/y coordinates for placement.",
  PLACEMENT_VALUE_INVALID: "Use numeric values for the mounting offset and rotation of a placement.",
  PLACEMENT_SIDE_INVALID: "Use TOP or BOTTOM for placement side.",
  PLACEMENT_REFDES_DUPLICATE: "Give each placement its own reference designator.",
  PLACEMENT_REFDES_EMPTY: "Give each placement a reference designator (NOREFDES where it has none).",
  TEXT_ENCODING_WINDOWS_1252: "Save the file as UTF-8 if its texts do not read right.",
};

const EMP_SUGGESTIONS: Readonly<Record<EmpIssueCode, string>> = {
  END_ELECTRICAL_UNEXPECTED: "Remove unexpected .END_ELECTRICAL or add matching .ELECTRICAL.",
  ELECTRICAL_BLOCK_IMPLICIT_CLOSE: "Close each .ELECTRICAL block before starting the next block.",
  ELECTRICAL_DEF_INVALID: 'Use definition format: "Package" "PartNumber" MM <height>.',
  ELECTRICAL_DEF_UNIT_MISSING: "Give the unit MM or THOU and the height after the part number.",
  ELECTRICAL_DEF_UNIT_UNKNOWN: "Give the unit MM or THOU and the height after the part number.",
  ELECTRICAL_DEF_UNIT_NOT_IDF: "Write the library file in MM or THOU, the units of IDF 3.0, for other readers.",
  ELECTRICAL_DEF_MISSING: "Add a valid definition line after .ELECTRICAL.",
  ELECTRICAL_DEF_HEIGHT_INVALID: "Give the part height as a number after the unit word.",
  ELECTRICAL_OUTLINE_POINT_INVALID: "Use valid numeric x/y coordinates for the part outline.",
  ELECTRICAL_OUTLINE_ANGLE_INVALID: "Use a numeric arc angle for the part outline; use 0 for straight segments.",
  ELECTRICAL_BLOCK_UNCLOSED: "Add .END_ELECTRICAL before EOF.",
  END_MECHANICAL_UNEXPECTED: "Remove unexpected .END_MECHANICAL or add matching .MECHANICAL.",
  MECHANICAL_BLOCK_IMPLICIT_CLOSE: "Close each .MECHANICAL block before starting the next block.",
  MECHANICAL_DEF_INVALID: 'Use definition format: "Package" "PartNumber" MM <height>.',
  MECHANICAL_DEF_UNIT_MISSING: "Give the unit MM or THOU and the height after the part number.",
  MECHANICAL_DEF_UNIT_UNKNOWN: "Give the unit MM or THOU and the height after the part number.",
  MECHANICAL_DEF_UNIT_NOT_IDF: "Write the library file in MM or THOU, the units of IDF 3.0, for other readers.",
  MECHANICAL_DEF_MISSING: "Add a valid definition line after .MECHANICAL.",
  MECHANICAL_DEF_HEIGHT_INVALID: "Give the part height as a number after the unit word.",
  MECHANICAL_OUTLINE_POINT_INVALID: "Use valid numeric x/y coordinates for the part outline.",
  MECHANICAL_OUTLINE_ANGLE_INVALID: "Use a numeric arc angle for the part outline; use 0 for straight segments.",
  MECHANICAL_BLOCK_UNCLOSED: "Add .END_MECHANICAL before EOF.",
  PLACE_REGION_UNCLOSED: "Add .END_PLACE_REGION before .END_ELECTRICAL or EOF.",
  TEXT_ENCODING_WINDOWS_1252: "Save the file as UTF-8 if its texts do not read right.",
  EMP_FILE_NOT_FOUND: "Put the board's .emp library file beside its .emn, under the same name, and import again.",
};

function suggestionFor(table: Readonly<Record<string, string>>, code: string): string | undefined {
  return Object.prototype.hasOwnProperty.call(table, code) ? table[code] : undefined;
}

function countLevels(issues: readonly ImportIssue[]): Omit<DiagnosticsReport, "groups"> {
  let warningCount = 0;
  let errorCount = 0;
  for (const issue of issues) {
    if (issue.level === "warning") warningCount += 1;
    else if (issue.level === "error") errorCount += 1;
  }
  return { total: issues.length, warningCount, errorCount };
}

function groupIssues(
  issues: readonly ImportIssue[],
  withSection: boolean,
  suggestions: Readonly<Record<string, string>>,
): DiagnosticsGroup[] {
  const groups = new Map<string, DiagnosticsGroup>();
  for (const issue of issues) {
    const section = issue.section || "global";
    const code = issue.code || "UNCLASSIFIED";
    const key = JSON.stringify(withSection ? [section, code, issue.level] : [code, issue.level]);
    const existing = groups.get(key);
    if (existing) {
      existing.count += 1;
      continue;
    }
    const group: DiagnosticsGroup = withSection
      ? { section, code, level: issue.level, count: 1 }
      : { code, level: issue.level, count: 1 };
    const suggestion = suggestionFor(suggestions, code);
    if (suggestion !== undefined) group.suggestion = suggestion;
    groups.set(key, group);
  }
  const rank = (group: DiagnosticsGroup) => (group.level === "error" ? 0 : 1);
  return [...groups.values()].sort(
    (a, b) =>
      rank(a) - rank(b) ||
      (withSection ? (a.section ?? "").localeCompare(b.section ?? "") : 0) ||
      a.code.localeCompare(b.code),
  );
}

/**
 * Board-file report: issues grouped by section, code and level, errors first, then by
 * section and code. Undefined for an empty or absent list.
 */
export function buildIssueReport(issues: readonly ImportIssue[] | null | undefined): DiagnosticsReport | undefined {
  if (!issues || issues.length === 0) return undefined;
  return { ...countLevels(issues), groups: groupIssues(issues, true, EMN_SUGGESTIONS) };
}

/** Library-file report: grouped by code and level, errors first; all zero for no issues. */
export function buildEmpDiagnosticsReport(issues: readonly ImportIssue[] | null | undefined): DiagnosticsReport {
  const list = issues ?? [];
  return { ...countLevels(list), groups: groupIssues(list, false, EMP_SUGGESTIONS) };
}

/** A report with no issues, as the diagnostics export writes it for a clean file. */
export function emptyDiagnosticsReport(): DiagnosticsReport {
  return { total: 0, warningCount: 0, errorCount: 0, groups: [] };
}
