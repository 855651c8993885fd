// Tool > "Export STEP Solid" on the editor page: after the dialog, ask for the file, let
// the native side build and write the solids, and show progress and the outcome.

import { errorText, exportStepSolidFromProject } from "../../lib/bridge";
import type { LogLevel } from "../../lib/bridge/types";
import {
  nextStepProgress,
  STEP_PROGRESS_START,
  STEP_PROGRESS_TICK_MS,
  stepComponentCount,
  stepExportProject,
  stepInputProblem,
  type StepExportMode,
  withPlannedBoard,
} from "../../lib/export/stepExport";
import { exportNoticeTitle } from "../../lib/export/common";
import { folderOfPath } from "../../lib/core/basename";
import { outlineCrossingProblem, type CanvasFilter } from "../../lib/model";
import type { WorkspaceStore } from "../../components/workspaceStore";
import { pickStepOutputPath, stepFileName } from "../../components/shell/menuActions";
import { noticeFailure } from "../../components/shell/failureNotice";
import { openFolderAction } from "../../components/shell/downloadNotice";

/** How long the full bar stays before it is hidden. */
const STEP_PROGRESS_HIDE_MS = 180;

export interface StepToasts {
  error(title: string, options?: { description?: string }): unknown;
  success(title: string, options?: { description?: string; action?: { label: string; onClick: () => void } }): unknown;
}

export interface StepExportDeps {
  getStore: () => WorkspaceStore;
  addLog: (message: string, level?: LogLevel) => void;
  toast: StepToasts;
  canvas: CanvasFilter;
}

export async function runStepExport(mode: StepExportMode, { getStore, addLog, toast, canvas }: StepExportDeps): Promise<void> {
  const store = getStore();
  const project = store.pcbProject;
  if (!project) {
    noticeFailure("Export STEP failed", "No active project data available.", { addLog, toast });
    return;
  }
  // Loops that cross give no solid: refused with the board plan's reason before a file is asked for.
  const crossing = outlineCrossingProblem(project.board.outlineLoops);
  if (crossing) {
    noticeFailure("Export STEP failed", crossing, { addLog, toast });
    return;
  }
  const sent = withPlannedBoard(stepExportProject(project, mode, canvas));
  const count = Object.keys(sent.instances).length;
  if (count === 0) {
    noticeFailure("Export STEP failed", "No components matched the selected export mode.", { addLog, toast });
    return;
  }
  // What the export is given is bounded, by the same table as the native side's.
  const over = await stepInputProblem(sent);
  if (over !== null) {
    noticeFailure("Export STEP failed", over, { addLog, toast });
    return;
  }
  const outputPath = await pickStepOutputPath(stepFileName(store.importedFileName, project), addLog, toast);
  if (outputPath == null) return;

  let progress = STEP_PROGRESS_START;
  store.setIsProcessing(true);
  store.setProgress(progress);
  const timer = setInterval(() => {
    progress = nextStepProgress(progress);
    getStore().setProgress(progress);
  }, STEP_PROGRESS_TICK_MS);
  try {
    addLog(`[STEP] Generating STEP solid model (${count} components, mode=${mode})...`);
    await exportStepSolidFromProject(sent, outputPath);
    clearInterval(timer);
    getStore().setProgress(100);
    addLog(`[STEP] STEP solid exported: ${outputPath}`, "success");
    const folder = folderOfPath(outputPath);
    toast.success(exportNoticeTitle("STEP export complete", stepComponentCount(sent)), {
      description: outputPath,
      ...(folder ? { action: openFolderAction(folder) } : {}),
    });
  } catch (error) {
    console.error(error);
    clearInterval(timer);
    addLog(`[STEP] Export failed: ${errorText(error)}`, "error");
    toast.error("STEP export failed", { description: errorText(error) });
  } finally {
    clearInterval(timer);
    setTimeout(() => {
      getStore().setIsProcessing(false);
      getStore().setProgress(0);
    }, STEP_PROGRESS_HIDE_MS);
  }
}
