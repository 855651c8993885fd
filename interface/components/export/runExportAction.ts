// The frame every export handler runs in: the work, then its success log line and notice;
// a file that leaves part of the board out is announced as incomplete, with what it left
// out, never as a success; one that names something otherwise than the project does is
// announced as complete, its notice saying that first; an export with nothing to write says
// "Nothing to export" and why; any failure is logged and shown as an error notice, never
// left in the console only.
import { toast } from "sonner";
import { exportErrorText, exportNoticeTitle, NothingToExportError } from "../../lib/export/common";
import type { AddLog } from "../shell/shellServices";
import { notifyDownloadStarted, reportNothingToExport } from "./exportNotices";

export interface ExportOutcome {
  /** The downloaded file's name, for the notice. */
  fileName: string;
  successLine: string;
  /** How many component instances the file holds; the notice says it. */
  instanceCount?: number;
  /** What of the board the file could not hold: the export is incomplete, and says this. */
  leftOut?: string;
  /** What the file names otherwise than the project does: the export is whole, and its notice says this first. */
  note?: string;
}


export interface ExportAction {
  /** "FloTHERM", "Cleaned ECXML", ...: the log's and the failure notice's first word(s). */
  kind: string;
  noticeTitle: string;
  addLog: AddLog;
  /** Builds and downloads the file. */
  work: () => Promise<ExportOutcome>;
  /** Runs last, after success or failure (progress bar reset). */
  cleanup?: () => void;
  /** The download's notice; a `warning` makes it a warning that says it first. */
  notify?: (title: string, fileName: string, warning?: string) => Promise<void>;
}

const notifyDownload = (title: string, fileName: string, warning?: string) =>
  notifyDownloadStarted(title, fileName, undefined, undefined, warning);

export async function runExportAction({ kind, noticeTitle, addLog, work, cleanup, notify = notifyDownload }: ExportAction): Promise<void> {
  try {
    const outcome = await work();
    if (outcome.leftOut) {
      addLog(`${outcome.successLine} Incomplete: ${outcome.leftOut}`, "warning");
      await notify(exportNoticeTitle(`${kind} export incomplete`, outcome.instanceCount), outcome.fileName, outcome.leftOut);
      return;
    }
    addLog(outcome.successLine, "success");
    if (outcome.note) addLog(outcome.note, "warning");
    const title = exportNoticeTitle(noticeTitle, outcome.instanceCount);
    await (outcome.note ? notify(title, outcome.fileName, outcome.note) : notify(title, outcome.fileName));
  } catch (error) {
    if (error instanceof NothingToExportError) {
      reportNothingToExport(addLog, error.message);
      return;
    }
    console.error(error);
    const text = exportErrorText(error);
    addLog(`${kind} export error: ${text}`, "error");
    toast.error(`${kind} export failed`, { description: text });
  } finally {
    cleanup?.();
  }
}
