// The board as the layer map sees it: the board plan's loops (arcs and circles expanded),
// its box, its holes and the grid of cells laid over it.
import { planBoard, plannedBoardBox } from "../model/boardPlan";
import type { BoardHole, GeoPoint, PcbBoard } from "../model/types";
import { type ArcTolerance, type Box, boxOfPoints, loopPoints, type XY } from "../geometry";


export type MapBox = Box;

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

/** The board's arcs and circles as the map draws them: within 5 µm, as its features' arcs. */
export const MAP_ARC_TOLERANCE: ArcTolerance = { chordErrorMm: 0.005 };
const MIN_HOLE_RADIUS_MM = 0.1;
const MIN_GRID_CELLS = 80;
const GRID_SCALE = 160;

/**
 * A loop's vertices with every arc replaced by chords (`MAP_ARC_TOLERANCE`), and a loop
 * holding a full circle replaced by that circle as a polygon.
 */
export function expandLoop(loop: readonly GeoPoint[]): XY[] {
  const values = loopPoints(loop, MAP_ARC_TOLERANCE);
  const points: XY[] = [];
  for (let at = 0; at < values.length; at += 2) points.push({ x: values[at], y: values[at + 1] });
  return points;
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
  return boxOfPoints(points);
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
