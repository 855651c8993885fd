// The menu bar's routines: running an item's handler, its log function and the
// built-in handlers it offers when a page passes none.

import { toast } from "sonner";
import { appendLog, errorText, isDesktopHost, pickStepSavePath } from "../../lib/bridge";
import type { LogLevel } from "../../lib/bridge";
import type { ParsedIdfPair } from "../../lib/model";
import { NO_DIAGNOSTICS_MESSAGE, openedProjectDiagnosticsMessage } from "../../lib/idf/diagnosticsMessages";
import { fileNameWithin, outputFileName, sourceStem } from "../../lib/core/fileNames";
import type { OdbSourceSession, ProjectPayload } from "../../lib/model";
import { downloadText } from "./download";
import { notAvailable, shellServices } from "./shellServices";
import type { AddLog, DiagnosticsDocument, MenuHandler } from "./shellServices";

/** Where a menu action's unexpected failure is told: the log file and a notice. */
export interface MenuFailureReport {
  addLog: AddLog;
  notices: { error(title: string, options?: { description?: string }): unknown };
}

/**
 * Runs a menu item: its handler when there is one, else its fallback. Handlers report
 * their own results; one that throws all the same is told in the console, the log file
 * and a notice, since a desktop user never sees the console.
 */
export async function runMenuAction(
  actionName: string,
  handler: MenuHandler | null | undefined,
  fallback?: () => void,
  report: MenuFailureReport = { addLog: createAddLog(), notices: toast },
): Promise<void> {
  if (!handler) {
    fallback?.();
    return;
  }
  try {
    await handler();
  } catch (error) {
    console.error(`${actionName} failed:`, error);
    report.addLog(`${actionName} failed: ${errorText(error)}`, "error");
    report.notices.error(`${actionName} failed`, { description: errorText(error) });
  }
}

let logFailureNoticed = false;

/**
 * Says once per session, in the desktop host, that log lines are not reaching the log
 * file (its folder is a file, the disk is read-only), with the first failure's text.
 */
export function noticeLogFailureOnce(error: unknown): void {
  if (logFailureNoticed || !isDesktopHost()) return;
  logFailureNoticed = true;
  toast.warning("Log lines are not being saved", { description: errorText(error) });
}

/**
 * The menu bar's log function: a console line, then the log file without waiting. A
 * failed write goes to `onAppendFailure`, which by default says so once.
 */
export function createAddLog(
  append: (level: LogLevel, message: string) => Promise<unknown> = appendLog,
  onAppendFailure: (error: unknown) => void = noticeLogFailureOnce,
): AddLog {
  return (message, level = "info") => {
    const line = `[${level}] ${message}`;
    if (level === "error") console.error(line);
    else if (level === "success") console.info(line);
    else console.log(line);
    try {
      append(level, message).catch(onAppendFailure);
    } catch (error) {
      onAppendFailure(error);
    }
  };
}

/**
 * Proposed STEP file name's stem: the imported name, else the project's source file name,
 * else "project", by the one output-name rule (`sourceStem`: the last path component
 * without its extension, "board.tar.gz" giving "board").
 */
export function stepBaseName(importedFileName: string | null, project: ProjectPayload | null): string {
  return sourceStem(importedFileName || project?.metadata?.sourceFileName, "project");
}

/** The proposed STEP file name, by the one output-name rule. */
export function stepFileName(importedFileName: string | null, project: ProjectPayload | null): string {
  return fileNameWithin(stepBaseName(importedFileName, project), ".step");
}

export function diagnosticsFileName(boardFileName: string): string {
  return outputFileName(boardFileName, "_diagnostics.json", "diagnostics");
}

/**
 * Asks for the STEP file's path. A save dialog that fails (no desktop host, a host error) is
 * reported like a failed export, in the log and as a notice, and gives null as a cancel does.
 */
export async function pickStepOutputPath(
  defaultFileName: string,
  addLog: AddLog,
  notices: { error(title: string, options?: { description?: string }): unknown } = toast,
): Promise<string | null> {
  try {
    return await pickStepSavePath(defaultFileName);
  } catch (error) {
    console.error("STEP save dialog failed:", error);
    addLog(`[STEP] Export failed: ${errorText(error)}`, "error");
    notices.error("STEP export failed", { description: errorText(error) });
    return null;
  }
}

async function odbDiagnosticsDocument(session: OdbSourceSession, archiveName: string | null): Promise<DiagnosticsDocument> {
  const { buildOdbDiagnosticsDocument } = shellServices();
  if (!buildOdbDiagnosticsDocument) throw notAvailable("The ODB++ diagnostics report");
  return buildOdbDiagnosticsDocument(session, archiveName);
}

async function idfDiagnosticsDocument(pair: ParsedIdfPair): Promise<DiagnosticsDocument> {
  const { buildIdfDiagnosticsPayload } = shellServices();
  if (!buildIdfDiagnosticsPayload) throw notAvailable("The IDF diagnostics report");
  return { payload: await buildIdfDiagnosticsPayload(pair), filename: diagnosticsFileName(pair.emnFileName) };
}

export interface DiagnosticsInput {
  idfFiles: ParsedIdfPair | null;
  /** The open project's ODB++ import, whose diagnostics it keeps, and the archive's name. */
  odb?: { session: OdbSourceSession; archiveName: string | null } | null;
  /** The name of an open project that came from its project file, without its import's files. */
  openedProject?: string | null;
  addLog: AddLog;
}

/**
 * Built-in "Diagnostics": the diagnostics report of the open project's import (its ODB++
 * archive or its IDF board and library files), as a download.
 */
export async function runBuiltinDiagnostics({ idfFiles, odb = null, openedProject = null, addLog }: DiagnosticsInput): Promise<void> {
  // The builders fail only through their promises, which the try below awaits.
  const reading = odb ? odbDiagnosticsDocument(odb.session, odb.archiveName) : idfFiles ? idfDiagnosticsDocument(idfFiles) : null;
  if (!reading) {
    if (openedProject) {
      const message = openedProjectDiagnosticsMessage(openedProject);
      addLog(message, "error");
      toast.error("Diagnostics unavailable", { description: message });
      return;
    }
    addLog(NO_DIAGNOSTICS_MESSAGE, "error");
    toast.error("Diagnostics unavailable", { description: "Please import an IDF or ODB++ file first." });
    return;
  }
  try {
    const { payload, filename: fileName } = await reading;
    await downloadText(JSON.stringify(payload, null, 2), "application/json", fileName);
    addLog(`Diagnostics report exported: ${fileName}`, "success");
    toast.success("Diagnostics exported", { description: fileName });
  } catch (error) {
    console.error(error);
    addLog(`Diagnostics export error: ${errorText(error)}`, "error");
    toast.error("Diagnostics export failed", { description: errorText(error) });
  }
}
