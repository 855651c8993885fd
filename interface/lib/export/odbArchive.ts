// Finding the ODB++ source archive of a project again, for the exports that read it.
import type { ProjectPayload } from "../model/types";

/** The host operations the search needs; outside the desktop host there are none. */
export interface OdbArchiveHost {
  isDesktopHost: () => boolean;
  pathExists: (path: string) => Promise<boolean>;
  readBinaryFile: (path: string) => Promise<Uint8Array>;
}

const DEFAULT_ARCHIVE_NAME = "odb_source.tgz";

function lastPathPart(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] ?? "";
}

/**
 * The archive imported in this run when the editor still holds it, else the file named by
 * the project's `odbSourcePath` when the desktop host can still read it, else null.
 */
export async function resolveOdbArchiveForExport(
  project: ProjectPayload,
  loadedOdbFile: File | null | undefined,
  host: OdbArchiveHost,
): Promise<File | null> {
  if (loadedOdbFile) return loadedOdbFile;
  try {
    const path = String(project.metadata?.odbSourcePath ?? "").trim();
    if (!path || !host.isDesktopHost()) return null;
    if (!(await host.pathExists(path))) return null;
    const bytes = await host.readBinaryFile(path);
    const name =
      project.metadata.odbSourceFileName || project.metadata.sourceFileName || lastPathPart(path) || DEFAULT_ARCHIVE_NAME;
    return new File([bytes as BlobPart], name);
  } catch {
    return null;
  }
}
