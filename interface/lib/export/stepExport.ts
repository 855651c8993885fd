// The STEP export's choices on the editor page: which instances go to the native export (in
// mode "canvas" those the canvas shows, by lib/model/canvas), the board as the board plan
// has it, and the progress shown while it runs.
import { planBoard, plannedLoopOrder } from "../model/boardPlan";
import { effectiveBoardThickness } from "../model/thickness";
import { hasOwn, selectCanvasInstances, type BoardOutlinePoint, type CanvasFilter, type PcbBoard, type ProjectPayload } from "../model";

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

/**
 * The board as the native export builds it: the board plan's loops, each shape's outer
 * loop followed by its cut-outs (largest shape first, points unchanged, arcs included),
 * and only the holes the plan keeps. The native side tells the loops' roles by the same
 * rule (`plan_outline_shapes`, one solid per shape), never by their numbers: each loop's
 * points carry its position in this order. Loops the plan does not use are left out. The
 * thickness is the board's effective one (`effectiveBoardThickness`), as every view shows it.
 */
export function stepExportBoard(board: PcbBoard): PcbBoard {
  const plan = planBoard(board);
  const order = plan.shapes.length === 0 ? [] : plannedLoopOrder(board, plan);
  const outlineLoops = order.map((index, position): BoardOutlinePoint[] =>
    board.outlineLoops[index].map((point) => ({ ...point, id: position === 0 ? 0 : position })),
  );
  const kept = plan.shapes.flatMap((shape) => shape.holes).sort((a, b) => a - b);
  return {
    ...board,
    outlineLoops,
    drilledHoles: kept.map((index) => board.drilledHoles[index]),
    thicknessMm: effectiveBoardThickness({ board }).mm,
  };
}

/** The project as the native export gets it: its board as `stepExportBoard` gives it. */
export function withPlannedBoard(project: ProjectPayload): ProjectPayload {
  return { ...project, board: stepExportBoard(project.board) };
}

/** How many component solids the native export writes for the project: its instances whose part it holds. */
export function stepComponentCount(project: ProjectPayload): number {
  let count = 0;
  for (const instance of Object.values(project.instances)) if (instance && hasOwn(project.parts, instance.partId)) count += 1;
  return count;
}
