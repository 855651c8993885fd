// Every download of the page starts here; inside the desktop host each one is announced to
// the tracker of the host's answers first (see downloadDestinations.ts), and is done only
// once the host says its file is whole on disk.
import { isDesktopHost } from "../../lib/bridge";
import { expectDownload, isWatchingDownloads, watchDownloadDestinations, type DownloadOutcome } from "./downloadDestinations";

/** What a download that the host did not confirm fails with: the host's words, or why there are none. */
function downloadFailureText(fileName: string, outcome: Exclude<DownloadOutcome, { kind: "written" }>): string {
  if (outcome.kind === "failed") return outcome.reason;
  return `The program did not say whether ${fileName} was written to the Downloads folder; look there before using it.`;
}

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

/**
 * Offers data as a file download through a temporary object address. In the desktop host it
 * resolves once the host says the file is whole on disk and rejects with the host's words
 * (a text, as a command's failure) when it was not written; in a browser, once offered.
 */
export async function downloadBlob(blob: Blob, fileName: string): Promise<void> {
  if (!isDesktopHost()) {
    clickDownload(blob, fileName);
    return;
  }
  const outcome = expectDownload(fileName);
  // The host's answer must find a listener: the very first download waits for the subscription.
  if (!isWatchingDownloads()) await watchDownloadDestinations();
  clickDownload(blob, fileName);
  const ended = await outcome;
  if (ended.kind !== "written") throw downloadFailureText(fileName, ended);
}

/** Offers a text as a file download; settles as downloadBlob does. */
export function downloadText(text: string, type: string, fileName: string): Promise<void> {
  return downloadBlob(new Blob([text], { type }), fileName);
}
