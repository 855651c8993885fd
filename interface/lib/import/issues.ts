// What every format reader reports of its input: one issue per problem found, and the
// counts and groups a report of them holds. Readers collect issues and go on reading; an
// issue never stops an import, it only fills the diagnostics.

export type ImportIssueLevel = "info" | "warning" | "error";

/** One problem found in an input file. */
export interface ImportIssue {
  level: ImportIssueLevel;
  /** Upper-case identifier such as END_MARKER_MISMATCH. */
  code: string;
  message: string;
  /** 1-based line number (IDF issues; each reader says what it counts). */
  lineNumber?: number;
  /** Board-file section key, where known. */
  section?: string;
  /** Raw text of the offending line, where known. */
  line?: string;
}

export interface DiagnosticsGroup {
  /** The issues' section, "global" when they have none (board-file reports only). */
  section?: string;
  code: string;
  level: ImportIssueLevel;
  count: number;
  suggestion?: string;
}

export interface DiagnosticsReport {
  total: number;
  warningCount: number;
  errorCount: number;
  groups: DiagnosticsGroup[];
}

/** Summary of an ODB++ import, as its reader answers it. */
export interface OdbDiagnostics {
  total: number;
  warningCount: number;
  errorCount: number;
  issues: ImportIssue[];
}
