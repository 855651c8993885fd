// How an export's file reaches the user: a browser download (the desktop host saves it in
// the Downloads folder) and a notice that says where it went.
import { downloadBlob } from "../shell/download";

export { notifyDownloadStarted, reportNothingToExport } from "../shell/downloadNotice";

export function downloadExportFile(blob: Blob, fileName: string): void {
  downloadBlob(blob, fileName);
}
