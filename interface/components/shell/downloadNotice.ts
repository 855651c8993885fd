// The notices of an export: after a download was offered, one that names the file and, in
// the desktop host, the Downloads folder it lands in, with an action that opens that folder;
// and the one of an export that had nothing to export.
import { toast } from "sonner";
import { basename, getDownloadsDirectory, openFolder } from "../../lib/bridge";
import { downloadDestinationOf, type DownloadDestination } from "./downloadDestinations";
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
 * The success notice of a download offered as `fileName`. Where the host says it saved the
 * file under another name (" (1)" because the name was taken), the notice names that file.
 */
export async function notifyDownloadStarted(
  title: string,
  fileName: string,
  getFolder: () => Promise<string> = getDownloadsDirectory,
  savedAs: (fileName: string) => Promise<DownloadDestination | null> = downloadDestinationOf,
): Promise<void> {
  const saved = await savedAs(fileName);
  const cut = saved ? saved.path.lastIndexOf("/") : -1;
  const shownName = saved ? basename(saved.path) : fileName;
  const folder = saved && cut > 0 ? saved.path.slice(0, cut) : await downloadsFolder(getFolder);
  if (folder) {
    const where = folder;
    toast.success(title, {
      description: `${shownName} download started. Path: ${where}`,
      action: {
        label: "Open folder",
        onClick: () => void openFolder(where).catch((error: unknown) => console.error("Open folder failed:", error)),
      },
    });
  } else {
    toast.success(title, { description: `${shownName} download started.` });
  }
}
