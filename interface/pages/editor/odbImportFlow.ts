// File > "Import ODB++...": the chosen archive goes to the preview worker; its answer becomes
// a new project (parts, instances, board, stackup), matched against the part library, with
// the diagnostics and summary values the diagnostics dialog shows, all of which replace the
// open project and its source only when the import has succeeded.

import type { LogLevel } from "../../lib/bridge/types";
import { errorText } from "../../lib/core";
import { matchingSkippedNotice, matchProjectWithLibrary, summarizeMatches, type GetParts } from "../../lib/matching";
import type { OdbSourceSession } from "../../lib/model";
import type { WorkspaceStore } from "../../components/workspaceStore";
import type { StageCallback } from "../../lib/archive/archiveEntry";
import {
  buildOdbDiagnosticsMetadata,
  buildOdbProject,
  odbHeightCoverage,
  withHeightCoverageIssue,
} from "../../lib/odb/odbProject";
import type { OdbRotationMode } from "../../lib/odb/rotation";
import { noticeFailure, noticeWarning } from "../../components/shell/failureNotice";
import { importErrorsNotice, noBoardReason } from "../../lib/model/importOutcome";
import type { ImportIssue, OdbDiagnostics } from "../../lib/import";
import type { OdbPreviewResult } from "../../lib/odb/previewTypes";

export interface ImportFailureToast {
  error(title: string, options?: { description?: string }): unknown;
  warning(title: string, options?: { description?: string }): unknown;
}

export interface OdbImportDeps {
  getStore: () => WorkspaceStore;
  addLog: (message: string, level?: LogLevel) => void;
  preview: (file: File, rotationMode: OdbRotationMode, onStage: StageCallback) => Promise<OdbPreviewResult>;
  getParts: GetParts;
  /** Forgets the open project file, so the new project never overwrites it. */
  resetProjectLifecycleState: () => Promise<void>;
  /** Where a failed import, and one that could not match its parts, is said on screen. */
  toast: ImportFailureToast;
  now?: () => number;
  reportError?: (error: unknown) => void;
}

const ISSUES_LOGGED = 10;
const LEVEL_WORDS: Record<string, string> = { error: "ERROR", warning: "WARN", info: "INFO" };

function logIssues(diagnostics: OdbDiagnostics, addLog: OdbImportDeps["addLog"]): void {
  if (diagnostics.issues.length === 0) return;
  addLog(`[ODB Parser] ${diagnostics.warningCount} warning(s), ${diagnostics.errorCount} error(s).`, diagnostics.errorCount > 0 ? "error" : "info");
  diagnostics.issues.slice(0, ISSUES_LOGGED).forEach((issue: ImportIssue) => {
    addLog(`[ODB Parser][${LEVEL_WORDS[issue.level] ?? "INFO"}][${issue.code}] ${issue.message}`, issue.level === "error" ? "error" : "info");
  });
  const omitted = diagnostics.issues.length - ISSUES_LOGGED;
  if (omitted > 0) addLog(`[ODB Parser] ${omitted} more issue(s) omitted`, "info");
}

/** The archive's full path where the chooser gives one (the desktop host's file objects may). */
function archivePathOf(file: File): string | null {
  const path = (file as File & { path?: unknown }).path;
  return typeof path === "string" && path.trim() !== "" ? path : null;
}

let latestRun = 0;
/** The archive of the newest import while it runs. */
let runningArchive: string | null = null;

/**
 * The import of one chosen archive. Never rejects. A newer import stops an older one that is
 * still running (its worker is ended, its answer dropped), and says so.
 */
