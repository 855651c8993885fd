// The layer material map: one PNG mask per stackup layer over a grid laid on the board, a
// summary table and a table of occupied cells, in one ZIP.
import { readArchive, type ArchiveSource } from "../archive/archive";
import type { ProjectPayload, StackupLayer } from "../model/types";
import { outputFileName } from "../core/fileNames";
import { requireUncrossedOutline, type ExportFileResult } from "./common";
import { csvText, formatMapNumber } from "./csvText";
import { boardRegion, gridOver, type CellMask, type MapGrid } from "./layerMapGrid";
import { boardCells, buildLayerMask, type MapLayer } from "./layerMask";
import { openLayerFeatures, type OdbLayerFeatures } from "../odb/layerFeatures";
import { kindOfStackupType, roleNameOfStackupType, stackSides, type LayerKind } from "../stackup/layerKind";
import { deflateHere, type CellTableDeflater } from "./cellTableDeflate";
import { PixelTableWriter } from "./pixelTable";
import { encodeRgbaPng } from "./png";
import { zipParts, type ZipPart } from "./zipParts";
import { parseColourText } from "../geometry";

export interface MaterialMapInput {
  project: ProjectPayload;
  sourceFileName?: string | null;
  odbFile?: ArchiveSource | null;
  /** Where the cell table is deflated while the layers are drawn; in this thread when absent. */
  cellTableDeflater?: CellTableDeflater;
}

const DEFAULT_LAYERS: MapLayer[] = [
  { name: "TOP", side: "TOP", type: "signal", material: "copper", order: 0 },
  { name: "INNER1", side: "INNER", type: "dielectric", material: "FR-4", order: 1 },
  { name: "BOTTOM", side: "BOTTOM", type: "signal", material: "copper", order: 2 },
];

const FIRST_LAYER_COPY = "top_layer.png";
/** Folder separators and characters file systems refuse; control characters go too. */
const UNSAFE_NAME_CHARACTERS = '/\\:*?"<>|';

function safeNameCharacters(text: string): string {
  return Array.from(text, (ch) => (ch.charCodeAt(0) < 32 || UNSAFE_NAME_CHARACTERS.includes(ch) ? "_" : ch)).join("");
}

function textOr(value: unknown, fallback: string): string {
  return typeof value === "string" && value !== "" ? value : fallback;
}

/** The material a layer without one is taken to be of, by its role or kind; copper for a kind not named here. */
const MATERIAL_BY_KIND: Partial<Record<LayerKind, string>> = {
  copper: "copper",
  dielectric: "FR-4",
  mask: "Solder Mask",
  paste: "Solder Paste",
};
const DEFAULT_MATERIAL = "copper";

function defaultMaterial(type: string): string {
  const kind = kindOfStackupType(type);
  return roleNameOfStackupType(type) ?? (kind && MATERIAL_BY_KIND[kind]) ?? DEFAULT_MATERIAL;
}

/**
 * The map's layers, in stored order. Each side comes from the one rule of the layer kinds and
 * the layer's place in the stack (`stackSides`), whatever the stored side says, so that maps
 * of every source agree; a copper layer carries its copper cover, where the stackup gives one.
 */
export function mapLayersOf(layers: readonly StackupLayer[] | undefined): MapLayer[] {
  if (!layers || layers.length === 0) return DEFAULT_LAYERS.map((layer) => ({ ...layer }));
  const sides = stackSides(layers.map((layer) => kindOfStackupType(layer.type)));
  return layers.map((layer, index) => {
    const type = textOr(layer.type, "other");
    const mapLayer: MapLayer = {
      name: textOr(layer.name, `L${index + 1}`),
      side: sides[index],
      type,
      material: textOr(layer.material, defaultMaterial(type)),
      order: typeof layer.order === "number" && Number.isFinite(layer.order) ? layer.order : index,
    };
    const cover = layer.coverPercent;
    if (kindOfStackupType(type) === "copper" && typeof cover === "number" && Number.isFinite(cover)) mapLayer.coverPercent = Math.min(100, Math.max(0, cover));
    return mapLayer;
  });
}

const COLOUR_BY_KIND: Partial<Record<LayerKind, string>> = {
  copper: "#d38b2f",
  dielectric: "#d9d1c4",
  mask: "#5d6877",
  paste: "#5d6877",
  silk: "#c9b79a",
};
const COPPER_COLOUR = "#d38b2f";
const OTHER_COLOUR = "#8ba2b5";

/** A layer's colour by its kind; a layer of no known kind made of copper is drawn as copper. */
export function layerColour(layer: Pick<MapLayer, "type" | "material">): string {
  const kind = kindOfStackupType(layer.type);
  const byKind = kind ? COLOUR_BY_KIND[kind] : undefined;
  if (byKind) return byKind;
  return layer.material.toLowerCase().includes("copper") ? COPPER_COLOUR : OTHER_COLOUR;
}

/**
 * The mask file name of each layer, in order: the name lower-cased with blank runs as "_",
 * folder separators, control characters and leading dots taken out, then "_layer.png". A
 * name already taken (or the first layer's copy name) gets "_2", "_3", ... before "_layer".
 */
