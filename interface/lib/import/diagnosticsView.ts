// What the diagnostics dialog shows of any import: its rows, counts and issues, and the time
// an import's diagnostics are of.

import type { ImportIssueLevel } from "./issues";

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
  /**
   * Why there is nothing to show, in place of the counts and of the empty issue list (a
   * project opened from its file keeps no import diagnostics); absent otherwise.
   */
  status?: string;
  /** File name of the JSON export. */
  filename: string;
  payload: unknown;
  warningCount: number;
  errorCount: number;
  total: number;
  issues: DiagnosticsViewIssue[];
  metadata: DiagnosticsMetadataRow[];
}

/**
 * The time an import's diagnostics are of: the import's own (epoch milliseconds), else now
 * (the time of building, for a caller that has none).
 */
export function diagnosticsTime(importedAt: number | undefined | null): Date {
  return typeof importedAt === "number" && Number.isFinite(importedAt) ? new Date(importedAt) : new Date();
}
