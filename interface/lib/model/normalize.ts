// The cleaning the store applies to every project it takes in, and the scaling of a fresh
// import to millimetres. The store, the views and the unsaved-change test work on object
// identity, so every function here returns its very input when nothing changes and copies
// only the levels that do (spread copies keep key order, so compact JSON stays comparable).
import { mmPerUnit } from "../core/unitWords";
import { resolveComponentPlanarSize } from "./placement";
import type {
  BoardOutlinePoint,
  BoardSection,
  BoardStats,
  GeoPoint,
  KeyedRecord,
  PartDefinition,
  PcbBoard,
  ProjectPayload,
} from "./types";
import { mapKeyedValues } from "./types";
import { boxSize, isArcEndPoint, isFullCirclePoint, loopsBox, pointsCoincide } from "../geometry";
import { isPositive } from "../core/numberText";

/**
 * Drops points that repeat their predecessor and closing points that repeat the first point.
 * A point ending an arc or a circle is kept as a closing point, since it carries a segment.
 */
export function cleanOutlineLoop<P extends GeoPoint>(loop: P[]): P[] {
  if (!Array.isArray(loop) || loop.length < 3) return loop;
  const kept: P[] = [loop[0]];
  for (let i = 1; i < loop.length; i += 1) {
    const point = loop[i];
    if (!isFullCirclePoint(point) && pointsCoincide(point, kept[kept.length - 1])) continue;
    kept.push(point);
  }
  while (kept.length > 2) {
    const last = kept[kept.length - 1];
    if (isFullCirclePoint(last) || isArcEndPoint(last) || !pointsCoincide(last, kept[0])) break;
    kept.pop();
  }
  if (kept.length < 3 || kept.length === loop.length) return loop;
  return kept;
}

export function normalizeBoardOutlineLoops(
  loops: BoardOutlinePoint[][] | null | undefined,
): BoardOutlinePoint[][] {
  if (!Array.isArray(loops)) return [];
  let changed = false;
  const cleaned = loops.map((loop) => {
    const next = cleanOutlineLoop(loop);
    if (next !== loop) changed = true;
    return next;
  });
  return changed ? cleaned : loops;
}

/** Drops "routeOutline" sections, which older project files kept. */
export function filterPersistedBoardSections(sections: BoardSection[] | null | undefined): BoardSection[] {
  if (!Array.isArray(sections)) return [];
  const kept = sections.filter((section) => section?.kind !== "routeOutline");
  return kept.length === sections.length ? sections : kept;
}

function normalizeStats(stats: BoardStats | undefined, loops: BoardOutlinePoint[][]): BoardStats {
  if (stats && isPositive(stats.width) && isPositive(stats.height)) return stats;
  const box = boxSize(loopsBox(loops));
  const width = stats && isPositive(stats.width) ? stats.width : box.width;
  const height = stats && isPositive(stats.height) ? stats.height : box.height;
  return stats ? { ...stats, width, height } : { width, height };
}

function normalizeParts(parts: KeyedRecord<PartDefinition>): KeyedRecord<PartDefinition> {
  return mapKeyedValues(parts, (part) => {
    const hasGeometry = Array.isArray(part?.geometry) && part.geometry.length > 0;
    if (!part || hasGeometry) return part;
    const size = resolveComponentPlanarSize(part.lengthMm, part.widthMm);
    if (size.lengthMm === part.lengthMm && size.widthMm === part.widthMm) return part;
    return { ...part, lengthMm: size.lengthMm, widthMm: size.widthMm };
  });
}

/**
 * Holds every project to the model's invariants: clean outline loops, a holes array, the
 * persisted sections only, board stats with a positive extent where the outline has one,
 * and a positive size on every part without geometry. Instances and metadata are untouched.
 * Answers `project` itself when nothing changes, so normalising twice is free.
 */
export function normalizePcbProject(project: ProjectPayload): ProjectPayload {
  const board: PcbBoard = project.board;
  const loops = normalizeBoardOutlineLoops(board.outlineLoops);
  const holes = Array.isArray(board.drilledHoles) ? board.drilledHoles : [];
  const sections = filterPersistedBoardSections(board.sections);
  const stats = normalizeStats(board.stats, loops);
  const boardUnchanged =
    loops === board.outlineLoops &&
    holes === board.drilledHoles &&
    sections === board.sections &&
    board.stats !== undefined &&
    Object.is(stats.width, board.stats.width) &&
    Object.is(stats.height, board.stats.height);
  const parts = project.parts ? normalizeParts(project.parts) : project.parts;
  if (boardUnchanged && parts === project.parts) return project;
  const nextBoard: PcbBoard = boardUnchanged
    ? board
    : { ...board, outlineLoops: loops, drilledHoles: holes, sections, stats };
  return { ...project, parts, board: nextBoard };
}

/** Millimetres per unit of a source's unit word, by the one table of unit words; mm when none is given or the table does not know it. */
export function linearUnitToMmScale(unit: string | null | undefined): number {
  return mmPerUnit(unit ?? "MM") ?? 1;
}

function scalePoint(point: GeoPoint, s: number): void {
  point.x *= s;
  point.y *= s;
  if (typeof point.arcCenterX === "number") point.arcCenterX *= s;
  if (typeof point.arcCenterY === "number") point.arcCenterY *= s;
}

function scaleLoops(loops: GeoPoint[][] | undefined, s: number): void {
  if (!Array.isArray(loops)) return;
  for (const loop of loops) if (Array.isArray(loop)) for (const point of loop) scalePoint(point, s);
}

/**
 * Scales every length of a freshly built project from `unit` to millimetres. Mutates
 * `project` in place: only for a project no one else holds yet. Section lines and the
 * parts' thermal settings (always in mm) are left alone.
 */
export function scalePcbProjectToMm(project: ProjectPayload, unit: string | null | undefined): void {
  const s = linearUnitToMmScale(unit);
  if (s === 1) return;
  const { board } = project;
  scaleLoops(board.outlineLoops, s);
  board.thicknessMm *= s;
  if (board.stats) {
    board.stats.width *= s;
    board.stats.height *= s;
  }
  for (const hole of board.drilledHoles ?? []) {
    hole.x *= s;
    hole.y *= s;
    hole.dia *= s;
  }
  if (board.stackup) {
    for (const layer of board.stackup.layers ?? []) {
      if (typeof layer.thickness === "number") layer.thickness *= s;
    }
    if (typeof board.stackup.totalThickness === "number") board.stackup.totalThickness *= s;
  }
  for (const instance of Object.values(project.instances)) {
    instance.x *= s;
    instance.y *= s;
    if (typeof instance.z === "number") instance.z *= s;
  }
  for (const part of Object.values(project.parts)) {
    if (typeof part.lengthMm === "number") part.lengthMm *= s;
    if (typeof part.widthMm === "number") part.widthMm *= s;
    if (typeof part.heightMm === "number") part.heightMm *= s;
    scaleLoops(part.geometry, s);
  }
}
