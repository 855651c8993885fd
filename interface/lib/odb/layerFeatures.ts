// The drawn features of each layer of an ODB++ product's main step, for the layer map's masks.
import { entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { readContours } from "./contours";
import { finiteNumber } from "./odbText";
import { asProduct, ODB_PATHS, type FileUnit, type OdbProduct } from "./product";

export interface XY {
  x: number;
  y: number;
}

export interface FeaturePad {
  x: number;
  y: number;
  radius: number;
}

export interface FeatureLine {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  width: number;
}

export interface LayerFeatures {
  polygons: XY[][];
  pads: FeaturePad[];
  lines: FeatureLine[];
}

/** Defaults in the file's own units, scaled with it. */
const DEFAULT_PAD_RADIUS = 0.3;
const DEFAULT_LINE_WIDTH = 0.15;

function readFeaturesText(text: string, unit: FileUnit, into: LayerFeatures): void {
  const scale = unit.factor;
  // Pads and lines come from the same record lines the contour reader tokenizes.
  const visit = (tokens: readonly string[]) => {
    const record = tokens[0]?.toUpperCase();
    if (record === "P" && tokens.length >= 3) {
      const x = finiteNumber(tokens[1]);
      const y = finiteNumber(tokens[2]);
      if (Number.isFinite(x) && Number.isFinite(y)) into.pads.push({ x: x * scale, y: y * scale, radius: DEFAULT_PAD_RADIUS * scale });
    } else if (record === "L" && tokens.length >= 5) {
      const x0 = finiteNumber(tokens[1]);
      const y0 = finiteNumber(tokens[2]);
      const x1 = finiteNumber(tokens[3]);
      const y1 = finiteNumber(tokens[4]);
      if (Number.isFinite(x0) && Number.isFinite(y0) && Number.isFinite(x1) && Number.isFinite(y1)) {
        into.lines.push({ x0: x0 * scale, y0: y0 * scale, x1: x1 * scale, y1: y1 * scale, width: DEFAULT_LINE_WIDTH * scale });
      }
    }
  };
  // Bare coordinates of pads and lines are no surface: a layer without contour records has no polygon.
  const contours = readContours(text, { visit, bareCoordinateFallback: false });
  for (const { points } of contours) {
    if (points.length >= 3) into.polygons.push(points.map((point) => ({ x: point.x * scale, y: point.y * scale })));
  }
}

/**
 * Layer name (as in the archive) to its features, in order of first occurrence, for the
 * product's main step (every step without one). A file without UNITS line reads in the
 * product's unit, as the import read it.
 */
export function readOdbLayerFeatures(input: OdbProduct | readonly ArchiveEntry[]): Map<string, LayerFeatures> {
  const product = asProduct(input);
  const layers = new Map<string, LayerFeatures>();
  for (const entry of product.stepEntries) {
    const layer = ODB_PATHS.layerFeatures.exec(entry.path)?.[2];
    if (layer === undefined) continue;
    let features = layers.get(layer);
    if (!features) {
      features = { polygons: [], pads: [], lines: [] };
      layers.set(layer, features);
    }
    const text = entryText(entry);
    readFeaturesText(text, product.fileUnit(text), features);
  }
  return layers;
}

export function hasFeatures(features: LayerFeatures | undefined): features is LayerFeatures {
  return Boolean(features && (features.polygons.length > 0 || features.pads.length > 0 || features.lines.length > 0));
}
