// Every download of the page starts here; inside the desktop host each one is announced to
// the tracker of the host's answers first (see downloadDestinations.ts).
import { isDesktopHost } from "../../lib/bridge";
import { expectDownload, isWatchingDownloads, watchDownloadDestinations } from "./downloadDestinations";

function clickDownload(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The download has taken the data once the click ran; release the address a little later.
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/** Offers data as a file download through a temporary object address. */
export function downloadBlob(blob: Blob, fileName: string): void {
  if (!isDesktopHost()) {
    clickDownload(blob, fileName);
    return;
  }
  expectDownload(fileName);
  // The host's answer must find a listener: the very first download waits for the subscription.
  if (isWatchingDownloads()) clickDownload(blob, fileName);
  else void watchDownloadDestinations().then(() => clickDownload(blob, fileName));
}

/** Offers a text as a file download. */
export function downloadText(text: string, type: string, fileName: string): void {
  downloadBlob(new Blob([text], { type }), fileName);
}
