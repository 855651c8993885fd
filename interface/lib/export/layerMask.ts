// One layer's occupied cells: from its archive features, else a synthetic pattern inside the board.
import {
  cellCentreX,
  cellCentreY,
  cellRange,
  forCellsInsidePolygon,
  type MapGrid,
  type MapHole,
  type XY,
} from "./layerMapGrid";
import { hasFeatures, type LayerFeatures } from "../odb/layerFeatures";
import { kindOfStackupType } from "../odb/layerKind";

export interface MapLayer {
  name: string;
  side: string;
  type: string;
  material: string;
  order: number;
}

/** One byte per cell, row-major from row 0 (lowest y); 1 = occupied. */
export type CellMask = Uint8Array;

export interface LayerMaskResult {
  mask: CellMask;
  fromArchive: boolean;
}

function normaliseLayerName(name: string): string {
  return name.toLowerCase().replace(/[^a-z0-9]/g, "");
}

/** The archive layer for a map layer: same normalised name, else the first that contains it or is contained in it. */
export function findLayerFeatures(layerName: string, features: ReadonlyMap<string, LayerFeatures>): LayerFeatures | undefined {
  const wanted = normaliseLayerName(layerName);
  const named = [...features.entries()].map(([name, value]) => ({ key: normaliseLayerName(name), value }));
  return (
    named.find((item) => item.key === wanted)?.value ??
    named.find((item) => item.key.includes(wanted) || wanted.includes(item.key))?.value
  );
}

/** Cells whose centres lie in the board's material (inside an odd number of its rings) and outside every hole. */
export function boardCells(grid: MapGrid, rings: readonly (readonly XY[])[], holes: readonly MapHole[]): CellMask {
  const mask = new Uint8Array(grid.columns * grid.rows);
  for (const ring of rings) {
    forCellsInsidePolygon(grid, ring, (index) => {
      mask[index] ^= 1;
    });
  }
  for (const hole of holes) {
    forCellsIn(grid, hole.x - hole.radius, hole.y - hole.radius, hole.x + hole.radius, hole.y + hole.radius, (index, x, y) => {
      if (Math.hypot(x - hole.x, y - hole.y) <= hole.radius) mask[index] = 0;
    });
  }
  return mask;
}

function forCellsIn(
  grid: MapGrid,
  minX: number,
  minY: number,
  maxX: number,
  maxY: number,
  visit: (index: number, x: number, y: number) => void,
): void {
  const range = cellRange(grid, minX, minY, maxX, maxY);
  for (let r = range.r0; r <= range.r1; r += 1) {
    const y = cellCentreY(grid, r);
    for (let c = range.c0; c <= range.c1; c += 1) visit(r * grid.columns + c, cellCentreX(grid, c), y);
  }
}

function distanceToSegment(x: number, y: number, line: { x0: number; y0: number; x1: number; y1: number }): number {
  const dx = line.x1 - line.x0;
  const dy = line.y1 - line.y0;
  const length2 = dx * dx + dy * dy;
  const t = length2 > 0 ? Math.min(1, Math.max(0, ((x - line.x0) * dx + (y - line.y0) * dy) / length2)) : 0;
  return Math.hypot(x - (line.x0 + t * dx), y - (line.y0 + t * dy));
}

/** Cells covered by any feature; each feature visits only the cells of its own bounding box. */
export function featureCells(grid: MapGrid, features: LayerFeatures): CellMask {
  const mask = new Uint8Array(grid.columns * grid.rows);
  for (const polygon of features.polygons) {
    forCellsInsidePolygon(grid, polygon, (index) => {
      mask[index] = 1;
    });
  }
  for (const pad of features.pads) {
    forCellsIn(grid, pad.x - pad.radius, pad.y - pad.radius, pad.x + pad.radius, pad.y + pad.radius, (index, x, y) => {
      if (Math.hypot(x - pad.x, y - pad.y) <= pad.radius) mask[index] = 1;
    });
  }
  for (const line of features.lines) {
    const half = Math.max(line.width, 0.001) / 2;
    const minX = Math.min(line.x0, line.x1) - half;
    const minY = Math.min(line.y0, line.y1) - half;
    forCellsIn(grid, minX, minY, Math.max(line.x0, line.x1) + half, Math.max(line.y0, line.y1) + half, (index, x, y) => {
      if (!mask[index] && distanceToSegment(x, y, line) <= half) mask[index] = 1;
    });
  }
  return mask;
}

function syntheticValue(type: string, x: number, y: number, order: number, grid: MapGrid): number {
  const { box } = grid;
  const width = Math.max(1e-6, box.maxX - box.minX);
  const height = Math.max(1e-6, box.maxY - box.minY);
  const d = Math.hypot((x - (box.minX + box.maxX) / 2) / width, (y - (box.minY + box.maxY) / 2) / height);
  const n = order;
  const w = Math.sin(3.7 * x + 9.1 * n + 2.3 * y) + Math.cos(4.1 * y - 7.5 * n + x) + 0.7 * Math.sin(2.6 * (x - y) + n);
  const kind = kindOfStackupType(type);
  if (kind === "copper") return (Math.max(0, 1 - 1.6 * d) * (w + 2)) / 3;
  if (kind === "dielectric") return (Math.max(0, 1 - 1.2 * d) * (w + 1.8)) / 2.8;
  if (kind === "mask" || kind === "paste" || kind === "silk") return (Math.max(0, 1 - 1.4 * d) * (w + 1.5)) / 2.5;
  return (Math.max(0, 1 - 1.3 * d) * (w + 1.6)) / 2.6;
}

function syntheticCells(grid: MapGrid, board: CellMask, layer: MapLayer): CellMask {
  const type = layer.type.toLowerCase();
  const threshold = kindOfStackupType(type) === "dielectric" ? 0.15 : 0.3;
  const mask = new Uint8Array(board.length);
  let any = false;
  for (let r = 0; r < grid.rows; r += 1) {
    const y = cellCentreY(grid, r);
    for (let c = 0; c < grid.columns; c += 1) {
      const index = r * grid.columns + c;
      if (board[index] && syntheticValue(type, cellCentreX(grid, c), y, layer.order, grid) >= threshold) {
        mask[index] = 1;
        any = true;
      }
    }
  }
  return any ? mask : board.slice();
}

/** The layer's mask over the board cells (`board`, from `boardCells`). */
export function buildLayerMask(
  layer: MapLayer,
  grid: MapGrid,
  board: CellMask,
  features: ReadonlyMap<string, LayerFeatures> | null,
): LayerMaskResult {
  const found = features ? findLayerFeatures(layer.name, features) : undefined;
  if (!hasFeatures(found)) return { mask: syntheticCells(grid, board, layer), fromArchive: false };
  const covered = featureCells(grid, found);
  for (let index = 0; index < covered.length; index += 1) covered[index] &= board[index];
  return { mask: covered, fromArchive: true };
}
