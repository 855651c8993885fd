// A thermal-model file named in the library is offered as a download of its bytes, under
// its own file name; it is never handed to the system to open.
import { basename } from "../core/basename";

export interface ThermalModelDownloadDeps {
  readBinaryFile: (path: string) => Promise<Uint8Array>;
  download: (blob: Blob, fileName: string) => void;
}

/** Reads the file at `path` and offers it as a download; rejects when it cannot be read. */
export async function downloadThermalModel(path: string, deps: ThermalModelDownloadDeps): Promise<string> {
  const trimmed = path.trim();
  if (trimmed === "") throw new Error("No thermal model file");
  const bytes = await deps.readBinaryFile(trimmed);
  const fileName = basename(trimmed) || "thermal-model";
  deps.download(new Blob([bytes as BlobPart], { type: "application/octet-stream" }), fileName);
  return fileName;
}
