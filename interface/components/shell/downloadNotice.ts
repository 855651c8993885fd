// The notices of an export: after a download was offered, one that names the file and, in
// the desktop host, the Downloads folder it lands in, with an action that opens that folder;
// and the one of an export that had nothing to export.
import { toast } from "sonner";
import { getDownloadsDirectory, openFolder } from "../../lib/bridge";
import type { AddLog } from "./shellServices";

/**
 * An export that stops before it starts because there is nothing to export (no project, no
 * active component, no archive): the reason goes to the log and, as an error notice, on screen.
 */
export function reportNothingToExport(addLog: AddLog, reason: string): void {
  addLog(reason, "error");
  toast.error("Nothing to export", { description: reason });
}

export async function notifyDownloadStarted(title: string, fileName: string): Promise<void> {
  let folder: string | null;
  try {
    folder = await getDownloadsDirectory();
  } catch {
    folder = null; // outside the desktop host, or no Downloads folder: the notice names none
  }
  if (folder) {
    const where = folder;
    toast.success(title, {
      description: `${fileName} download started. Path: ${where}`,
      action: {
        label: "Open folder",
        onClick: () => void openFolder(where).catch((error: unknown) => console.error("Open folder failed:", error)),
      },
    });
  } else {
    toast.success(title, { description: `${fileName} download started.` });
  }
}
