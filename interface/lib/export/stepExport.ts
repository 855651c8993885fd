// The STEP export's choices on the editor page: which instances go to the native export (in
// mode "canvas" those the canvas shows, by lib/model/canvas), the board as the board plan
// has it, and the progress shown while it runs.
import { planBoard, plannedLoopOrder } from "../model/boardPlan";
import { effectiveBoardThickness } from "../model/thickness";
import { hasOwn, selectCanvasInstances, type BoardOutlinePoint, type CanvasFilter, type PcbBoard, type ProjectPayload } from "../model";
import { findWrittenProjectFault } from "../model/projectFile";
import { shownTextStart } from "../core/textBounds";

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

/** A bound on what one STEP export is given: the largest count it takes, and the things counted as a refusal names them. */
export interface StepCountBound {
  most: number;
  what: string;
}

/**
 * What one STEP export may be given, so that its time, memory and file stay within what a
 * real board needs many times over. The native export holds the same bounds
 * (src/step_export/input_bounds.h; tests/fixtures/cases/step_input_bounds.json holds both to
 * one table). `solidPoints` counts the board's outline points and, for each component whose
 * part the project holds, its part's outline points (a box four): what the file's size follows.
 */
export const STEP_INPUT_BOUNDS = {
  loopPoints: { most: 100_000, what: "points in an outline loop" },
  outlineLoops: { most: 10_000, what: "loops in an outline" },
  holes: { most: 500_000, what: "holes" },
  parts: { most: 100_000, what: "parts" },
  instances: { most: 200_000, what: "components" },
  solidPoints: { most: 2_000_000, what: "outline points in all the solids" },
} as const satisfies Record<string, StepCountBound>;

/** Points of a part's solid without an outline: its box's corners. */
const BOX_POINTS = 4;

/** "The STEP export takes at most 500000 holes: the board has 600000, 100000 too many". */
function countRefusal(bound: StepCountBound, subject: string, count: number): string {
  return `The STEP export takes at most ${bound.most} ${bound.what}: ${subject} has ${count}, ${count - bound.most} too many`;
}

function outlineRefusal(loops: readonly (readonly unknown[])[], owner: string): string | null {
  if (loops.length > STEP_INPUT_BOUNDS.outlineLoops.most) return countRefusal(STEP_INPUT_BOUNDS.outlineLoops, owner, loops.length);
  const over = loops.findIndex((loop) => loop.length > STEP_INPUT_BOUNDS.loopPoints.most);
  return over < 0 ? null : countRefusal(STEP_INPUT_BOUNDS.loopPoints, `loop ${over + 1} of ${owner}`, loops[over].length);
}

const pointCount = (loops: readonly (readonly unknown[])[]) => loops.reduce((sum, loop) => sum + loop.length, 0);

/**
 * The first count of the project as sent over its bound, said with by how much: the board's
 * loops and their points, its holes, the parts and each part's loops and points in key order,
 * the instances, the points of all the solids; null when every count is within.
 */
export function stepInputCountProblem(project: ProjectPayload): string | null {
  const board = outlineRefusal(project.board.outlineLoops, "the board outline");
  if (board !== null) return board;
  const holes = project.board.drilledHoles.length;
  if (holes > STEP_INPUT_BOUNDS.holes.most) return countRefusal(STEP_INPUT_BOUNDS.holes, "the board", holes);
  const partKeys = Object.keys(project.parts).sort();
  if (partKeys.length > STEP_INPUT_BOUNDS.parts.most) return countRefusal(STEP_INPUT_BOUNDS.parts, "the project", partKeys.length);
  for (const key of partKeys) {
    const geometry = project.parts[key].geometry;
    const over = geometry ? outlineRefusal(geometry, `part ${JSON.stringify(shownTextStart(key))}`) : null;
    if (over !== null) return over;
  }
  const instances = Object.values(project.instances);
  if (instances.length > STEP_INPUT_BOUNDS.instances.most) return countRefusal(STEP_INPUT_BOUNDS.instances, "the project", instances.length);
  let points = pointCount(project.board.outlineLoops);
  for (const instance of instances) {
    if (!hasOwn(project.parts, instance.partId)) continue;
    const geometry = project.parts[instance.partId].geometry;
    points += geometry && geometry.length > 0 ? pointCount(geometry) : BOX_POINTS;
  }
  return points > STEP_INPUT_BOUNDS.solidPoints.most ? countRefusal(STEP_INPUT_BOUNDS.solidPoints, "the project", points) : null;
}

/** The value at the start of a fault's path (board.outlineLoops[0][1].x, instances["R1"].x) and where the path ends; null when it names none. */
function valueAtPath(project: unknown, fault: string): { value: unknown; end: number } | null {
  const path = /^[A-Za-z]\w*|^\.[A-Za-z]\w*|^\[\d+\]|^\["(?:[^"\\]|\\.)*"\]/;
  let value: unknown = project;
  let end = 0;
  for (let step = path.exec(fault); step !== null; step = path.exec(fault.slice(end))) {
    const token = step[0];
    end += token.length;
    const key: string | number = token.startsWith("[\"") ? (JSON.parse(token.slice(1, -1)) as string) : token.startsWith("[") ? Number(token.slice(1, -1)) : token.replace(".", "");
    if (typeof value !== "object" || value === null || !Object.prototype.hasOwnProperty.call(value, key)) return null;
    value = (value as Record<string | number, unknown>)[key];
  }
  return end === 0 ? null : { value, end };
}

/**
 * Why the STEP export does not take the project as sent, before its file is asked for: a count
 * over its bound (`stepInputCountProblem`), else the first value the project file refuses
 * ("The STEP export cannot take instances["R1"].x = 1e+300: Coordinate must be a number from
 * -1e15 to 1e15 mm"), checked in turns of the page; null when it takes the project. The
 * native export refuses the same with the same words.
 */
export async function stepInputProblem(project: ProjectPayload, pause?: () => Promise<void>): Promise<string | null> {
  const count = stepInputCountProblem(project);
  if (count !== null) return count;
  const fault = await findWrittenProjectFault(project, pause);
  if (fault === null) return null;
  const at = valueAtPath(project, fault);
  if (at !== null && typeof at.value === "number" && fault.startsWith(": ", at.end)) {
    return `The STEP export cannot take ${fault.slice(0, at.end)} = ${String(at.value)}${fault.slice(at.end)}`;
  }
  return `The STEP export cannot take the project: it does not pass the .ovproj structure check at ${fault}`;
}
