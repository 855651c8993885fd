// The export handlers of the editor page and the menu bar: each one checks the project,
// builds its file, offers it as a download and reports the result in the log and a notice.
import { useMemo } from "react";
import { EXPORT_FAILURE, NO_PROJECT_REASON } from "../../lib/export/common";
import type { ExportMaterial } from "../../lib/export";
import { effectiveBoardThickness, keyedKeys, type ProjectPayload } from "../../lib/model";
import type { ProjectExportActionsInput } from "../shell/shellServices";
import { downloadExportFile, reportNothingToExport } from "./exportNotices";
import { runMaterialMapExport } from "./materialMapExport";
import { runExportAction } from "./runExportAction";

export interface ThermalViaExportOptions {
  sideFilter?: string | null;
  material: ExportMaterial;
  thicknessMm?: number | null;
}

export interface ThermalPadExportOptions {
  sideFilter?: string | null;
  material: ExportMaterial;
  padThicknessMm?: number | null;
  pcbThicknessMm?: number | null;
}

export interface ProjectExportHandlers {
  handleExportIdf: () => Promise<void>;
  handleExportCleanedEcxml: () => Promise<void>;
  handleExportEcxml: (options: ThermalViaExportOptions) => Promise<void>;
  handleExportThermalPadEcxml: (options: ThermalPadExportOptions) => Promise<void>;
  handleExportMaterialMap: () => Promise<void>;
}

/** A project with something to export: instances and at least one outline loop. */
function hasBoardData(project: ProjectPayload | null): project is ProjectPayload {
  return (
    project != null &&
    project.instances != null &&
    keyedKeys(project.instances).length > 0 &&
    Array.isArray(project.board?.outlineLoops) &&
    project.board.outlineLoops.length > 0
  );
}

function finite(value: number | null | undefined): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

export function createProjectExportHandlers(input: ProjectExportActionsInput): ProjectExportHandlers {
  const { project, importedFileName, includeHoles, setIsProcessing, setProgress, addLog, loadedOdbFile } = input;

  const handleExportIdf = async () => {
    if (!hasBoardData(project)) {
      reportNothingToExport(addLog, NO_PROJECT_REASON.floTherm);
      return;
    }
    await runExportAction({
      kind: "FloTHERM",
      noticeTitle: "FloTHERM export complete",
      addLog,
      work: async () => {
        setIsProcessing(true);
        setProgress(10);
        addLog(`Exporting FloTHERM IDF package: ${importedFileName || "project"}`);
        // The writers come with their first use; a chunk that fails to load fails the export.
        const { exportIdfFromCanonicalProject } = await import("../../lib/export/idfPair");
        const result = await exportIdfFromCanonicalProject({ project, sourceFileName: importedFileName, includeHoles });
        setProgress(80);
        await downloadExportFile(result.blob, result.filename);
        setProgress(100);
        const count = result.exportedComponentCount ?? 0;
        return {
          fileName: result.filename,
          successLine: `FloTHERM IDF package exported and downloaded (${count} components).`,
          instanceCount: count,
          ...(result.leftOut ? { leftOut: result.leftOut } : {}),
          ...(result.note ? { note: result.note } : {}),
        };
      },
      cleanup: () => setIsProcessing(false),
    });
  };

  const handleExportCleanedEcxml = async () => {
    if (!hasBoardData(project)) {
      reportNothingToExport(addLog, NO_PROJECT_REASON.cleanedEcxml);
      return;
    }
    await runExportAction({
      kind: "Cleaned ECXML",
      noticeTitle: "Cleaned ECXML export complete",
      addLog,
      work: async () => {
        const { exportCleanedEcxmlFromCanonicalProject } = await import("../../lib/export/ecxml");
        const result = await exportCleanedEcxmlFromCanonicalProject({ project, sourceFileName: importedFileName });
        await downloadExportFile(result.blob, result.filename);
        return {
          fileName: result.filename,
          successLine: `Cleaned ECXML exported and downloaded: ${result.filename}`,
          instanceCount: result.exportedComponentCount,
          ...(result.leftOut ? { leftOut: result.leftOut } : {}),
        };
      },
    });
  };

  const handleExportEcxml = async ({ sideFilter, material, thicknessMm }: ThermalViaExportOptions) => {
    if (!project) {
      reportNothingToExport(addLog, NO_PROJECT_REASON.thermalViaEcxml);
      return;
    }
    await runExportAction({
      kind: "ECXML",
      noticeTitle: "ECXML export complete",
      addLog,
      work: async () => {
        const { exportEcxmlFromCanonicalProject } = await import("../../lib/export/ecxml");
        const result = await exportEcxmlFromCanonicalProject({
          project,
          sourceFileName: importedFileName,
          anchorMode: "lower-left",
          sideFilter: sideFilter ?? "both",
          material,
          thicknessOverrideMm: thicknessMm,
        });
        await downloadExportFile(result.blob, result.filename);
        return { fileName: result.filename, successLine: `ECXML exported and downloaded: ${result.filename}`, instanceCount: result.exportedComponentCount };
      },
    });
  };

  const handleExportThermalPadEcxml = async (options: ThermalPadExportOptions) => {
    if (!project) {
      reportNothingToExport(addLog, NO_PROJECT_REASON.thermalPadEcxml);
      return;
    }
    await runExportAction({
      kind: "Thermal pad ECXML",
      noticeTitle: "Thermal pad ECXML export complete",
      addLog,
      work: async () => {
        const padThicknessMm = finite(options.padThicknessMm) ? options.padThicknessMm : 1;
        const sideFilter = options.sideFilter ?? "both";
        const pcbThicknessMm = finite(options.pcbThicknessMm) ? options.pcbThicknessMm : effectiveBoardThickness(project).mm;
        if (sideFilter !== "bottom" && !(Number.isFinite(pcbThicknessMm) && pcbThicknessMm > 0)) {
          throw new Error(EXPORT_FAILURE.padBoardThickness);
        }
        const { exportThermalPadEcxmlFromCanonicalProject } = await import("../../lib/export/ecxml");
        const result = await exportThermalPadEcxmlFromCanonicalProject({
          project,
          sourceFileName: importedFileName,
          sideFilter,
          material: options.material,
          padThicknessMm,
          pcbThicknessOverrideMm: pcbThicknessMm,
        });
        await downloadExportFile(result.blob, result.filename);
        return { fileName: result.filename, successLine: `Thermal pad ECXML exported and downloaded: ${result.filename}`, instanceCount: result.exportedComponentCount };
      },
    });
  };

  // The masks come from the archive loaded in this run, else from the project's source archive found again.
  const handleExportMaterialMap = () =>
    runMaterialMapExport({ project, importedFileName, loadedOdbFile, setIsProcessing, setProgress, addLog });

  return { handleExportIdf, handleExportCleanedEcxml, handleExportEcxml, handleExportThermalPadEcxml, handleExportMaterialMap };
}

/** The handlers over the given project; new handlers whenever an input changes. */
export function useProjectExportActions(input: ProjectExportActionsInput): ProjectExportHandlers {
  const { project, importedFileName, includeHoles, setIsProcessing, setProgress, addLog, loadedOdbFile } = input;
  return useMemo(
    () => createProjectExportHandlers({ project, importedFileName, includeHoles, setIsProcessing, setProgress, addLog, loadedOdbFile }),
    [project, importedFileName, includeHoles, setIsProcessing, setProgress, addLog, loadedOdbFile],
  );
}
