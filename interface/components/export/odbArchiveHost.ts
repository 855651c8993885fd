// The desktop host's file operations for finding a project's ODB++ archive again.
import { isDesktopHost, pathExists, readBinaryFile } from "../../lib/bridge";
import { resolveOdbArchiveForExport } from "../../lib/export/odbArchive";
import type { OdbArchiveHost } from "../../lib/export";
import type { ProjectPayload } from "../../lib/model";

export const BRIDGE_ODB_ARCHIVE_HOST: OdbArchiveHost = { isDesktopHost, pathExists, readBinaryFile };

/** The archive loaded in this run, else the one at the project's stored path, else null. */
export function resolveProjectOdbArchive(project: ProjectPayload, loadedOdbFile: File | null | undefined): Promise<File | null> {
  return resolveOdbArchiveForExport(project, loadedOdbFile, BRIDGE_ODB_ARCHIVE_HOST);
}
