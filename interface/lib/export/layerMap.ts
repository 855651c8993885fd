// The layer material map: one PNG mask per stackup layer over a grid laid on the board, a
// summary table and a table of occupied cells, in one ZIP.
import { zipSync } from "fflate";
import { readArchive, type ArchiveSource } from "../archive/archive";
import type { ProjectPayload, StackupLayer } from "../model/types";
import { outputFileName } from "../core/fileNames";
import type { ExportFileResult } from "./common";
import { csvText, formatMapNumber } from "./csvText";
import { boardRegion, gridOver, type MapGrid } from "./layerMapGrid";
import { boardCells, buildLayerMask, type CellMask, type MapLayer } from "./layerMask";
import { kindOfStackupType } from "../odb/layerKind";
import { readOdbLayerFeatures, type LayerFeatures } from "../odb/layerFeatures";
import { PixelTableWriter } from "./pixelTable";
import { encodeRgbaPng } from "./png";

export interface MaterialMapInput {
  project: ProjectPayload;
  sourceFileName?: string | null;
  odbFile?: ArchiveSource | null;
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

export function mapLayersOf(layers: readonly StackupLayer[] | undefined): MapLayer[] {
  if (!layers || layers.length === 0) return DEFAULT_LAYERS.map((layer) => ({ ...layer }));
  return layers.map((layer, index) => ({
    name: textOr(layer.name, `L${index + 1}`),
    side: textOr(layer.side, "UNKNOWN"),
    type: textOr(layer.type, "other"),
    material: textOr(layer.material, "copper"),
    order: typeof layer.order === "number" && Number.isFinite(layer.order) ? layer.order : index,
  }));
}

export function layerColour(layer: Pick<MapLayer, "type" | "material">): string {
  const kind = kindOfStackupType(layer.type);
  const material = layer.material.toLowerCase();
  if (material.includes("copper") || kind === "copper") return "#d38b2f";
  if (kind === "dielectric") return "#d9d1c4";
  if (kind === "mask" || kind === "paste") return "#5d6877";
  if (kind === "silk") return "#c9b79a";
  return "#8ba2b5";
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
  const [r, g, b] = [1, 3, 5].map((at) => Number.parseInt(colour.slice(at, at + 2), 16));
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

async function archiveFeatures(odbFile: ArchiveSource | null | undefined): Promise<Map<string, LayerFeatures> | null> {
  if (!odbFile) return null;
  return readOdbLayerFeatures(await readArchive(odbFile));
}

export async function exportMaterialMapFromCanonicalProject({ project, sourceFileName, odbFile }: MaterialMapInput): Promise<ExportFileResult> {
  const features = await archiveFeatures(odbFile);
  const layers = mapLayersOf(project.board.stackup?.layers);
  const region = boardRegion(project.board);
  const grid = gridOver(region.box);
  const board = boardCells(grid, region.rings, region.holes);
  const box = [grid.box.minX, grid.box.maxX, grid.box.minY, grid.box.maxY].map(formatMapNumber);
  const names = maskFileNames(layers);
  const files: Record<string, Uint8Array> = {};
  const summary: (string | number)[][] = [["layer", "x_min", "x_max", "y_min", "y_max", "material", "type", "side", "coverage_ratio", "source"]];
  const pixels = new PixelTableWriter(grid);
  let firstImage: Uint8Array | null = null;
  layers.forEach((layer, index) => {
    const { mask, fromArchive } = buildLayerMask(layer, grid, board, features);
    const image = maskImage(grid, mask, layerColour(layer));
    firstImage ??= image;
    files[names[index]] = image;
    const occupied = pixels.addLayer(layer.name, mask);
    const ratio = mask.length > 0 ? occupied / mask.length : 0;
    summary.push([layer.name, ...box, layer.material, layer.type, layer.side, ratio.toFixed(4), fromArchive ? "odb_geometry" : "board_approximation"]);
  });
  const encoder = new TextEncoder();
  files["layer_map.csv"] = encoder.encode(csvText(summary));
  files["layer_map_pixels.csv"] = pixels.finish();
  if (firstImage && !(FIRST_LAYER_COPY in files)) files[FIRST_LAYER_COPY] = firstImage;
  const zip = zipSync(files);
  return { blob: new Blob([zip as BlobPart], { type: "application/zip" }), filename: materialMapFileName(sourceFileName, project) };
}
