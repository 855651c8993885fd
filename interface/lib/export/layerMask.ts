// One layer's occupied cells: a dielectric fills the board; a layer the product holds is
// drawn from its features; any other layer gets a synthetic pattern inside the board. A layer
// with a profile of its own has its material inside that profile only.
import { kindOfStackupType } from "../stackup/layerKind";
import type { OdbLayerFeatures } from "../odb/layerFeatures";
import { rasteriseDrawing } from "./featureRaster";
import { cellCentreX, cellCentreY, cellRange, expandLoop, forCellsInsidePolygon, type CellMask, type MapGrid, type MapHole } from "./layerMapGrid";
import type { XY } from "../geometry";
import { planBoard } from "../model/boardPlan";
import type { GeoPoint } from "../model/types";

export interface MapLayer {
  name: string;
  side: string;
  type: string;
  material: string;
  order: number;
  /** The share of the board a copper layer covers, in percent (0 to 100), where the stackup gives it. */
  coverPercent?: number;
}

export interface LayerMaskResult {
  mask: CellMask;
  /** The product's archive was read for this layer (its features, or the board it belongs to). */
  fromArchive: boolean;
  /** Symbols the layer's features use that the product does not define; those features are not drawn. */
  unknownSymbols?: readonly string[];
  /** What of its files is not drawn, naming file and line (`LayerDrawing.warnings`). */
  warnings?: readonly string[];
}

function normaliseLayerName(name: string): string {
  return name.toLowerCase().replace(/[^a-z0-9]/g, "");
}

/** The product's layer for a map layer: same normalised name, else the first that contains it or is contained in it. */
export function findOdbLayer(layerName: string, layers: readonly string[]): string | undefined {
  const wanted = normaliseLayerName(layerName);
  const named = layers.map((name) => ({ key: normaliseLayerName(name), name }));
  return (
    named.find((item) => item.key === wanted)?.name ??
    named.find((item) => item.key !== "" && wanted !== "" && (item.key.includes(wanted) || wanted.includes(item.key)))?.name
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
    const range = cellRange(grid, hole.x - hole.radius, hole.y - hole.radius, hole.x + hole.radius, hole.y + hole.radius);
    for (let r = range.r0; r <= range.r1; r += 1) {
      const y = cellCentreY(grid, r);
      for (let c = range.c0; c <= range.c1; c += 1) {
        if (Math.hypot(cellCentreX(grid, c) - hole.x, y - hole.y) <= hole.radius) mask[r * grid.columns + c] = 0;
      }
    }
  }
  return mask;
}

/**
 * The cells of a layer drawn from the product: its features in file order, inside the board.
 * A negative layer's features are where its material is not; so are a solder mask's, whose
 * drawn pads are the openings in the mask (`drawsOpenings`).
 */
export function featureCells(grid: MapGrid, board: CellMask, features: OdbLayerFeatures, layer: string, drawsOpenings = false): CellMask {
  const { drawing, negative } = features.drawing(layer);
  const mask = new Uint8Array(board.length);
  rasteriseDrawing(grid, drawing, mask);
  const flip = negative !== drawsOpenings ? 1 : 0;
  for (let index = 0; index < mask.length; index += 1) mask[index] = (mask[index] ^ flip) & board[index];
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
  if (kind === "mask" || kind === "paste" || kind === "silk") return (Math.max(0, 1 - 1.4 * d) * (w + 1.5)) / 2.5;
  return (Math.max(0, 1 - 1.3 * d) * (w + 1.6)) / 2.6;
}

const SYNTHETIC_THRESHOLD = 0.3;

/**
 * The pattern's cells of a layer that gives its cover: the board cells of the highest pattern
 * values, as many as the cover's share of the board's cells (ties by cell order).
 */
function coverCells(grid: MapGrid, board: CellMask, layer: MapLayer, coverPercent: number): CellMask {
  const cells: number[] = [];
  for (let index = 0; index < board.length; index += 1) if (board[index]) cells.push(index);
  const values = new Float64Array(board.length);
  for (const index of cells) {
    values[index] = syntheticValue(layer.type, cellCentreX(grid, index % grid.columns), cellCentreY(grid, Math.floor(index / grid.columns)), layer.order, grid);
  }
  cells.sort((a, b) => values[b] - values[a] || a - b);
  const mask = new Uint8Array(board.length);
  const count = Math.round((coverPercent / 100) * cells.length);
  for (let n = 0; n < count; n += 1) mask[cells[n]] = 1;
  return mask;
}

/**
 * A pattern that only approximates a board, for a layer no archive holds: a copper layer
 * whose stackup gives its cover covers that share of the board; any other is never empty
 * inside the board.
 */
function syntheticCells(grid: MapGrid, board: CellMask, layer: MapLayer): CellMask {
  if (layer.coverPercent !== undefined) return coverCells(grid, board, layer, layer.coverPercent);
  const mask = new Uint8Array(board.length);
  let any = false;
  for (let r = 0; r < grid.rows; r += 1) {
    const y = cellCentreY(grid, r);
    for (let c = 0; c < grid.columns; c += 1) {
      const index = r * grid.columns + c;
      if (board[index] && syntheticValue(layer.type, cellCentreX(grid, c), y, layer.order, grid) >= SYNTHETIC_THRESHOLD) {
        mask[index] = 1;
        any = true;
      }
    }
  }
  return any ? mask : board.slice();
}

/**
 * The board cells a layer's own profile covers: those inside the shapes the board plan makes
 * of its loops (the board's rule of outer loops and cut-outs), of the board's material and
 * outside its holes (`board`). Null when the loops make no shape.
 */
export function profileCells(grid: MapGrid, loops: readonly GeoPoint[][], board: CellMask): CellMask | null {
  const { shapes } = planBoard({ outlineLoops: loops, drilledHoles: [] });
  if (shapes.length === 0) return null;
  const rings = shapes.flatMap((shape) => [shape.outer, ...shape.cutouts]).map((index) => expandLoop(loops[index]));
  const mask = boardCells(grid, rings, []);
  for (let index = 0; index < mask.length; index += 1) mask[index] &= board[index];
  return mask;
}

/**
 * The layer's mask over the board cells (`board`, from `boardCells`); `features` when the
 * product's archive was read. A layer the product gives a profile of its own covers that
 * profile only (a rigid-flex board's rigid layers stop where its flex tail starts); the
 * board's profile serves every other layer.
 */
export function buildLayerMask(layer: MapLayer, grid: MapGrid, board: CellMask, features: OdbLayerFeatures | null): LayerMaskResult {
  const held = features ? findOdbLayer(layer.name, features.layers) : undefined;
  const profile = held === undefined ? undefined : features?.profile(held);
  const cells = (profile && profileCells(grid, profile, board)) ?? board;
  // A dielectric is the board's own material (or its profile's): all of it but its holes.
  if (kindOfStackupType(layer.type) === "dielectric") return { mask: cells.slice(), fromArchive: features !== null };
  if (!features || held === undefined) return { mask: syntheticCells(grid, board, layer), fromArchive: false };
  const mask = featureCells(grid, cells, features, held, kindOfStackupType(layer.type) === "mask");
  const { unknownSymbols, warnings } = features.drawing(held);
  const result: LayerMaskResult = { mask, fromArchive: true };
  if (unknownSymbols.size > 0) result.unknownSymbols = [...unknownSymbols];
  if (warnings.length > 0) result.warnings = warnings;
  return result;
}
