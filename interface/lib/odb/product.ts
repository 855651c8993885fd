// An ODB++ product opened once: its unit, its main step and that step's entries, its matrix
// rows, and the paths its readers look for. Every reader of a product (preview, drill,
// stackup, thickness, outline, the layer map's features, the re-export) opens it through this
// module, so these rules are written here only. What the readers make of it is theirs: the
// board's thickness as every view and export takes it is lib/model/thickness's, the loops'
// roles the board plan's, and which layers the re-export keeps lib/export/floefdOdb's.

import { entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { kindOfMatrixLayer, type LayerKind } from "../stackup/layerKind";
import { pathEndingPattern, stepOfPath, unitWordFactor, unitsWord } from "./odbText";
import { splitLines } from "../core/textLines";

/** The unit the format falls back on when misc/info names none. */
export const ASSUMED_PRODUCT_UNIT = "INCH";

/** How lengths of a product's files read: its own unit word and factor, and any file's. */
export interface ProductUnits {
  /** The product's unit word, upper-cased ("MM", "INCH", ...). */
  word: string;
  /** Millimetres per unit of the product. */
  factor: number;
  /** True when misc/info names no unit and the product's unit is the format's default, assumed. */
  assumed: boolean;
}

export interface FileUnit {
  word: string;
  factor: number;
}

/**
 * The unit of one file: its own first UNITS line, else the product's. The format reads a
 * file without UNITS line in the product's unit (misc/info's), in inches when that names none.
 */
export function fileUnitOf(text: string, units: ProductUnits): FileUnit {
  const word = unitsWord(text);
  return word === undefined ? { word: units.word, factor: units.factor } : { word, factor: unitWordFactor(word) };
}

/** A product unit given by its word (for readers handed a single file). */
export function productUnits(word: string, assumed = false): ProductUnits {
  const upper = word.toUpperCase();
  return { word: upper, factor: unitWordFactor(upper), assumed };
}

/** Paths the readers and the re-export look for; any letter case, a folder at the start or after a "/". */
export const ODB_PATHS = {
  matrix: pathEndingPattern("matrix/matrix"),
  stackupText: [pathEndingPattern("matrix/stackup"), pathEndingPattern("misc/stackup")],
  miscInfo: pathEndingPattern("misc/info"),
  edaData: pathEndingPattern("steps/{step}/eda/data"),
  stepComponents: pathEndingPattern("steps/{step}/components"),
  layerComponents: pathEndingPattern("steps/{step}/layers/{layer}/components"),
  layerFeatures: pathEndingPattern("steps/{step}/layers/{layer}/features"),
  layerTools: pathEndingPattern("steps/{step}/layers/{layer}/tools"),
  layerAttrlist: pathEndingPattern("steps/{step}/layers/{layer}/attrlist"),
  layerProfile: pathEndingPattern("steps/{step}/layers/{layer}/profile"),
  symbolFeatures: pathEndingPattern("symbols/{name}/features"),
} as const;

const LAYER_FOLDER = /(?:^|\/)steps\/([^/]+)\/layers\/([^/]+)\//i;

/** The layer folder a path lies in (steps/{step}/layers/{layer}/...), as written; undefined outside one. */
export function layerOfPath(path: string): string | undefined {
  return LAYER_FOLDER.exec(path)?.[2];
}

const SYMBOL_FOLDER = /(?:^|\/)symbols\/([^/]+)\//i;

/** The user symbol a path lies in (symbols/{name}/...), as written; undefined outside one. */
export function symbolOfPath(path: string): string | undefined {
  return SYMBOL_FOLDER.exec(path)?.[1];
}

const PRODUCT_FOLDER = /^(|.*?\/)(?:matrix\/matrix$|steps\/)/i;

/**
 * The folder the product sits in, with its closing "/" ("job/"), or "" for a product at the
 * archive's root: what comes before matrix/matrix, else before the first steps folder.
 */
export function productFolderOf(product: Pick<OdbProduct, "entries" | "matrix">): string {
  const paths = product.matrix ? [product.matrix.path] : product.entries.map((entry) => entry.path).filter((path) => stepOfPath(path) !== undefined);
  return (paths.length > 0 ? PRODUCT_FOLDER.exec(paths[0])?.[1] : undefined) ?? "";
}

export function isStackupTextPath(path: string): boolean {
  return ODB_PATHS.stackupText.some((pattern) => pattern.test(path));
}

/** A file that may hold component records: eda/data, steps/{step}/components, or a components file of a layer named like a component layer. */
export function isPlacementCandidate(path: string): boolean {
  if (ODB_PATHS.edaData.test(path) || ODB_PATHS.stepComponents.test(path)) return true;
  const layer = ODB_PATHS.layerComponents.exec(path)?.[2];
  return layer !== undefined && layer.toLowerCase().includes("comp");
}

function bounded(name: string, word: string): boolean {
  return new RegExp(`(?:^|[_-])${word}(?:$|[_-])`).test(name);
}

/** How much a step name looks like the single board rather than a panel or coupon. */
export function stepScore(name: string): number {
  const lower = name.toLowerCase();
  let score = 0;
  if (/panel|array|coupon|rail/.test(lower)) score -= 200;
  if (bounded(lower, "master")) score += 140;
  if (bounded(lower, "main")) score += 120;
  if (/board|pcb/.test(lower)) score += 60;
  if (/single|unit/.test(lower)) score += 20;
  return score + Math.min(lower.length, 40) / 100;
}

/** The main step among step names: the best score, then the shorter name, then text order. */
export function chooseMainStep(names: readonly string[]): string | undefined {
  const unique = [...new Set(names.map((name) => name.trim()).filter((name) => name !== ""))];
  if (unique.length <= 1) return unique[0];
  return [...unique].sort((a, b) => stepScore(b) - stepScore(a) || a.length - b.length || a.localeCompare(b))[0];
}

/** Entries of one step (by name, ignoring case), or all entries without a step. */
export function entriesOfStep<E extends { path: string }>(entries: readonly E[], step: string | undefined): E[] {
  if (step === undefined) return [...entries];
  const wanted = step.trim().toLowerCase();
  return entries.filter((entry) => stepOfPath(entry.path)?.trim().toLowerCase() === wanted);
}

/** The key/value blocks of every LAYER { ... } of a matrix text; keys upper-cased. */
export function readMatrixBlocks(text: string): Map<string, string>[] {
  const blocks: Map<string, string>[] = [];
  for (const match of text.matchAll(/LAYER\s*\{([^}]*)\}/gi)) {
    const block = new Map<string, string>();
    for (const raw of splitLines(match[1])) {
      const line = raw.trim();
      if (line === "" || line.startsWith("#") || line.startsWith(";")) continue;
      const equals = line.indexOf("=");
      if (equals < 1) continue;
      block.set(line.slice(0, equals).trim().toUpperCase(), line.slice(equals + 1).trim());
    }
    blocks.push(block);
  }
  return blocks;
}

