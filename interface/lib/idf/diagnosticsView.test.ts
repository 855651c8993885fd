import { describe, expect, it } from "vitest";
import { readIdfFixture as readFixture } from "../../fixtures.mjs";
import {
  buildIdfDiagnosticsView,
  buildIdfPairDiagnosticsPayload,
  buildOpenedProjectDiagnosticsView,
  buildPlaceholderDiagnosticsView,
  describeDiagnosticsCounts,
} from "./diagnosticsView";
import { parseEmn } from "./emn";
import { parseEmpDetailed } from "./emp";
import type { ParsedIdfPair } from "../model/importedSources";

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

describe("an import's own facts", () => {
  it("names a library file that was looked for and not found, as the import's notice does", () => {
    const pair = { ...parsedPair("StickHub_mm.emn", readFixture("StickHub_mm.emn")), missingEmpFileName: "StickHub_mm.emp" };
    const view = buildIdfDiagnosticsView(pair, NOW);
    const message =
      "EMP file not found: StickHub_mm.emp \u2014 3D geometry will be missing. It was looked for beside StickHub_mm.emn; the parts are drawn as plain blocks.";
    expect(view.issues).toContainEqual({ source: "EMP", level: "warning", code: "EMP_FILE_NOT_FOUND", message });
    expect(view.warningCount).toBe(1);
    expect(Object.fromEntries(view.metadata.map((row) => [row.label, row.value]))["EMP File"]).toBe("StickHub_mm.emp (not found)");
    const payload = view.payload as { sourceFiles: object; emp: { report: { groups: object[] }; diagnostics: object[] } };
    // The JSON names only the files read, and says the missing one among the library's issues.
    expect(payload.sourceFiles).toEqual({ emn: "StickHub_mm.emn" });
    expect(payload.emp.diagnostics).toEqual([{ level: "warning", code: "EMP_FILE_NOT_FOUND", message }]);
    expect(payload.emp.report.groups).toEqual([
      expect.objectContaining({ code: "EMP_FILE_NOT_FOUND", count: 1, suggestion: expect.stringContaining("beside its .emn") }),
    ]);
  });

  it("is of the time of the import, however much later it is built", () => {
    const importedAt = Date.parse("2026-01-31T07:00:00.000Z");
    const pair = { ...parsedPair("StickHub_mm.emn", readFixture("StickHub_mm.emn")), importedAt };
    const rows = Object.fromEntries(buildIdfDiagnosticsView(pair).metadata.map((row) => [row.label, row.value]));
    expect(rows["Generated At"]).toBe("2026-01-31T07:00:00.000Z");
    expect(buildIdfPairDiagnosticsPayload(pair).generatedAt).toBe("2026-01-31T07:00:00.000Z");
  });
});

describe("buildOpenedProjectDiagnosticsView", () => {
  it("says that a project opened from its file keeps no import diagnostics, on screen and in its JSON", () => {
    const view = buildOpenedProjectDiagnosticsView("StickHub_mm.emn", NOW);
    const message =
      "The project of StickHub_mm.emn was opened from its project file, which does not keep the diagnostics of its import. Import StickHub_mm.emn again to see them.";
    expect(describeDiagnosticsCounts(view)).toBe(message);
    expect(view).toMatchObject({ status: message, filename: "StickHub_mm_diagnostics.json", issues: [], total: 0 });
    expect(view.payload).toEqual({ generatedAt: "2026-01-31T08:05:09.123Z", project: "StickHub_mm.emn", message });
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
