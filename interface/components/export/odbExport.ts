// Tool > "Export ODB++": the source archive rewritten for FloEFD, as a download.
import { toast } from "sonner";
import { exportErrorText, NO_PROJECT_REASON, noActiveComponentsReason, projectThermalTable } from "../../lib/export/common";
import { findOdbArchiveForExport } from "../../lib/export/odbArchive";
import type { FloefdExportResult } from "../../lib/export/floefdOdb";
import { isInstanceActive, type BoardStackup, type ProjectPayload } from "../../lib/model";
import type { AddLog } from "../shell/shellServices";
import { downloadExportFile, notifyDownloadStarted, reportNothingToExport } from "./exportNotices";
import { ARCHIVE_HOST } from "./materialMapExport";

export interface OdbExportInput {
  project: ProjectPayload | null;
  loadedOdbFile: File | null;
  odbStackup: BoardStackup | null;
  setIsProcessing: (isProcessing: boolean) => void;
  setProgress: (progress: number) => void;
  addLog: AddLog;
  notify?: (title: string, fileName: string) => Promise<void>;
}

/** Whether Tool > "Export ODB++" is offered: a project with its archive at hand or a saved path to it. */
export function canExportOdb(project: ProjectPayload | null, loadedOdbFile: File | null): boolean {
  return Boolean(project && (loadedOdbFile || String(project.metadata?.odbSourcePath ?? "").trim()));
}

/**
 * Why a project has no ODB++ archive to rewrite: an IDF board never has one; another project
 * lacks the archive it was imported from (not imported in this run, no saved path).
 */
export function noOdbArchiveReason(project: ProjectPayload): string {
  if (project.metadata?.sourceFormat === "idf") {
    const name = project.metadata.sourceFileName || "This board";
    return `Export ODB++ rewrites the ODB++ archive a project was imported from; ${name} is an IDF board, which has none. Every other export takes it.`;
  }
  return "Please import an ODB++ archive first, or reopen a project with a saved ODB source path.";
}

/** The notice's title: what was written, so an archive without records or thermal data is not announced as a plain success. */
export function odbExportNoticeTitle(result: Pick<FloefdExportResult, "cmpCount" | "keptCmpCount" | "injectedCount">): string {
  return `ODB++ export complete: ${result.keptCmpCount} of ${result.cmpCount} component records written, ${result.injectedCount} with rjb/rjc`;
}

export async function runOdbExport(input: OdbExportInput): Promise<void> {
  const { project, loadedOdbFile, odbStackup, setIsProcessing, setProgress, addLog, notify = notifyDownloadStarted } = input;
  if (!project) {
    reportNothingToExport(addLog, NO_PROJECT_REASON.odb);
    return;
  }
  if (!canExportOdb(project, loadedOdbFile)) {
    reportNothingToExport(addLog, noOdbArchiveReason(project));
    return;
  }
  const activeRefDes = Object.values(project.instances)
    .filter((instance) => instance && isInstanceActive(instance))
    .map((instance) => instance.refDes);
  const nothing = noActiveComponentsReason(project, activeRefDes);
  if (nothing) {
    reportNothingToExport(addLog, nothing);
    return;
  }
  const { archive, problem } = await findOdbArchiveForExport(project, loadedOdbFile, ARCHIVE_HOST);
  if (!archive) {
    // The project names its archive (canExportOdb above), but it cannot be had: say so, not "import one".
    addLog(`ODB++ export error: ${problem}`, "error");
    toast.error("ODB++ export failed", { description: problem });
    return;
  }
  setIsProcessing(true);
  try {
    setProgress(10);
    addLog(`Exporting ODB++: ${archive.name}`, "info");
    // The archive is rewritten in a worker of its own, its client loaded at first use; a worker that fails to start or load fails the export.
    const { featureExportClient } = await import("./featureExportClient");
    const result = await featureExportClient().floefdOdb(archive, {
      exportMode: "thermal-layers",
      activeRefDes,
      stackup: project.board.stackup ?? odbStackup,
      // The values of the project's matched parts, as every other export writes them.
      thermalTable: projectThermalTable(project),
    });
    setProgress(70);
    for (const warning of result.warnings ?? []) addLog(warning, "warning");
    await downloadExportFile(result.blob, result.filename);
    setProgress(100);
    addLog(`ODB++ exported and downloaded (${result.injectedCount} thermal injections).`, "success");
    if (result.injectedCount === 0) {
      // Only the records written are without thermal data: the inactive ones were left out.
      const written = result.keptCmpCount;
      const warning = `No component record received rjb or rjc: ${written} ${written === 1 ? "record was" : "records were"} written without thermal data.`;
      addLog(warning, "warning");
      toast.warning("ODB++ export has no thermal data", { description: warning });
    }
    await notify(odbExportNoticeTitle(result), result.filename);
  } catch (error) {
    console.error(error);
    const text = exportErrorText(error);
    addLog(`ODB++ export error: ${text}`, "error");
    toast.error("ODB++ export failed", { description: text });
  } finally {
    setIsProcessing(false);
  }
}
