// The board's layer stackup from an ODB++ product: the physical layers of matrix/matrix,
// values from a free-form stackup text, and per-layer attribute lists.

import type { BoardStackup, StackupLayer, StackupLayerSide, StackupLayerType } from "../model/types";
import { DEFAULT_COPPER_THICKNESS_MM } from "../stackup/stackup";
import { entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { isOutOfFieldRange, unreadNumberReason } from "../core/fieldRange";
import { asProduct, fileUnitOf, isStackupTextPath, readMatrixBlocks, type OdbProduct, type ProductUnits } from "./product";

export { readMatrixBlocks };


export const MATRIX_MISSING_WARNING = "matrix/matrix not found; stackup is based on stackup text only.";
export const NO_LAYERS_WARNING = "No recognizable physical board layers were parsed from matrix/stackup files.";
export const NO_THICKNESS_WARNING = "No usable thickness was found; board thickness will fall back to viewer defaults.";
export const NO_TOP_WARNING = "Top side layer was not detected.";
export const NO_BOTTOM_WARNING = "Bottom side layer was not detected.";

const LAYER_TYPES: Readonly<Record<string, StackupLayerType>> = {
  SIGNAL: "signal",
  PLANE: "plane",
  POWER: "power",
  GROUND: "ground",
  POWER_GROUND: "power",
  DIELECTRIC: "dielectric",
  SOLDER_MASK: "mask",
  SOLDER_PASTE: "mask",
};

const COPPER: ReadonlySet<StackupLayerType> = new Set(["signal", "plane", "power", "ground"]);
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
  return weight >= MICROMETRE_COPPER_WEIGHT ? weight / 1000 : OUNCE_COPPER_MM * weight;
}

function wholeWord(text: string, word: string): boolean {
  return new RegExp(`(?:^|[^a-z0-9_])${word}(?:$|[^a-z0-9_])`).test(text);
}

/** TOP, BOTTOM, INNER or UNKNOWN from the words of a layer's name and type. */
export function layerSideOf(name: string, type: string): StackupLayerSide {
  const text = `${name} ${type} ${name}`.toLowerCase();
  if (wholeWord(text, "top") || wholeWord(text, "t") || text.includes("comp_+_top")) return "TOP";
  if (wholeWord(text, "bottom") || wholeWord(text, "bot") || wholeWord(text, "b") || text.includes("comp_+_bot")) return "BOTTOM";
  if (text.includes("inner") || text.includes("inl") || text.includes("mid")) return "INNER";
  return "UNKNOWN";
}

function matrixLayers(text: string): StackupLayer[] {
  const layers: StackupLayer[] = [];
  for (const block of readMatrixBlocks(text)) {
    const typeWord = (block.get("TYPE") ?? "").toUpperCase();
    const type = LAYER_TYPES[typeWord];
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
      side: layerSideOf(name, typeWord),
      raw: `ROW=${row ?? ""};TYPE=${typeWord};NAME=${name};CONTEXT=${(block.get("CONTEXT") ?? "").toUpperCase()}`,
      source: "matrix",
    };
    const material = block.get("DIELECTRIC_TYPE");
    if (material) layer.material = material;
    layers.push(layer);
  }
  layers.sort((a, b) => a.order - b.order);
  const copper = layers.filter((layer) => COPPER.has(layer.type));
  const pool = copper.length > 0 ? copper : layers;
  if (pool.length > 0 && pool[0].side === "UNKNOWN") pool[0].side = "TOP";
  if (pool.length > 0 && pool[pool.length - 1].side === "UNKNOWN") pool[pool.length - 1].side = "BOTTOM";
  return layers;
}

export interface StackupTextEntry {
  name?: string;
  thickness?: number;
  copperThickness?: number;
  dielectricThickness?: number;
  material?: string;
  er?: number;
  lossTangent?: number;
  raw: string;
}

const SEP = "[_ \\-]*";
// An exponent belongs to the number, so that 1e308 is read (and refused) whole rather than as 1.
const VALUE = "[ \\t]*[:=][ \\t]*([0-9.]+(?:[eE][+-]?[0-9]+)?)";
const THICKNESS_UNIT = "(?:[ \\t]*(?:mm|mil|um|\u00b5m))?";
const valuePattern = (keywords: string[], withUnit = false) =>
  new RegExp(`\\b(?:${keywords.join("|")})${VALUE}${withUnit ? THICKNESS_UNIT : ""}`, "i");

const TEXT_VALUES: Array<[keyof StackupTextEntry, RegExp]> = [
  ["thickness", valuePattern(["thickness", "thk", "t"], true)],
  ["copperThickness", valuePattern([`copper${SEP}thickness`, `cu${SEP}thickness`, "cu", "copper"], true)],
  ["dielectricThickness", valuePattern([`dielectric${SEP}thickness`, `core${SEP}thickness`, `prepreg${SEP}thickness`], true)],
  ["er", valuePattern(["er", "epsr", "dk", `dielectric${SEP}constant`])],
  ["lossTangent", valuePattern([`loss${SEP}tangent`, `tan${SEP}d`, "td"])],
];
const MATERIAL = /\b(?:material|mat)[ \t]*[:=][ \t]*"?([^",;]*)/i;
const NAME_TOKEN = /^(?:l\d|\d+_\d+_|dielectric_|core|prepreg|top|bottom)/i;

