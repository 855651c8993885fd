// The board as the layer map sees it: the board plan's loops (arcs and circles expanded),
// its box, its holes and the grid of cells laid over it.
import { planBoard, plannedBoardBox } from "../model/boardPlan";
import { arcSegment, isArcEndPoint, loopFullCircle } from "../model/geometry";
import type { BoardHole, GeoPoint, PcbBoard } from "../model/types";

export interface XY {
  x: number;
  y: number;
}

export interface MapBox {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export interface MapHole {
  x: number;
  y: number;
  radius: number;
}

/** One byte per cell of a grid, row-major from row 0 (lowest y); 1 = occupied. */
export type CellMask = Uint8Array;

export interface MapGrid {
  columns: number;
  rows: number;
  box: MapBox;
}

/** Largest angle, in radians, one straight piece of an expanded arc may span. */
const ARC_STEP_RAD = Math.PI / 36;
const MIN_HOLE_RADIUS_MM = 0.1;
const MIN_GRID_CELLS = 80;
const GRID_SCALE = 160;

function arcPoints(cx: number, cy: number, radius: number, start: number, sweep: number): XY[] {
  const steps = Math.max(1, Math.ceil(Math.abs(sweep) / ARC_STEP_RAD));
  const points: XY[] = [];
  for (let step = 1; step <= steps; step += 1) {
    const angle = start + (sweep * step) / steps;
    points.push({ x: cx + radius * Math.cos(angle), y: cy + radius * Math.sin(angle) });
  }
  return points;
}

/** The sweep from `start` to `end` in the given direction, in (0, 2π]. */
function directedSweep(start: number, end: number, counterClockwise: boolean): number {
  const full = Math.PI * 2;
  let sweep = counterClockwise ? end - start : start - end;
  sweep = ((sweep % full) + full) % full;
  if (sweep === 0) sweep = full;
  return counterClockwise ? sweep : -sweep;
}

/**
 * A loop's vertices with every arc replaced by short chords, and a loop holding a full
 * circle replaced by that circle as a polygon.
 */
export function expandLoop(loop: readonly GeoPoint[]): XY[] {
  const circle = loopFullCircle(loop);
  if (circle) {
    if (!(circle.radius > 0)) return [];
    return arcPoints(circle.cx, circle.cy, circle.radius, 0, Math.PI * 2);
  }
  const points: XY[] = [];
  loop.forEach((point, index) => {
    const arc = index > 0 && isArcEndPoint(point) ? arcSegment(loop[index - 1], point) : null;
    if (!arc) {
      points.push({ x: point.x, y: point.y });
      return;
    }
    const sweep = directedSweep(arc.startAngle, arc.endAngle, arc.counterClockwise);
    const chords = arcPoints(arc.cx, arc.cy, arc.radius, arc.startAngle, sweep);
    chords[chords.length - 1] = { x: point.x, y: point.y };
    points.push(...chords);
  });
  return points.filter((point) => Number.isFinite(point.x) && Number.isFinite(point.y));
}

function statsSide(value: unknown): number {
  const number = Number(value);
  return Number.isFinite(number) && number !== 0 ? number : 1;
}

function statsRectangle(board: Pick<PcbBoard, "stats">): XY[] {
  const w = statsSide(board.stats?.width);
  const h = statsSide(board.stats?.height);
  return [
    { x: 0, y: 0 },
    { x: w, y: 0 },
    { x: w, y: h },
    { x: 0, y: h },
  ];
}

/** Where the board's material is, as the layer map tests cells against it. */
export interface BoardRegion {
  /** Rings whose even-odd union is the material: each planned shape's outer loop and its cut-outs. */
  rings: XY[][];
  holes: MapHole[];
  box: MapBox;
}

/**
 * The board plan's shapes as expanded rings, the holes it keeps and the exact box of its
 * outer loops. A board whose loops make no shape is the stats rectangle from the origin,
 * with every finite hole.
 */
export function boardRegion(board: Pick<PcbBoard, "outlineLoops" | "drilledHoles" | "stats">): BoardRegion {
  const plan = planBoard(board);
  const box = plannedBoardBox(board, plan);
  const rings = plan.shapes
    .flatMap((shape) => [shape.outer, ...shape.cutouts])
    .map((index) => expandLoop(board.outlineLoops[index]))
    .filter((ring) => ring.length >= 3);
  if (!box || rings.length === 0) {
    const rectangle = statsRectangle(board);
    return { rings: [rectangle], holes: mapHoles(board.drilledHoles), box: polygonBox(rectangle) };
  }
  const kept = plan.shapes.flatMap((shape) => shape.holes).map((index) => board.drilledHoles[index]);
  return { rings, holes: mapHoles(kept), box };
}

export function polygonBox(points: readonly XY[]): MapBox {
  const box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
  for (const { x, y } of points) {
    box.minX = Math.min(box.minX, x);
    box.minY = Math.min(box.minY, y);
    box.maxX = Math.max(box.maxX, x);
    box.maxY = Math.max(box.maxY, y);
  }
  return box;
}

export function mapHoles(holes: readonly BoardHole[] | undefined): MapHole[] {
  return (holes ?? [])
    .map((hole) => ({ x: Number(hole.x), y: Number(hole.y), radius: Math.max(MIN_HOLE_RADIUS_MM, Number(hole.dia) / 2 || 0) }))
    .filter((hole) => Number.isFinite(hole.x) && Number.isFinite(hole.y));
}

function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

export function gridOver(box: MapBox): MapGrid {
  const w = Math.max(box.maxX - box.minX, 1);
  const h = Math.max(box.maxY - box.minY, 1);
  return {
    columns: Math.max(MIN_GRID_CELLS, roundHalfUp((w / h) * GRID_SCALE)),
    rows: Math.max(MIN_GRID_CELLS, roundHalfUp((h / w) * GRID_SCALE)),
    box,
  };
}

export function cellWidth(grid: MapGrid): number {
  return Math.max(1e-6, grid.box.maxX - grid.box.minX) / grid.columns;
}

export function cellHeight(grid: MapGrid): number {
  return Math.max(1e-6, grid.box.maxY - grid.box.minY) / grid.rows;
}

export function cellCentreX(grid: MapGrid, column: number): number {
  return grid.box.minX + (column + 0.5) * cellWidth(grid);
}

export function cellCentreY(grid: MapGrid, row: number): number {
  return grid.box.minY + (row + 0.5) * cellHeight(grid);
}

/**
 * Calls `visit` with the index of every cell whose centre lies inside the polygon by the
 * even-odd rule of `pointInPolygon` (lib/geometry), with the same arithmetic, so the cells
 * are the same.
 * Each row finds where the edges cross it once and walks its cells along those crossings:
 * a polygon of many vertices costs its edge count per row instead of per cell.
 */
export function forCellsInsidePolygon(grid: MapGrid, points: readonly XY[], visit: (index: number) => void): void {
  const box = polygonBox(points);
  const range = cellRange(grid, box.minX, box.minY, box.maxX, box.maxY);
  const crossings: number[] = [];
  for (let r = range.r0; r <= range.r1; r += 1) {
    const y = cellCentreY(grid, r);
    crossings.length = 0;
    for (let i = 0, j = points.length - 1; i < points.length; j = i, i += 1) {
      const a = points[i];
      const b = points[j];
      if (a.y > y === b.y > y) continue;
      const x = ((b.x - a.x) * (y - a.y)) / (b.y - a.y) + a.x;
      // A NaN crossing never counts in the ray test (x < NaN is false), so it is left out.
      if (!Number.isNaN(x)) crossings.push(x);
    }
    if (crossings.length === 0) continue;
    crossings.sort((p, q) => p - q);
    // Crossings at or left of the centre so far; the centre is inside when those right of it are odd.
    let passed = 0;
    for (let c = range.c0; c <= range.c1; c += 1) {
      const x = cellCentreX(grid, c);
      while (passed < crossings.length && crossings[passed] <= x) passed += 1;
      if ((crossings.length - passed) % 2 === 1) visit(r * grid.columns + c);
    }
  }
}

/** The columns and rows whose centres may lie in [minX, maxX] × [minY, maxY], clamped to the grid. */
export function cellRange(grid: MapGrid, minX: number, minY: number, maxX: number, maxY: number) {
  const cw = cellWidth(grid);
  const ch = cellHeight(grid);
  return {
    c0: Math.max(0, Math.floor((minX - grid.box.minX) / cw - 0.5)),
    c1: Math.min(grid.columns - 1, Math.ceil((maxX - grid.box.minX) / cw - 0.5)),
    r0: Math.max(0, Math.floor((minY - grid.box.minY) / ch - 0.5)),
    r1: Math.min(grid.rows - 1, Math.ceil((maxY - grid.box.minY) / ch - 0.5)),
  };
}