/** One LAYER block of the matrix. */
export interface MatrixRow {
  /** NAME, trimmed, as written. */
  name: string;
  /** TYPE, trimmed and upper-cased. */
  type: string;
  /** CONTEXT, trimmed and upper-cased. */
  context: string;
  /** ADD_TYPE, trimmed and upper-cased; "" where the row gives none. */
  addType: string;
  block: ReadonlyMap<string, string>;
}

export interface OdbProduct {
  entries: readonly ArchiveEntry[];
  units: ProductUnits;
  /** The step the board is read from (by the placement files); undefined when none names one. */
  mainStep?: string;
  /** The main step's entries; every entry without a main step. */
  stepEntries: readonly ArchiveEntry[];
  /** The placement candidate files of the main step, in archive order. */
  placementFiles: readonly ArchiveEntry[];
  /** Every placement candidate file, of any step. */
  allPlacementFiles: readonly ArchiveEntry[];
  matrix?: ArchiveEntry;
  matrixRows: readonly MatrixRow[];
  /**
   * TYPE of a board layer (CONTEXT BOARD) by its name, any case; undefined for a layer the
   * matrix does not list on the board. The first row of a name counts.
   */
  layerType(name: string): string | undefined;
  /** What a board layer is, by its TYPE and ADD_TYPE (`kindOfMatrixLayer`); undefined where `layerType` is, or for a TYPE the format does not define. */
  layerKind(name: string): LayerKind | undefined;
  /** The matrix row of a layer (any context), by its name in any case. */
  matrixRow(name: string): MatrixRow | undefined;
  /** The unit of one file of this product. */
  fileUnit(text: string): FileUnit;
}

