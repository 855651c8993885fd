// How an export's file reaches the user: a browser download (the desktop host saves it in
// the Downloads folder) and a notice that says where it went.
import { toast } from "sonner";
import { getDownloadsDirectory, openFolder } from "../../lib/bridge";
import { downloadBlob } from "../shell/download";

export { reportNothingToExport } from "../shell/downloadNotice";

export function downloadExportFile(blob: Blob, fileName: string): void {
  downloadBlob(blob, fileName);
}

/** The folder downloads go to, or null outside the desktop host or when the host fails. */
async function downloadsFolder(getFolder: () => Promise<string>): Promise<string | null> {
  try {
    const folder = await getFolder();
    return folder ? folder : null;
  } catch {
    return null;
  }
}

/** A success notice naming the file and, inside the desktop host, the Downloads folder with "Open folder". */
export async function notifyDownloadStarted(
  title: string,
  fileName: string,
  getFolder: () => Promise<string> = getDownloadsDirectory,
): Promise<void> {
  const folder = await downloadsFolder(getFolder);
  if (!folder) {
    toast.success(title, { description: `${fileName} download started.` });
    return;
  }
  toast.success(title, {
    description: `${fileName} download started. Path: ${folder}`,
    action: {
      label: "Open folder",
      onClick: () => void openFolder(folder).catch((error: unknown) => console.error("Open folder failed:", error)),
    },
  });
}
