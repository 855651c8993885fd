// Finding the ODB++ source archive of a project again, for the exports that read it.
import { basename, errorText } from "../core";
import type { ProjectPayload } from "../model/types";

/** The host operations the search needs; outside the desktop host there are none. */
export interface OdbArchiveHost {
  isDesktopHost: () => boolean;
  pathExists: (path: string) => Promise<boolean>;
  readBinaryFile: (path: string) => Promise<Uint8Array>;
}

const DEFAULT_ARCHIVE_NAME = "odb_source.tgz";

export interface OdbArchiveLookup {
  /** The archive, or null. */
  archive: File | null;
  /** Why the archive the project names could not be had; null when it names none (or it was had). */
  problem: string | null;
}

/**
 * The archive imported in this run when the store still holds it, else the file named by
 * the project's `odbSourcePath` when the desktop host can still read it. A project that
 * names an archive which cannot be had answers why.
 */
export async function findOdbArchiveForExport(
  project: ProjectPayload,
  loadedOdbFile: File | null | undefined,
  host: OdbArchiveHost,
): Promise<OdbArchiveLookup> {
  if (loadedOdbFile) return { archive: loadedOdbFile, problem: null };
  const path = String(project.metadata?.odbSourcePath ?? "").trim();
  if (!path) return { archive: null, problem: null };
  const missing = (problem: string): OdbArchiveLookup => ({ archive: null, problem });
  if (!host.isDesktopHost()) return missing(`The project's ODB++ archive ${path} can be read only by the desktop program.`);
  try {
    if (!(await host.pathExists(path))) return missing(`The project's ODB++ archive cannot be found: ${path}`);
    const bytes = await host.readBinaryFile(path);
    const name =
      project.metadata.odbSourceFileName || project.metadata.sourceFileName || basename(path) || DEFAULT_ARCHIVE_NAME;
    return { archive: new File([bytes as BlobPart], name), problem: null };
  } catch (error) {
    return missing(`The project's ODB++ archive cannot be read: ${path} (${errorText(error)})`);
  }
}

/** The archive of `findOdbArchiveForExport`, or null. */
export async function resolveOdbArchiveForExport(
  project: ProjectPayload,
  loadedOdbFile: File | null | undefined,
  host: OdbArchiveHost,
): Promise<File | null> {
  return (await findOdbArchiveForExport(project, loadedOdbFile, host)).archive;
}
