// What the diagnostics dialog shows of an import: title, counts, issues with their source
// and place, metadata rows, and the JSON document its "Export JSON" writes.

import { buildIdfDiagnosticsExportPayload, idfDiagnosticsFileName, type IdfDiagnosticsPayload } from "./diagnostics";
import type { ParsedIdfPair } from "./importProject";
import type { ImportIssue, ImportIssueLevel } from "./issues";

export type DiagnosticsSource = "EMN" | "EMP" | "ODB";

export interface DiagnosticsViewIssue {
  source: DiagnosticsSource;
  level: ImportIssueLevel;
  code: string;
  message: string;
  location?: string;
}

export interface DiagnosticsMetadataRow {
  label: string;
  value: string;
}

export interface DiagnosticsViewData {
  title: string;
  /** File name of the JSON export. */
  filename: string;
  payload: unknown;
  warningCount: number;
  errorCount: number;
  total: number;
  issues: DiagnosticsViewIssue[];
  metadata: DiagnosticsMetadataRow[];
}

export const NO_DIAGNOSTICS_MESSAGE = "No diagnostics available yet. Please import an IDF/ODB file first.";

const orDash = (value: string | null | undefined) => (value === undefined || value === null || value === "" ? "-" : value);

function formatCount(value: number | undefined, locale: string | undefined, suffix = ""): string {
  return value === undefined ? "-" : value.toLocaleString(locale) + suffix;
}

function viewIssue(source: DiagnosticsSource, issue: ImportIssue, withSection: boolean): DiagnosticsViewIssue {
  const entry: DiagnosticsViewIssue = { source, level: issue.level, code: issue.code || "UNCLASSIFIED", message: issue.message };
  if (typeof issue.lineNumber === "number") {
    entry.location = withSection && issue.section ? `${issue.section}:L${issue.lineNumber}` : `L${issue.lineNumber}`;
  } else if (withSection && issue.section) {
    entry.location = issue.section;
  }
  return entry;
}

/** The diagnostics JSON document of an imported pair. */
export function buildIdfPairDiagnosticsPayload(pair: ParsedIdfPair, now: Date = new Date()): IdfDiagnosticsPayload {
  const { emn, emp } = pair;
  return buildIdfDiagnosticsExportPayload(
    {
      emnDiagnostics: emn.diagnostics ?? [],
      sourceFileName: pair.emnFileName,
      empDiagnostics: emp?.diagnostics,
      empSourceFileName: emp ? (pair.empFileName ?? undefined) : undefined,
      emnHeaderLines: emn.sections.header,
      emnComponentCount: emn.components.length,
      empDefinitionCount: emp ? emp.components.length : undefined,
    },
    now,
  );
}

/** The IDF view of an imported board file and its library file. */
export function buildIdfDiagnosticsView(pair: ParsedIdfPair, now: Date = new Date(), locale?: string): DiagnosticsViewData {
  const { emn, emp } = pair;
  const payload = buildIdfPairDiagnosticsPayload(pair, now);
  const issues = [
    ...(emn.diagnostics ?? []).map((issue) => viewIssue("EMN", issue, true)),
    ...(emp?.diagnostics ?? []).map((issue) => viewIssue("EMP", issue, false)),
  ];
  return {
    title: "IDF Diagnostics",
    filename: idfDiagnosticsFileName(pair.emnFileName),
    payload,
    warningCount: payload.overall.warningCount,
    errorCount: payload.overall.errorCount,
    total: payload.overall.total,
    issues,
    metadata: [
      { label: "Generated At", value: payload.generatedAt },
      { label: "EMN File", value: orDash(payload.sourceFiles.emn) },
      { label: "EMP File", value: orDash(payload.sourceFiles.emp) },
      { label: "IDF Version", value: orDash(payload.idf.version) },
      { label: "Creation Tool", value: orDash(payload.idf.creationTool) },
      { label: "Creation Date", value: orDash(payload.idf.date) },
      { label: "Unit", value: orDash(payload.idf.unit) },
      { label: "Components", value: formatCount(payload.idf.componentCount, locale, " components") },
      { label: "EMP Definitions", value: formatCount(payload.idf.empDefinitionCount, locale) },
    ],
  };
}

/** The view before any import. */
export function buildPlaceholderDiagnosticsView(now: Date = new Date()): DiagnosticsViewData {
  const generatedAt = now.toISOString();
  return {
    title: "Diagnostics",
    filename: "diagnostics.json",
    payload: { generatedAt, message: NO_DIAGNOSTICS_MESSAGE },
    warningCount: 0,
    errorCount: 0,
    total: 0,
    issues: [],
    metadata: [
      { label: "Generated At", value: generatedAt },
      { label: "Status", value: "No diagnostics available yet" },
    ],
  };
}

/** The dialog's description line; info counts the view's issues of level "info". */
export function describeDiagnosticsCounts(view: DiagnosticsViewData | null | undefined): string {
  if (!view) return "No diagnostics loaded.";
  const info = view.issues.filter((issue) => issue.level === "info").length;
  return `${view.total} issue(s): ${info} info, ${view.warningCount} warning(s), ${view.errorCount} error(s)`;
}
