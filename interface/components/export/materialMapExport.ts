// Tool > "Export Layer Material Map": the masks and tables of every stackup layer as a ZIP download.
import { isDesktopHost, pathExists, readBinaryFile } from "../../lib/bridge";
import { NO_PROJECT_REASON } from "../../lib/export/common";
import { findOdbArchiveForExport } from "../../lib/export/odbArchive";
import type { ProjectPayload } from "../../lib/model";
import type { AddLog } from "../shell/shellServices";
import { downloadExportFile, reportNothingToExport } from "./exportNotices";
import { runExportAction } from "./runExportAction";

export interface MaterialMapExportInput {
  project: ProjectPayload | null;
  importedFileName: string | null;
  loadedOdbFile?: File | null;
  setIsProcessing: (isProcessing: boolean) => void;
  setProgress: (progress: number) => void;
  addLog: AddLog;
  notify?: (title: string, fileName: string) => Promise<void>;
}

export const ARCHIVE_HOST = { isDesktopHost, pathExists, readBinaryFile };

export async function runMaterialMapExport(input: MaterialMapExportInput): Promise<void> {
  const { project, importedFileName, loadedOdbFile, setIsProcessing, setProgress, addLog } = input;
  if (!project) {
    reportNothingToExport(addLog, NO_PROJECT_REASON.materialMap);
    return;
  }
  setIsProcessing(true);
  setProgress(10);
  await runExportAction({
    kind: "Layer material map",
    noticeTitle: "Layer material map export complete",
    addLog,
    ...(input.notify ? { notify: input.notify } : {}),
    work: async () => {
      addLog(`Exporting layer material map: ${importedFileName || project.metadata?.sourceFileName || "project"}`, "info");
      const { archive: odbFile, problem } = await findOdbArchiveForExport(project, loadedOdbFile, ARCHIVE_HOST);
      if (problem) addLog(`${problem} The layer map is written without the product's layer features.`, "warning");
      // The map is drawn in a worker of its own, its client loaded at first use; a worker that fails to start or load fails the export.
      const { featureExportClient } = await import("./featureExportClient");
      const result = await featureExportClient().materialMap({ project, sourceFileName: importedFileName, odbFile });
      for (const warning of result.warnings ?? []) addLog(warning, "warning");
      await downloadExportFile(result.blob, result.filename);
      setProgress(100);
      return { fileName: result.filename, successLine: `Layer material map exported and downloaded: ${result.filename}` };
    },
    cleanup: () => {
      setProgress(0);
      setIsProcessing(false);
    },
  });
}
