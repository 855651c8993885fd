// The STEP export's choices on the editor page: which instances go to the native export (in
// mode "canvas" those the canvas shows, by lib/model/canvas), the progress shown while it
// runs, and where the written file lies.
import { selectCanvasInstances, type CanvasFilter, type ProjectPayload } from "../model";

export type StepExportMode = "all" | "canvas";

/** The project as sent: unchanged for "all", else a copy holding only the canvas's instances. */
export function stepExportProject(project: ProjectPayload, mode: StepExportMode, canvas: CanvasFilter): ProjectPayload {
  if (mode === "all") return project;
  return { ...project, instances: selectCanvasInstances(project, canvas) };
}

export const STEP_PROGRESS_START = 5;
export const STEP_PROGRESS_CEILING = 92;
export const STEP_PROGRESS_TICK_MS = 220;

/** One tick of the progress bar while the native export runs: fast at first, never past 92. */
export function nextStepProgress(progress: number): number {
  const step = Math.max(1, Math.floor((STEP_PROGRESS_CEILING - progress) * 0.18));
  return Math.min(progress + step, STEP_PROGRESS_CEILING);
}

/** The folder of a written file, or null when the path names none. */
export function stepOutputFolder(path: string): string | null {
  const trimmed = path.replace(/[/\\]+$/, "");
  const cut = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  return cut > 0 ? trimmed.slice(0, cut) : null;
}
