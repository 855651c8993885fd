// The board's layer stackup from an ODB++ product: the physical layers of matrix/matrix,
// values from a free-form stackup text, and per-layer attribute lists.

import type { BoardStackup, StackupLayer } from "../model/types";
import { DEFAULT_COPPER_THICKNESS_MM } from "../stackup/stackup";
import { thicknessText } from "../model/thickness";
import { entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { isOutOfFieldRange, unreadNumberReason } from "../core/fieldRange";
import { MICRONS_PER_MM } from "../core/unitWords";
import { isCopperStackupType, kindOfStackupType, materialOfMatrixLayer, stackSides, stackupTypeOfMatrixLayer } from "../stackup/layerKind";
import { readStackupTextLine, stackupTextReading, type StackupTextEntry, type StackupTextReading } from "./stackupText";
import { asProduct, fileUnitOf, isStackupTextPath, ODB_PATHS, readMatrixBlocks, type OdbProduct, type ProductUnits } from "./product";
import { splitLines } from "../core/textLines";

export { readMatrixBlocks, readStackupTextLine, type StackupTextEntry };


export const MATRIX_MISSING_WARNING = "matrix/matrix not found; stackup is based on stackup text only.";
export const NO_LAYERS_WARNING = "No recognizable physical board layers were parsed from matrix/stackup files.";
export const NO_THICKNESS_WARNING = "No usable thickness was found; board thickness will fall back to viewer defaults.";
export const NO_TOP_WARNING = "Top side layer was not detected.";
export const NO_BOTTOM_WARNING = "Bottom side layer was not detected.";

const OUNCE_COPPER_MM = 0.0342857143;
/** Copper weights from here on are micrometres of thickness: no board carries 10 oz copper. */
const MICROMETRE_COPPER_WEIGHT = 10;
/** What a copper layer may be: a few micrometres to a fraction of a millimetre. */
const PLAUSIBLE_COPPER_MM = { min: 0.002, max: 0.5 } as const;

export function isPlausibleCopperMm(mm: number): boolean {
  return Number.isFinite(mm) && mm >= PLAUSIBLE_COPPER_MM.min && mm <= PLAUSIBLE_COPPER_MM.max;
}

/**
 * The copper thickness in mm of a .copper_weight value. The format gives ounces per square
 * foot, but one writer puts the copper's thickness in micrometres there (18.001 for 18 µm);
 * read as ounces that would be a 0.6 mm copper layer.
 */
export function copperWeightThicknessMm(weight: number): number {
  return weight >= MICROMETRE_COPPER_WEIGHT ? weight / MICRONS_PER_MM : OUNCE_COPPER_MM * weight;
}

function matrixLayers(text: string): StackupLayer[] {
  const layers: StackupLayer[] = [];
  for (const block of readMatrixBlocks(text)) {
    const typeWord = (block.get("TYPE") ?? "").toUpperCase();
    const role = { type: typeWord, addType: block.get("ADD_TYPE") };
    const type = stackupTypeOfMatrixLayer(role);
    if ((block.get("CONTEXT") ?? "").toUpperCase() !== "BOARD" || !type) continue;
    const row = block.get("ROW");
    const rowDigits = (row ?? "").replace(/[^0-9.+\-eE]/g, "");
    const rowNumber = rowDigits === "" ? Number.NaN : Number(rowDigits);
    const order = Number.isFinite(rowNumber) ? rowNumber : layers.length + 1;
    const name = (block.get("NAME") ?? "").trim() || `L${order}`;
    const layer: StackupLayer = {
      id: block.has("ID") ? String(block.get("ID")) : String(order),
      name,
      order,
      type,
      side: "UNKNOWN",
      raw: `ROW=${row ?? ""};TYPE=${typeWord};NAME=${name};CONTEXT=${(block.get("CONTEXT") ?? "").toUpperCase()}`,
      source: "matrix",
    };
    const material = block.get("DIELECTRIC_TYPE") || materialOfMatrixLayer(role);
    if (material) layer.material = material;
    layers.push(layer);
  }
  layers.sort((a, b) => a.order - b.order);
  // Each layer's side by its place among the copper layers, as every stackup gets it.
  const sides = stackSides(layers.map((layer) => kindOfStackupType(layer.type)));
  layers.forEach((layer, index) => (layer.side = sides[index]));
  return layers;
}

/**
 * The layer each text entry fills: the one of its name, or of its leading word; an entry of
 * this program's own text whose name no layer has fills none. Otherwise, for an entry with
 * a dielectric thickness, the first dielectric without one, else the first layer without
 * thickness. Layers only ever gain values, so the search for the first one without goes on
 * from where the last one stopped.
 */
function textEntryTargets(layers: readonly StackupLayer[]): (entry: StackupTextEntry, reading: StackupTextReading) => StackupLayer | undefined {
  const byName = new Map<string, StackupLayer>();
  for (const layer of layers) if (!byName.has(layer.name.toLowerCase())) byName.set(layer.name.toLowerCase(), layer);
  let dielectricAt = 0;
  let unfilledAt = 0;
  return (entry, reading) => {
    const named = (name: string | undefined) => (name === undefined ? undefined : byName.get(name.toLowerCase()));
    const target = named(entry.name) ?? named(entry.leadingWord);
    if (target || reading.namedLines) return target;
    if (entry.dielectricThickness !== undefined) {
      while (dielectricAt < layers.length && !(isDielectric(layers[dielectricAt]) && layers[dielectricAt].dielectricThickness === undefined)) dielectricAt += 1;
      if (dielectricAt < layers.length) return layers[dielectricAt];
    }
    while (unfilledAt < layers.length && layers[unfilledAt].thickness !== undefined) unfilledAt += 1;
    return layers[unfilledAt];
  };
}

function mergeTextEntry(target: StackupLayer | undefined, entry: StackupTextEntry): void {
  if (!target) return;
  for (const key of ["thickness", "copperThickness", "dielectricThickness", "er", "lossTangent"] as const) {
    if (entry[key] !== undefined) target[key] = entry[key];
  }
  if (entry.material) target.material = entry.material;
  if (target.source === "matrix") target.source = "merged";
}

/** Something about the stackup the import's diagnostics report. */
export interface StackupIssue {
  code: "COPPER_WEIGHT_IMPLAUSIBLE" | "STACKUP_VALUE_INVALID";
  message: string;
  lineNumber?: number;
  line?: string;
}

/** The issue of a stackup value left out because it is not finite or too large. */
function refusedValueIssue(path: string, lineNumber: number, line: string, field: string, value: string): StackupIssue {
  return { code: "STACKUP_VALUE_INVALID", message: `${path} line ${lineNumber}: Invalid stackup value: ${field} ${unreadNumberReason(value)}; ignored`, lineNumber, line };
}

function readAttributeValue(text: string, attribute: string, refused?: (index: number, value: string) => void): number | undefined {
  const pattern = new RegExp(`^[ \\t]*\\.${attribute}[ \\t]*=[ \\t]*([+-]?\\d+(?:\\.\\d+)?(?:[eE][+-]?\\d+)?)[ \\t]*$`, "m");
  const match = pattern.exec(text);
  if (!match) return undefined;
  if (isOutOfFieldRange(match[1])) {
    refused?.(match.index, match[1]);
    return undefined;
  }
  const value = Number(match[1]);
  return Number.isFinite(value) && value > 0 ? value : undefined;
}

function applyAttributes(layer: StackupLayer, text: string, units: ProductUnits, issues: StackupIssue[], path = ""): void {
  const { factor } = fileUnitOf(text, units);
  const attributeValue = (attribute: string) =>
    readAttributeValue(text, attribute, (index, value) => {
      const lineNumber = splitLines(text.slice(0, index)).length;
      const line = splitLines(text)[lineNumber - 1] ?? "";
      issues.push(refusedValueIssue(path, lineNumber, line, `.${attribute}`, value));
    });
  const dielectric = attributeValue("layer_dielectric");
  // A solder mask has a thickness of its own on the board; a paste layer is the stencil's print, no board layer.
  const kind = kindOfStackupType(layer.type);
  if (dielectric !== undefined && (kind === "dielectric" || kind === "mask")) {
    layer.dielectricThickness ??= dielectric * factor;
    layer.thickness ??= dielectric * factor;
  }
  const thickness = attributeValue("layer_thickness");
  if (thickness !== undefined) layer.thickness ??= thickness * factor;
  const copper = attributeValue("layer_copper");
  if (copper !== undefined) layer.copperThickness ??= copper * factor;
  const weight = attributeValue("copper_weight");
  // Only copper layers have copper; a weight on a mask or paste layer says nothing of one.
  if (weight !== undefined && isCopperStackupType(layer.type) && layer.copperThickness === undefined) {
    let copperMm = copperWeightThicknessMm(weight);
    if (!isPlausibleCopperMm(copperMm)) {
      issues.push({
        code: "COPPER_WEIGHT_IMPLAUSIBLE",
        message: `Layer ${layer.name}: .copper_weight = ${weight} is no plausible copper thickness (${thicknessText(copperMm)} mm); the layer takes the default ${DEFAULT_COPPER_THICKNESS_MM} mm.`,
      });
      copperMm = DEFAULT_COPPER_THICKNESS_MM;
    }
    layer.copperThickness = copperMm;
    layer.thickness ??= copperMm;
  }
  const er = attributeValue("dielectric_constant");
  if (er !== undefined) layer.er ??= er;
  const loss = attributeValue("loss_tangent");
  if (loss !== undefined) layer.lossTangent ??= loss;
}

/** Each layer's attribute list (steps/{step}/layers/{layer}/attrlist, the first in the archive of any step), by the layer's name in lower case. */
function attrlistsByLayer(entries: readonly ArchiveEntry[]): Map<string, ArchiveEntry> {
  const byLayer = new Map<string, ArchiveEntry>();
  for (const entry of entries) {
    const layer = ODB_PATHS.layerAttrlist.exec(entry.path)?.[2].toLowerCase();
    if (layer !== undefined && !byLayer.has(layer)) byLayer.set(layer, entry);
  }
  return byLayer;
}

const isDielectric = (layer: StackupLayer) => kindOfStackupType(layer.type) === "dielectric";

/** The thickness in mm a copper layer's attribute list gives the dielectric below it, if any. */
function dielectricBelow(copper: StackupLayer, attrlistText: (name: string) => string | undefined, units: ProductUnits): number | undefined {
  const text = attrlistText(copper.name);
  const value = text === undefined ? undefined : readAttributeValue(text, "layer_dielectric");
  return text === undefined || value === undefined ? undefined : value * fileUnitOf(text, units).factor;
}

/**
 * Some writers list no dielectric between two copper rows and give its thickness as
 * .layer_dielectric on the copper layer above it instead. Below each such copper layer
 * (not the last one) a dielectric layer of that thickness is added, named DIELECTRIC_1,
 * DIELECTRIC_2, ... from the top (skipping names the matrix uses), so that the stackup has
 * its cores and prepregs. `layers` is sorted by order; the answer is too.
 */
function withDielectricsBelowCopper(layers: readonly StackupLayer[], attrlistText: (name: string) => string | undefined, units: ProductUnits): StackupLayer[] {
  const taken = new Set(layers.map((layer) => layer.name.toLowerCase()));
  const copperAt = layers.flatMap((layer, index) => (isCopperStackupType(layer.type) ? [index] : []));
  const result: StackupLayer[] = [];
  let number = 0;
  let nextCopper = 0;
  layers.forEach((layer, index) => {
    result.push(layer);
    while (nextCopper < copperAt.length && copperAt[nextCopper] <= index) nextCopper += 1;
    const next = copperAt[nextCopper];
    if (!isCopperStackupType(layer.type) || next === undefined || layers.slice(index + 1, next).some(isDielectric)) return;
    const thickness = dielectricBelow(layer, attrlistText, units);
    if (thickness === undefined) return;
    do number += 1;
    while (taken.has(`dielectric_${number}`));
    result.push({
      id: `${layer.id}_dielectric`,
      name: `DIELECTRIC_${number}`,
      // Halves first: rows numbered near the largest number still have a midpoint.
      order: layer.order / 2 + layers[index + 1].order / 2,
      type: "dielectric",
      side: "INNER",
      raw: `.layer_dielectric of ${layer.name}`,
      source: "matrix",
      thickness,
      dielectricThickness: thickness,
    });
  });
  return result;
}

/**
 * The stackup of a product, or undefined when it has neither a matrix nor a stackup text.
 * Values it could not take as they stand go to `issues` when given.
 */
export function buildOdbStackup(input: OdbProduct | readonly ArchiveEntry[], issues: StackupIssue[] = []): BoardStackup | undefined {
  const product = asProduct(input);
  const { entries, matrix } = product;
  const stackupText = entries.find((entry) => isStackupTextPath(entry.path));
  if (!matrix && !stackupText) return undefined;
  const warnings: string[] = [];
  const attrlists = attrlistsByLayer(entries);
  const attrlistOf = (name: string) => attrlists.get(name.toLowerCase());
  const attrlistText = (name: string) => {
    const attrlist = attrlistOf(name);
    return attrlist ? entryText(attrlist) : undefined;
  };
  const layers = matrix ? withDielectricsBelowCopper(matrixLayers(entryText(matrix)), attrlistText, product.units) : [];
  if (!matrix) warnings.push(MATRIX_MISSING_WARNING);
  if (stackupText) {
    const text = entryText(stackupText);
    const reading = stackupTextReading(text, product.units.factor);
    const targetOf = textEntryTargets(layers);
    splitLines(text).forEach((line, index) => {
      const entry = readStackupTextLine(line, (field, value) => issues.push(refusedValueIssue(stackupText.path, index + 1, line, field, value)), reading);
      if (entry) mergeTextEntry(targetOf(entry, reading), entry);
    });
    layers.sort((a, b) => a.order - b.order);
  }
  for (const layer of layers) {
    const attrlist = attrlistOf(layer.name);
    if (attrlist) applyAttributes(layer, entryText(attrlist), product.units, issues, attrlist.path);
  }
  const source = matrix && stackupText ? "merged" : stackupText ? "stackup" : "matrix";
  if (layers.length === 0) {
    warnings.push(NO_LAYERS_WARNING);
    return { source: stackupText ? "stackup" : "matrix", layers: [], warnings };
  }
  const total = layers.reduce((sum, layer) => sum + (layer.thickness ?? layer.dielectricThickness ?? 0), 0);
  if (!(total > 0)) warnings.push(NO_THICKNESS_WARNING);
  if (!layers.some((layer) => layer.side === "TOP")) warnings.push(NO_TOP_WARNING);
  if (!layers.some((layer) => layer.side === "BOTTOM")) warnings.push(NO_BOTTOM_WARNING);
  const stackup: BoardStackup = { source, layers, warnings };
  if (total > 0) stackup.totalThickness = total;
  return stackup;
}