/**
 * The unit of the product's files that name none: misc/info's UNITS line, else the format's
 * default, inches (assumed). Another file's UNITS line says nothing of the rest: a product
 * without misc/info whose stackup text (ours, in mm) or eda/data names a unit still reads its
 * other files in inches.
 */
export function readProductUnits(entries: readonly ArchiveEntry[]): ProductUnits {
  const info = entries.find((entry) => ODB_PATHS.miscInfo.test(entry.path));
  const infoWord = info ? unitsWord(entryText(info)) : undefined;
  return infoWord !== undefined ? productUnits(infoWord) : productUnits(ASSUMED_PRODUCT_UNIT, true);
}

function matrixRowsOf(matrix: ArchiveEntry | undefined): MatrixRow[] {
  if (!matrix) return [];
  return readMatrixBlocks(entryText(matrix)).map((block) => ({
    name: (block.get("NAME") ?? "").trim(),
    type: (block.get("TYPE") ?? "").trim().toUpperCase(),
    context: (block.get("CONTEXT") ?? "").trim().toUpperCase(),
    addType: (block.get("ADD_TYPE") ?? "").trim().toUpperCase(),
    block,
  }));
}

/** Opens a product read into entries: everything its readers share, worked out once. */
export function openOdbProduct(entries: readonly ArchiveEntry[]): OdbProduct {
  const units = readProductUnits(entries);
  const allPlacementFiles = entries.filter((entry) => isPlacementCandidate(entry.path));
  const mainStep = chooseMainStep(allPlacementFiles.map((entry) => stepOfPath(entry.path) ?? ""));
  const matrix = entries.find((entry) => ODB_PATHS.matrix.test(entry.path));
  const matrixRows = matrixRowsOf(matrix);
  const rowsByName = new Map<string, MatrixRow>();
  const boardRows = new Map<string, MatrixRow>();
  for (const row of matrixRows) {
    const key = row.name.toLowerCase();
    if (key === "") continue;
    if (!rowsByName.has(key)) rowsByName.set(key, row);
    if (row.context === "BOARD" && !boardRows.has(key)) boardRows.set(key, row);
  }
  const product: OdbProduct = {
    entries,
    units,
    stepEntries: entriesOfStep(entries, mainStep),
    placementFiles: entriesOfStep(allPlacementFiles, mainStep),
    allPlacementFiles,
    matrixRows,
    layerType: (name) => boardRows.get(name.trim().toLowerCase())?.type,
    layerKind: (name) => {
      const row = boardRows.get(name.trim().toLowerCase());
      return row ? kindOfMatrixLayer(row) : undefined;
    },
    matrixRow: (name) => rowsByName.get(name.trim().toLowerCase()),
    fileUnit: (text) => fileUnitOf(text, units),
  };
  if (mainStep !== undefined) product.mainStep = mainStep;
  if (matrix) product.matrix = matrix;
  return product;
}

/** The product itself, or the product of entries not opened yet (for callers holding entries only). */
export function asProduct(source: OdbProduct | readonly ArchiveEntry[]): OdbProduct {
  return Array.isArray(source) ? openOdbProduct(source as readonly ArchiveEntry[]) : (source as OdbProduct);
}
