// How an export's file reaches the user: a browser download (the desktop host saves it in
// the Downloads folder, and the export waits until it says the file is whole) and a notice
// that says where it went.
import { downloadBlob } from "../shell/download";

export { notifyDownloadStarted, reportNothingToExport } from "../shell/downloadNotice";

/** Resolves once the file is whole on disk; rejects with the host's words when it was not written. */
export function downloadExportFile(blob: Blob, fileName: string): Promise<void> {
  return downloadBlob(blob, fileName);
}
