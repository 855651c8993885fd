import { describe, expect, it } from "vitest";
import { readIdfFixture as readFixture } from "../../fixtures.mjs";
import { buildIdfDiagnosticsView, buildPlaceholderDiagnosticsView, describeDiagnosticsCounts } from "./diagnosticsView";
import { parseEmn } from "./emn";
import { parseEmpDetailed } from "./emp";
import type { ParsedIdfPair } from "./importProject";

function parsedPair(emnFileName: string, emnText: string, empFileName?: string, empText?: string): ParsedIdfPair {
  return {
    emnFileName,
    emn: parseEmn(emnText),
    empFileName: empFileName ?? null,
    emp: empText === undefined ? null : parseEmpDetailed(empText),
  };
}

const NOW = new Date("2026-01-31T08:05:09.123Z");

const BROKEN_EMN = `.HEADER
BOARD_FILE 3.0 "tool" 2024/01/01.12:00:00 1
"board" MM
.END_HEADER
.DRILLED_HOLES
x y z
.END_DRILLED_HOLES
.END_NOTHING
`;

describe("buildIdfDiagnosticsView", () => {
  it("shows a clean export with its header facts and counts in the given locale", () => {
    const view = buildIdfDiagnosticsView(
      parsedPair("pic_programmer_mm.emn", readFixture("pic_programmer_mm.emn"), "pic_programmer_mm.emp", readFixture("pic_programmer_mm.emp")),
      NOW,
      "en-US",
    );
    expect(view).toMatchObject({ title: "IDF Diagnostics", filename: "pic_programmer_mm_diagnostics.json", total: 0, issues: [] });
    const rows = Object.fromEntries(view.metadata.map((row) => [row.label, row.value]));
    expect(rows).toMatchObject({
      "Generated At": "2026-01-31T08:05:09.123Z",
      "EMN File": "pic_programmer_mm.emn",
      "EMP File": "pic_programmer_mm.emp",
      "IDF Version": "3.0",
      Unit: "MM",
      Components: "56 components",
      "EMP Definitions": "3",
    });
    expect(view.metadata.map((row) => row.label)).toEqual([
      "Generated At", "EMN File", "EMP File", "IDF Version", "Creation Tool", "Creation Date", "Unit", "Components", "EMP Definitions",
    ]);
  });

  it("places board-file issues by section and line, library issues by line, and dashes what is absent", () => {
    const view = buildIdfDiagnosticsView(parsedPair("b.EMN", BROKEN_EMN, "b.emp", ".ELECTRICAL\n\n.END_ELECTRICAL\n"), NOW);
    expect(view.filename).toBe("b_diagnostics.json");
    const hole = view.issues.find((issue) => issue.code === "HOLE_VALUE_INVALID");
    expect(hole).toMatchObject({ source: "EMN", level: "error", location: "drilledHoles:L1" });
    expect(view.issues.find((issue) => issue.code === "END_MARKER_UNEXPECTED")?.location).toBe("L8");
    const empIssue = view.issues.find((issue) => issue.source === "EMP");
    expect(empIssue?.location).toMatch(/^L\d+$/);
    expect(view.total).toBe(view.issues.length);
    expect(view.errorCount + view.warningCount).toBeLessThanOrEqual(view.total);
  });

  it("leaves the library out without a library file", () => {
    const view = buildIdfDiagnosticsView(parsedPair("StickHub_mm.emn", readFixture("StickHub_mm.emn")), NOW);
    const payload = view.payload as { sourceFiles: object; idf: object; emp: object };
    expect(payload.sourceFiles).toEqual({ emn: "StickHub_mm.emn" });
    expect(payload.idf).not.toHaveProperty("empDefinitionCount");
    expect(payload.emp).toEqual({ report: { total: 0, warningCount: 0, errorCount: 0, groups: [] }, diagnostics: [] });
    const rows = Object.fromEntries(view.metadata.map((row) => [row.label, row.value]));
    expect(rows["EMP File"]).toBe("-");
    expect(rows["EMP Definitions"]).toBe("-");
  });
});

describe("buildPlaceholderDiagnosticsView", () => {
  it("offers the placeholder document", () => {
    expect(buildPlaceholderDiagnosticsView(NOW)).toEqual({
      title: "Diagnostics",
      filename: "diagnostics.json",
      payload: { generatedAt: "2026-01-31T08:05:09.123Z", message: "No diagnostics available yet. Please import an IDF/ODB file first." },
      warningCount: 0,
      errorCount: 0,
      total: 0,
      issues: [],
      metadata: [
        { label: "Generated At", value: "2026-01-31T08:05:09.123Z" },
        { label: "Status", value: "No diagnostics available yet" },
      ],
    });
  });
});

describe("describeDiagnosticsCounts", () => {
  it("counts info issues from the list and the rest from the view", () => {
    const view = { ...buildPlaceholderDiagnosticsView(NOW), total: 3, warningCount: 1, errorCount: 1 };
    view.issues = [{ source: "ODB", level: "info", code: "X", message: "m" }];
    expect(describeDiagnosticsCounts(view)).toBe("3 issue(s): 1 info, 1 warning(s), 1 error(s)");
    expect(describeDiagnosticsCounts(null)).toBe("No diagnostics loaded.");
  });
});