export function maskFileNames(layers: readonly MapLayer[]): string[] {
  const taken = new Set<string>();
  return layers.map((layer, index) => {
    const stem = safeNameCharacters(layer.name.toLowerCase().replace(/\s+/g, "_")).replace(/^\.+/, "") || "layer";
    let name = `${stem}_layer.png`;
    // The first layer's copy always goes under "top_layer.png"; only the first layer may share it.
    for (let n = 2; taken.has(name) || (index > 0 && name === FIRST_LAYER_COPY); n += 1) name = `${stem}_${n}_layer.png`;
    taken.add(name);
    return name;
  });
}

function maskImage(grid: MapGrid, mask: CellMask, colour: string): Uint8Array {
  const rgba = new Uint8Array(mask.length * 4);
  const [r, g, b] = parseColourText(colour) ?? [0, 0, 0];
  for (let index = 0, offset = 0; index < mask.length; index += 1, offset += 4) {
    const occupied = mask[index] !== 0;
    rgba[offset] = occupied ? r : 255;
    rgba[offset + 1] = occupied ? g : 255;
    rgba[offset + 2] = occupied ? b : 255;
    rgba[offset + 3] = occupied ? 255 : 0;
  }
  return encodeRgbaPng(grid.columns, grid.rows, rgba);
}

export function materialMapFileName(sourceFileName: string | null | undefined, project: ProjectPayload): string {
  return outputFileName(sourceFileName || project.metadata?.sourceFileName, "_layer_map.zip", "project");
}

/** The log line for features left out because their symbols are neither standard nor the product's own. */
export function unknownSymbolsWarning(layer: string, symbols: readonly string[]): string {
  if (symbols.length === 1) {
    return `Layer ${layer}: the features drawn with symbol ${symbols[0]} are left out of the map; it is no standard symbol and the product does not define it.`;
  }
  const shown = symbols.slice(0, 5).join(", ") + (symbols.length > 5 ? ", ..." : "");
  return `Layer ${layer}: the features drawn with ${symbols.length} symbols (${shown}) are left out of the map; they are no standard symbols and the product does not define them.`;
}

async function archiveFeatures(odbFile: ArchiveSource | null | undefined): Promise<OdbLayerFeatures | null> {
  if (!odbFile) return null;
  return openLayerFeatures(await readArchive(odbFile));
}

export async function exportMaterialMapFromCanonicalProject({ project, sourceFileName, odbFile, cellTableDeflater }: MaterialMapInput): Promise<ExportFileResult> {
  // Loops that cross say nowhere where the board's material is.
  requireUncrossedOutline(project);
  const features = await archiveFeatures(odbFile);
  const layers = mapLayersOf(project.board.stackup?.layers);
  const region = boardRegion(project.board);
  const grid = gridOver(region.box);
  const board = boardCells(grid, region.rings, region.holes);
  const box = [grid.box.minX, grid.box.maxX, grid.box.minY, grid.box.maxY].map(formatMapNumber);
  const names = maskFileNames(layers);
  // The masks are compressed PNGs already: they are stored as they are.
  const masks: ZipPart[] = [];
  const summary: (string | number)[][] = [["layer", "x_min", "x_max", "y_min", "y_max", "material", "type", "side", "coverage_ratio", "source"]];
  const pixels = new PixelTableWriter(grid);
  const deflater = cellTableDeflater ?? deflateHere();
  const warnings: string[] = [];
  layers.forEach((layer, index) => {
    const { mask, fromArchive, unknownSymbols, warnings: layerWarnings } = buildLayerMask(layer, grid, board, features);
    if (unknownSymbols) warnings.push(unknownSymbolsWarning(layer.name, unknownSymbols));
    if (layerWarnings) warnings.push(...layerWarnings.map((warning) => `Layer ${layer.name}: ${warning}.`));
    masks.push({ name: names[index], stored: maskImage(grid, mask, layerColour(layer)) });
    const occupied = pixels.addLayer(layer.name, mask);
    // The layer's lines go to the deflater while the next layer is drawn.
    deflater.push(pixels.take());
    const ratio = mask.length > 0 ? occupied / mask.length : 0;
    summary.push([layer.name, ...box, layer.material, layer.type, layer.side, ratio.toFixed(4), fromArchive ? "odb_geometry" : "board_approximation"]);
  });
  const parts: ZipPart[] = [
    ...masks,
    { name: "layer_map.csv", deflate: new TextEncoder().encode(csvText(summary)) },
    { name: "layer_map_pixels.csv", deflated: await deflater.finish() },
  ];
  if (masks.length > 0 && !names.includes(FIRST_LAYER_COPY)) parts.push({ name: FIRST_LAYER_COPY, stored: (masks[0] as { stored: Uint8Array }).stored });
  const zip = zipParts(parts);
  const result: ExportFileResult = { blob: new Blob([zip as BlobPart], { type: "application/zip" }), filename: materialMapFileName(sourceFileName, project) };
  if (warnings.length > 0) result.warnings = warnings;
  return result;
}
