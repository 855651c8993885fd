// A thermal-model file named in the library is offered as a download of its bytes, under
// its own file name; it is never handed to the system to open.
import { basename } from "../core/basename";

export interface ThermalModelDownloadDeps {
  readBinaryFile: (path: string) => Promise<Uint8Array>;
  /** Settles once the file is written (or was not). */
  download: (blob: Blob, fileName: string) => Promise<void> | void;
}

/** Reads the file at `path` and offers it as a download; rejects when it cannot be read or written. */
export async function downloadThermalModel(path: string, deps: ThermalModelDownloadDeps): Promise<string> {
  const trimmed = path.trim();
  if (trimmed === "") throw new Error("No thermal model file");
  const bytes = await deps.readBinaryFile(trimmed);
  const fileName = basename(trimmed) || "thermal-model";
  await deps.download(new Blob([bytes as BlobPart], { type: "application/octet-stream" }), fileName);
  return fileName;
}
