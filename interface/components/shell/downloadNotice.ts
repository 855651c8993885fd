// The notices of an export: after a download was offered, one that names the file and, in
// the desktop host, the Downloads folder it lands in, with an action that opens that folder;
// and the one of an export that had nothing to export.
import { toast } from "sonner";
import { basename, errorText, getDownloadsDirectory, openFolder } from "../../lib/bridge";
import { folderOfPath } from "../../lib/core/basename";
import { downloadDestinationOf, type DownloadDestination } from "./downloadDestinations";
import { noticeFailure } from "./failureNotice";
import type { AddLog } from "./shellServices";

/**
 * An export that stops before it starts because there is nothing to export (no project, no
 * active component, no archive): the reason goes to the log and, as an error notice, on screen.
 */
export function reportNothingToExport(addLog: AddLog, reason: string): void {
  addLog(reason, "error");
  toast.error("Nothing to export", { description: reason });
}

/** The folder downloads go to, or null outside the desktop host or when the host fails. */
async function downloadsFolder(getFolder: () => Promise<string>): Promise<string | null> {
  try {
    const folder = await getFolder();
    return folder ? folder : null;
  } catch {
    return null; // outside the desktop host, or no Downloads folder: the notice names none
  }
}

/**
 * Has the host open a saved file or its folder; when it cannot (no application for it, the
 * folder gone), a notice and a log line say so, as every failure is told.
 */
export function openSaved(path: string, what: "file" | "folder", open: (path: string) => Promise<unknown>): void {
  open(path).catch((error: unknown) => {
    console.error(`Open ${what} failed:`, error);
    noticeFailure(`Open ${what} failed`, `${path}: ${errorText(error)}`);
  });
}

/** The "Open folder" action of a notice (`openSaved`). */
export function openFolderAction(folder: string, open: (folder: string) => Promise<unknown> = openFolder): { label: string; onClick: () => void } {
  return { label: "Open folder", onClick: () => openSaved(folder, "folder", open) };
}

/** How long the notice waits for the host to say where the download went before it shows. */
const FIRST_ANSWER_WAIT_MS = 250;

/**
 * The success notice of a download offered as `fileName`. Where the host says it saved the
 * file under another name (" (1)" because the name was taken), the notice names that file:
 * it waits a moment for the host's answer, and an answer that comes later updates it. With
 * a `warning` (the file leaves something out) it is a warning notice that says it first.
 */
export async function notifyDownloadStarted(
  title: string,
  fileName: string,
  getFolder: () => Promise<string> = getDownloadsDirectory,
  savedAs: (fileName: string) => Promise<DownloadDestination | null> = downloadDestinationOf,
  warning?: string,
): Promise<void> {
  const notice = warning ? toast.warning : toast.success;
  const lead = warning ? `${warning} ` : "";
  const answer = savedAs(fileName);
  const early = await Promise.race([answer, new Promise<undefined>((resolve) => setTimeout(() => resolve(undefined), FIRST_ANSWER_WAIT_MS))]);
  const show = async (saved: DownloadDestination | null, id?: string | number) => {
    const shownName = saved ? basename(saved.path) : fileName;
    const folder = (saved ? folderOfPath(saved.path) : null) ?? (await downloadsFolder(getFolder));
    const same = id === undefined ? {} : { id };
    if (folder) {
      return notice(title, {
        ...same,
        description: `${lead}${shownName} download started. Path: ${folder}`,
        action: openFolderAction(folder),
      });
    }
    return notice(title, { ...same, description: `${lead}${shownName} download started.` });
  };
  const id = await show(early ?? null);
  if (early !== undefined) return;
  // Not waited for: the export is over, only the notice may change.
  void answer.then((late) => (late ? show(late, id) : undefined));
}
