// The notice after a download was offered: it names the file and, in the desktop host, the
// Downloads folder it lands in, with an action that opens that folder.
import { toast } from "sonner";
import { getDownloadsDirectory, openFolder } from "../../lib/bridge";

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
