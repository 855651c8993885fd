import { describe, expect, it } from "vitest";
import { buildIdfDiagnosticsExportPayload, idfDiagnosticsFileName } from "./diagnostics";
import type { ImportIssue } from "../import/issues";

const now = new Date(Date.UTC(2026, 2, 7, 9, 5, 1, 42));
const header = ['BOARD_FILE 3.0 "Sample File Generator" 10/22/96.16:02:44 1', '"sample board" THOU'];
const emnIssue: ImportIssue = { level: "error", code: "HOLE_VALUE_INVALID", message: "Invalid drilled hole values (dia/x/y)", lineNumber: 4, section: "drilledHoles", line: "x 1 2" };
const empIssue: ImportIssue = { level: "warning", code: "END_ELECTRICAL_UNEXPECTED", message: "Unexpected .END_ELECTRICAL.", lineNumber: 9, line: ".END_ELECTRICAL" };

describe("buildIdfDiagnosticsExportPayload", () => {
  it("writes the keys in the document's order", () => {
    const payload = buildIdfDiagnosticsExportPayload(
      {
        emnDiagnostics: [emnIssue],
        sourceFileName: "board.emn",
        empDiagnostics: [empIssue],
        empSourceFileName: "board.emp",
        emnHeaderLines: header,
        emnComponentCount: 11,
        empDefinitionCount: 5,
      },
      now,
    );
    expect(JSON.stringify(payload, null, 2)).toBe(
      JSON.stringify(
        {
          schemaVersion: "1.2",
          generatedAt: "2026-03-07T09:05:01.042Z",
          sourceFiles: { emn: "board.emn", emp: "board.emp" },
          idf: { version: "3.0", creationTool: "Sample File Generator", date: "10/22/96.16:02:44", unit: "THOU", componentCount: 11, empDefinitionCount: 5 },
          overall: { total: 2, warningCount: 1, errorCount: 1 },
          emn: {
            report: {
              total: 1,
              warningCount: 0,
              errorCount: 1,
              groups: [{ section: "drilledHoles", code: "HOLE_VALUE_INVALID", level: "error", count: 1, suggestion: "Use valid numeric diameter/x/y for drilled holes." }],
            },
            diagnostics: [emnIssue],
          },
          emp: {
            report: {
              total: 1,
              warningCount: 1,
              errorCount: 0,
              groups: [{ code: "END_ELECTRICAL_UNEXPECTED", level: "warning", count: 1, suggestion: "Remove unexpected .END_ELECTRICAL or add matching .ELECTRICAL." }],
            },
            diagnostics: [empIssue],
          },
        },
        null,
        2,
      ),
    );
  });

  it("leaves the library part empty without a library file and gives a clean board an all-zero report", () => {
    const payload = buildIdfDiagnosticsExportPayload({ emnDiagnostics: undefined, sourceFileName: "board.emn", emnHeaderLines: header, emnComponentCount: 0 }, now);
    expect(payload.sourceFiles).toEqual({ emn: "board.emn" });
    expect(payload.idf).not.toHaveProperty("empDefinitionCount");
    expect(payload.emn).toEqual({ report: { total: 0, warningCount: 0, errorCount: 0, groups: [] }, diagnostics: [] });
    expect(payload.emp).toEqual({ report: { total: 0, warningCount: 0, errorCount: 0, groups: [] }, diagnostics: [] });
    expect(payload.overall).toEqual({ total: 0, warningCount: 0, errorCount: 0 });
  });

  it("never fails on absent values", () => {
    const payload = buildIdfDiagnosticsExportPayload({});
    expect(payload.sourceFiles).toEqual({});
    expect(payload.idf).toEqual({});
    expect(payload.generatedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it("reads the unit of an unquoted board name", () => {
    const payload = buildIdfDiagnosticsExportPayload({ emnHeaderLines: ['BOARD_FILE 3.0 "t" d 1', "sample_board THOU"] }, now);
    expect(payload.idf.unit).toBe("THOU");
  });
});

describe("idfDiagnosticsFileName", () => {
  it.each([
    ["board.emn", "board_diagnostics.json"],
    ["board.EMN", "board_diagnostics.json"],
    ["board.emn.bak", "board.emn_diagnostics.json"],
    ["board", "board_diagnostics.json"],
  ])("names %s %s", (name, expected) => {
    expect(idfDiagnosticsFileName(name)).toBe(expected);
  });
});
