// What the diagnostics dialog shows of an import: title, counts, issues with their source
// and place, metadata rows, and the JSON document its "Export JSON" writes.

import { buildIdfDiagnosticsExportPayload, idfDiagnosticsFileName, type IdfDiagnosticsPayload } from "./diagnostics";
import type { ParsedIdfPair } from "../model/importedSources";
import { NO_DIAGNOSTICS_MESSAGE, openedProjectDiagnosticsMessage } from "./diagnosticsMessages";
import type { ImportIssue } from "../import/issues";
import { diagnosticsTime, type DiagnosticsMetadataRow, type DiagnosticsSource, type DiagnosticsViewData, type DiagnosticsViewIssue } from "../import/diagnosticsView";

export { NO_DIAGNOSTICS_MESSAGE, openedProjectDiagnosticsMessage } from "./diagnosticsMessages";

/** What the import tells of a library file it did not find, as a notice and as a diagnostics issue alike. */
export function missingEmpText(empFileName: string, emnFileName: string): string {
  return `${empFileName} \u2014 3D geometry will be missing. It was looked for beside ${emnFileName}; the parts are drawn as plain blocks.`;
}

export function missingEmpIssue(empFileName: string, emnFileName: string): ImportIssue {
  return { level: "warning", code: "EMP_FILE_NOT_FOUND", message: `EMP file not found: ${missingEmpText(empFileName, emnFileName)}` };
}

/** The library file's issues: its reader's, or the one of a library file not found. */
function empIssues(pair: ParsedIdfPair): readonly ImportIssue[] | undefined {
  if (pair.emp) return pair.emp.diagnostics;
  return pair.missingEmpFileName ? [missingEmpIssue(pair.missingEmpFileName, pair.emnFileName)] : undefined;
}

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

/** The diagnostics JSON document of an imported pair, of the time it was imported. */
export function buildIdfPairDiagnosticsPayload(pair: ParsedIdfPair, now: Date = diagnosticsTime(pair.importedAt)): IdfDiagnosticsPayload {
  const { emn, emp } = pair;
  return buildIdfDiagnosticsExportPayload(
    {
      emnDiagnostics: emn.diagnostics ?? [],
      sourceFileName: pair.emnFileName,
      empDiagnostics: empIssues(pair),
      empSourceFileName: emp ? (pair.empFileName ?? undefined) : undefined,
      emnHeaderLines: emn.sections.header,
      emnComponentCount: emn.components.length,
      empDefinitionCount: emp ? emp.components.length : undefined,
    },
    now,
  );
}

/** The IDF view of an imported board file and its library file, of the time they were imported. */
export function buildIdfDiagnosticsView(pair: ParsedIdfPair, now: Date = diagnosticsTime(pair.importedAt), locale?: string): DiagnosticsViewData {
  const { emn } = pair;
  const payload = buildIdfPairDiagnosticsPayload(pair, now);
  const issues = [
    ...(emn.diagnostics ?? []).map((issue) => viewIssue("EMN", issue, true)),
    ...(empIssues(pair) ?? []).map((issue) => viewIssue("EMP", issue, false)),
  ];
  const empFile = payload.sourceFiles.emp ?? (pair.missingEmpFileName ? `${pair.missingEmpFileName} (not found)` : undefined);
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
      { label: "EMP File", value: orDash(empFile) },
      { label: "IDF Version", value: orDash(payload.idf.version) },
      { label: "Creation Tool", value: orDash(payload.idf.creationTool) },
      { label: "Creation Date", value: orDash(payload.idf.date) },
      { label: "Unit", value: orDash(payload.idf.unit) },
      { label: "Components", value: formatCount(payload.idf.componentCount, locale, " components") },
      { label: "EMP Definitions", value: formatCount(payload.idf.empDefinitionCount, locale) },
    ],
  };
}

/** A view without issues: nothing imported, or an import whose diagnostics are not at hand. */
function viewWithoutIssues(filename: string, payload: unknown, metadata: DiagnosticsMetadataRow[], status?: string): DiagnosticsViewData {
  return {
    title: "Diagnostics",
    ...(status === undefined ? {} : { status }),
    filename,
    payload,
    warningCount: 0,
    errorCount: 0,
    total: 0,
    issues: [],
    metadata,
  };
}

/** The view before any import. */
export function buildPlaceholderDiagnosticsView(now: Date = new Date()): DiagnosticsViewData {
  const generatedAt = now.toISOString();
  return viewWithoutIssues("diagnostics.json", { generatedAt, message: NO_DIAGNOSTICS_MESSAGE }, [
    { label: "Generated At", value: generatedAt },
    { label: "Status", value: "No diagnostics available yet" },
  ]);
}

/**
 * The view of a project opened from its file: it says that the file keeps no import
 * diagnostics, and its JSON says the same.
 */
export function buildOpenedProjectDiagnosticsView(projectName: string, now: Date = new Date()): DiagnosticsViewData {
  const message = openedProjectDiagnosticsMessage(projectName);
  return viewWithoutIssues(
    idfDiagnosticsFileName(projectName),
    { generatedAt: now.toISOString(), project: projectName, message },
    [
      { label: "Project", value: projectName },
      { label: "Status", value: "Opened from its project file: no import diagnostics kept" },
    ],
    message,
  );
}

/** The dialog's description line; info counts the view's issues of level "info". */
export function describeDiagnosticsCounts(view: DiagnosticsViewData | null | undefined): string {
  if (!view) return "No diagnostics loaded.";
  if (view.status !== undefined) return view.status;
  const info = view.issues.filter((issue) => issue.level === "info").length;
  return `${view.total} issue(s): ${info} info, ${view.warningCount} warning(s), ${view.errorCount} error(s)`;
}
