// The IDF diagnostics document: what the diagnostics dialog exports for an IDF import.
// Key order is part of the format; absent values are left out, never written as null.

import { outputFileName } from "../core/fileNames";
import { readEmnHeader } from "./emn";
import { buildEmpDiagnosticsReport, buildIssueReport, emptyDiagnosticsReport } from "./issues";
import type { DiagnosticsReport, ImportIssue } from "../import/issues";

export const IDF_DIAGNOSTICS_SCHEMA_VERSION = "1.2";

export interface IdfDiagnosticsExportInput {
  emnDiagnostics?: readonly ImportIssue[] | null;
  sourceFileName?: string | null;
  empDiagnostics?: readonly ImportIssue[] | null;
  empSourceFileName?: string | null;
  emnHeaderLines?: readonly string[] | null;
  emnComponentCount?: number | null;
  empDefinitionCount?: number | null;
}

export interface IdfDiagnosticsPayload {
  schemaVersion: string;
  generatedAt: string;
  sourceFiles: { emn?: string; emp?: string };
  idf: {
    version?: string;
    creationTool?: string;
    date?: string;
    unit?: string;
    componentCount?: number;
    empDefinitionCount?: number;
  };
  overall: { total: number; warningCount: number; errorCount: number };
  emn: { report: DiagnosticsReport; diagnostics: ImportIssue[] };
  emp: { report: DiagnosticsReport; diagnostics: ImportIssue[] };
}

/** Copies an object leaving out keys whose value is undefined or null. */
function present<T extends object>(value: T): T {
  const result = {} as T;
  for (const [key, entry] of Object.entries(value)) {
    if (entry !== undefined && entry !== null) (result as Record<string, unknown>)[key] = entry;
  }
  return result;
}

function countOf(value: number | null | undefined): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

function copyIssues(issues: readonly ImportIssue[] | null | undefined): ImportIssue[] {
  return (issues ?? []).map((issue) => present({ ...issue }));
}

/**
 * The IDF diagnostics JSON of one import. Absent library values give an empty library
 * part; nothing here fails on absent values. `now` is the time of building.
 */
export function buildIdfDiagnosticsExportPayload(input: IdfDiagnosticsExportInput, now: Date = new Date()): IdfDiagnosticsPayload {
  const emnDiagnostics = copyIssues(input.emnDiagnostics);
  const empDiagnostics = copyIssues(input.empDiagnostics);
  const emnReport = buildIssueReport(emnDiagnostics) ?? emptyDiagnosticsReport();
  const empReport = buildEmpDiagnosticsReport(empDiagnostics);
  const { header } = readEmnHeader(input.emnHeaderLines ?? []);
  return {
    schemaVersion: IDF_DIAGNOSTICS_SCHEMA_VERSION,
    generatedAt: now.toISOString(),
    sourceFiles: present({ emn: input.sourceFileName ?? undefined, emp: input.empSourceFileName ?? undefined }),
    idf: present({
      version: header.version,
      creationTool: header.creationTool,
      date: header.date,
      unit: header.unit,
      componentCount: countOf(input.emnComponentCount),
      empDefinitionCount: countOf(input.empDefinitionCount),
    }),
    overall: {
      total: emnReport.total + empReport.total,
      warningCount: emnReport.warningCount + empReport.warningCount,
      errorCount: emnReport.errorCount + empReport.errorCount,
    },
    emn: { report: emnReport, diagnostics: emnDiagnostics },
    emp: { report: empReport, diagnostics: empDiagnostics },
  };
}

/** Download name of a board file's diagnostics: "board.EMN" gives "board_diagnostics.json". */
export function idfDiagnosticsFileName(boardFileName: string): string {
  return outputFileName(boardFileName, "_diagnostics.json", "diagnostics");
}