function textTokens(line: string): string[] {
  return [...line.matchAll(/"([^"]*)"|'([^']*)'|([^\s;,#]+)/g)].map((m) => m[1] ?? m[2] ?? m[3] ?? "");
}

/**
 * One stackup-text line as an entry; undefined when it gives no value. A value that is not
 * finite or too large is left out and handed to `refused` with its field's name.
 */
export function readStackupTextLine(raw: string, refused?: (field: string, value: string) => void): StackupTextEntry | undefined {
  const line = raw.trim();
  if (line === "" || line.startsWith("#") || line.startsWith(";")) return undefined;
  const entry: StackupTextEntry = { raw: line };
  const name = textTokens(line).find((token) => NAME_TOKEN.test(token));
  if (name !== undefined) entry.name = name;
  let found = false;
  for (const [key, pattern] of TEXT_VALUES) {
    const match = pattern.exec(line);
    if (match && isOutOfFieldRange(match[1])) {
      refused?.(key, match[1]);
      continue;
    }
    const value = match ? Number(match[1]) : Number.NaN;
    if (Number.isFinite(value)) {
      (entry as unknown as Record<string, number>)[key] = value;
      found = true;
    }
  }
  const material = MATERIAL.exec(line)?.[1]?.trim();
  if (material) {
    entry.material = material;
    found = true;
  }
  return found ? entry : undefined;
}

function mergeTextEntry(layers: StackupLayer[], entry: StackupTextEntry): void {
  const byName = entry.name === undefined ? undefined : layers.find((layer) => layer.name.toLowerCase() === (entry.name as string).toLowerCase());
  const target =
    byName ??
    (entry.dielectricThickness !== undefined ? layers.find((layer) => layer.type === "dielectric" && layer.dielectricThickness === undefined) : undefined) ??
    layers.find((layer) => layer.thickness === undefined);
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
  return { code: "STACKUP_VALUE_INVALID", message: `${path} line ${lineNumber}: Invalid stackup value: ${field} ${unreadNumberReason(value, true)}; ignored`, lineNumber, line };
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
      const lineNumber = text.slice(0, index).split("\n").length;
      const line = text.split(/\r?\n/)[lineNumber - 1] ?? "";
      issues.push(refusedValueIssue(path, lineNumber, line, `.${attribute}`, value));
    });
  const dielectric = attributeValue("layer_dielectric");
  if (dielectric !== undefined && (layer.type === "dielectric" || layer.type === "mask")) {
    layer.dielectricThickness ??= dielectric * factor;
    layer.thickness ??= dielectric * factor;
  }
  const thickness = attributeValue("layer_thickness");
  if (thickness !== undefined) layer.thickness ??= thickness * factor;
  const copper = attributeValue("layer_copper");
  if (copper !== undefined) layer.copperThickness ??= copper * factor;
  const weight = attributeValue("copper_weight");
  // Only copper layers have copper; a weight on a mask or paste layer says nothing of one.
  if (weight !== undefined && COPPER.has(layer.type) && layer.copperThickness === undefined) {
    let copperMm = copperWeightThicknessMm(weight);
    if (!isPlausibleCopperMm(copperMm)) {
      issues.push({
        code: "COPPER_WEIGHT_IMPLAUSIBLE",
        message: `Layer ${layer.name}: .copper_weight = ${weight} is no plausible copper thickness (${Number(copperMm.toFixed(4))} mm); the layer takes the default ${DEFAULT_COPPER_THICKNESS_MM} mm.`,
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

function attrlistOf(entries: readonly ArchiveEntry[], layerName: string): ArchiveEntry | undefined {
  const suffix = `/layers/${layerName.toLowerCase()}/attrlist`;
  return entries.find((entry) => {
    const lower = entry.path.toLowerCase();
    return lower.endsWith(suffix) && /(?:^|\/)steps\/[^/]+\/layers\/[^/]+\/attrlist$/.test(lower);
  });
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
  const layers = matrix ? matrixLayers(entryText(matrix)) : [];
  if (!matrix) warnings.push(MATRIX_MISSING_WARNING);
  if (stackupText) {
    entryText(stackupText)
      .split(/\r?\n/)
      .forEach((line, index) => {
        const entry = readStackupTextLine(line, (field, value) => issues.push(refusedValueIssue(stackupText.path, index + 1, line, field, value)));
        if (entry) mergeTextEntry(layers, entry);
      });
    layers.sort((a, b) => a.order - b.order);
  }
  for (const layer of layers) {
    const attrlist = attrlistOf(entries, layer.name);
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