export async function runOdbImport(file: File, rotationMode: OdbRotationMode, deps: OdbImportDeps): Promise<void> {
  const { addLog } = deps;
  const store = deps.getStore;
  const now = deps.now ?? Date.now;
  const run = ++latestRun;
  const isLatest = () => run === latestRun;
  const stopped = runningArchive;
  runningArchive = file.name;
  try {
    if (stopped !== null) {
      noticeWarning("ODB++ import stopped", `${stopped} was not imported: ${file.name} was chosen while it was still being imported.`, {
        addLog,
        toast: deps.toast,
      });
    }
    addLog(`Loading ODB++ archive: ${file.name}`, "info");
    store().setIsProcessing(true);
    store().setProgress(10);
    const started = now();

    const preview = await deps.preview(file, rotationMode, (_stage, message) => addLog(`[ODB] ${message}`, "info"));
    if (!isLatest()) return;
    const extracted = preview.debug.extractedThickness;
    const explicitThicknessMm = typeof extracted === "number" && Number.isFinite(extracted) ? extracted : null;
    logIssues(preview.debug.diagnostics, addLog);
    const runAt = now();
    addLog(`[ODB] Preview parsing finished in ${Math.round(runAt - started)} ms`, "success");
    store().setProgress(40);
    // An archive with nothing of a board in it (no ODB++ product, an empty step) is no board:
    // refused, and the open project stays.
    const noBoard = noBoardReason({ outlineLoops: preview.boardOutline, placementCount: preview.components.length }, "The archive");
    if (noBoard) {
      noticeFailure("ODB++ import failed", `${file.name}: ${noBoard}`, { addLog, toast: deps.toast });
      return;
    }

    const built = buildOdbProject(preview, file.name, archivePathOf(file));
    let project = built.project;

    addLog("[ODB] Loading thermal library for matching...", "info");
    const matchStarted = now();
    const matched = await matchProjectWithLibrary(project, { getParts: deps.getParts, setLibraryCount: store().setLibraryCount });
    if (!isLatest()) return;
    if (matched.ok) {
      project = matched.project;
      addLog(`[ODB] Thermal matching finished in ${Math.round(now() - matchStarted)} ms; active by PN: ${summarizeMatches(project).active}`, "success");
    }

    const coverage = odbHeightCoverage(project, built.directKeys);
    for (const [label, counts] of [["parts", coverage.parts], ["instances", coverage.instances]] as const) {
      addLog(`[ODB] Height coverage (${label}): direct=${counts.directParsed}, library/derived=${counts.libraryOrDerived}, missing=${counts.missing}`, counts.missing > 0 ? "info" : "success");
    }
    const diagnostics = withHeightCoverageIssue(preview.debug.diagnostics, coverage);
    const metadata = buildOdbDiagnosticsMetadata(preview, rotationMode, coverage, runAt);

    store().setProgress(60);
    // Forgotten only now: an import that fails leaves the open project, its file and its
    // source as they were.
    await deps.resetProjectLifecycleState();
    if (!isLatest()) return;
    const session: OdbSourceSession = {
      kind: "odb",
      archive: file,
      stackup: project.board.stackup ?? null,
      explicitThicknessMm,
      diagnostics,
      diagnosticsMetadata: metadata,
    };
    store().replaceProject(project, session);
    if (preview.pcbStats.thickness > 0) store().setThickness(String(preview.pcbStats.thickness));
    store().setViewMode("2d");

    if (preview.components.length === 0) {
      addLog("ODB++ loaded, but no components were parsed from EDA data.", "error");
      addLog(`ODB debug: candidates=${preview.debug.placementCandidateCount}, matched=${preview.debug.matchedPlacementPaths.length}`, "info");
    } else {
      addLog(`ODB++ preview: ${preview.components.length} components loaded`, "success");
    }
    if (preview.drilledHoles.length > 0) addLog(`ODB++ drill holes: ${preview.drilledHoles.length} parsed`, "success");

    store().setProgress(100);
    store().setImportedFileName(file.name);
    addLog(`[ODB] Import completed in ${Math.round(now() - started)} ms`, "success");
    addLog("ODB++ loaded. Use Tool -> Export ODB++ to process and download.", "success");
    const withErrors = importErrorsNotice(file.name, diagnostics.errorCount);
    if (withErrors) noticeWarning(withErrors.title, withErrors.description, { addLog, toast: deps.toast });
    // Said once the project is on screen, whose parts then lack their library values.
    if (!matched.ok) {
      const notice = matchingSkippedNotice(matched.error);
      noticeWarning(notice.title, notice.description, { addLog, toast: deps.toast });
    }
  } catch (error) {
    if (!isLatest()) return;
    (deps.reportError ?? console.error)(error);
    const reason = errorText(error);
    addLog(`ODB++ process error: ${reason}`, "error");
    deps.toast.error("ODB++ import failed", { description: `${file.name}: ${reason}` });
  } finally {
    if (isLatest()) {
      store().setIsProcessing(false);
      runningArchive = null;
    }
  }
}
