// Component records of ODB++ placement files. Producers write components in several record
// forms (C, CMP with named or positional fields, a CMP header with a location line after it),
// followed by PRP property lines and TOP pin lines; every form is read here.

import type { GeoPoint } from "../model/types";
import { applyRotationMode, type EffectiveRotationMode } from "./rotation";
import { finiteNumber, isPlainDecimal, numbersOf, tokenizeLine } from "./odbText";
import { fileUnitOf, layerOfPath, type MatrixRow, type OdbProduct, type ProductUnits } from "./product";

export type OdbSide = "TOP" | "BOTTOM";

export interface OdbComponentRecord {
  refDes: string;
  pkg: string;
  partNumberHint?: string;
  cmpPkgIndex?: string;
  x: number;
  y: number;
  rotation: number;
  side: OdbSide;
  height?: number;
  packageNameHint?: string;
  cellNameHint?: string;
  cellClrTypeHint?: string;
  footprintHint?: string;
  description?: string;
  manufacturerPartNumber?: string;
  partNo?: string;
  componentDeviceType?: string;
  topPins?: Array<{ x: number; y: number }>;
  pkgGeometry?: GeoPoint[][];
  sizeX?: number;
  sizeY?: number;
  shapeHint?: "rect" | "circle";
}

/** Higher is a better part number. */
export function partNumberScore(text: string | undefined): number {
  const value = (text ?? "").trim();
  if (value === "") return -1000;
  if (/^TYPE[_-]?\d+$/i.test(value)) return -200;
  const hasLetter = /[A-Za-z]/.test(value);
  const hasDigit = /\d/.test(value);
  let score = Math.min(value.length, 80);
  if (hasLetter && hasDigit) score += 80;
  if (hasLetter) score += 20;
  if (/[-_./]/.test(value)) score += 8;
  if (/^\d+$/.test(value)) score -= 5;
  return score;
}

/** The better of a current and a new candidate: the new one only when it scores strictly higher. */
export function betterByScore(current: string | undefined, next: string | undefined, score: (text: string | undefined) => number): string | undefined {
  if (!current) return next || current;
  if (!next) return current;
  return score(next) > score(current) ? next : current;
}

export const betterPartNumber = (current: string | undefined, next: string | undefined) => betterByScore(current, next, partNumberScore);

const COPPER_TYPES = new Set(["SIGNAL", "PLANE", "POWER", "GROUND", "POWER_GROUND", "MIXED"]);

/** TOP or BOTTOM by where a layer's matrix row stands: above the first copper row or below the last. */
function sideOfMatrixRow(layer: string, product: Pick<OdbProduct, "matrixRow" | "matrixRows">): OdbSide | undefined {
  const rowOf = (row: MatrixRow) => Number((row.block.get("ROW") ?? "").replace(/[^0-9.+\-eE]/g, "") || Number.NaN);
  const own = product.matrixRow(layer);
  const at = own ? rowOf(own) : Number.NaN;
  if (!Number.isFinite(at)) return undefined;
  const copper = product.matrixRows.filter((row) => row.context === "BOARD" && COPPER_TYPES.has(row.type)).map(rowOf).filter(Number.isFinite);
  if (copper.length === 0) return undefined;
  if (at < Math.min(...copper)) return "TOP";
  if (at > Math.max(...copper)) return "BOTTOM";
  return undefined;
}

/**
 * TOP or BOTTOM of a placement file from the component layer it lies in: the layer's name
 * (comp_+_top, comp_+_bot, a fabrication layer f.fab or b.fab), else where the layer's
 * matrix row stands beside the copper rows. Folders above the layer play no part (a job
 * folder may be named robot_top). Undefined outside a layer folder or when neither tells.
 */
export function sideHintOfPath(path: string, product?: Pick<OdbProduct, "matrixRow" | "matrixRows">): OdbSide | undefined {
  const layer = layerOfPath(path);
  if (layer === undefined) return undefined;
  const lower = layer.toLowerCase();
  if (lower === "f.fab") return "TOP";
  if (lower === "b.fab") return "BOTTOM";
  if (lower.includes("top")) return "TOP";
  if (lower.includes("bot")) return "BOTTOM";
  return product ? sideOfMatrixRow(layer, product) : undefined;
}

const SIDE_WORDS = new Set(["TOP", "BOTTOM", "T", "B", "0", "1"]);
const NON_NAME_WORDS = new Set([...SIDE_WORDS, "MIRROR", "NOMIRROR"]);
const isSideToken = (token: string) => SIDE_WORDS.has(token.toUpperCase());
const bottomToken = (token: string) => ["BOTTOM", "B", "1"].includes(token.toUpperCase());

function sideOfWord(word: string, hint: OdbSide | undefined): OdbSide {
  if (word === "") return hint ?? "TOP";
  const lower = word.toLowerCase();
  return lower.startsWith("bot") || lower === "b" || lower === "1" ? "BOTTOM" : "TOP";
}

const HEIGHT_ATTRIBUTES = [".comp_height", ".comp_height_max", ".drc_max_height", ".drc_min_height"];

function heightFromAttributes(line: string, names: ReadonlyMap<number, string>, factor: number): number | undefined {
  const cut = line.indexOf(";");
  if (cut < 0) return undefined;
  let best: { priority: number; value: number } | undefined;
  for (const item of line.slice(cut + 1).split(/[;,]/)) {
    const pair = /^\s*(\d+)\s*=\s*(.*?)\s*$/.exec(item);
    if (!pair) continue;
    const priority = HEIGHT_ATTRIBUTES.indexOf(names.get(Number(pair[1])) ?? "");
    if (priority < 0 || !/^[+-]?\d+(?:\.\d+)?$/.test(pair[2])) continue;
    const value = Number(pair[2]);
    if (!(value > 0)) continue;
    if (!best || priority < best.priority) best = { priority, value };
  }
  return best ? best.value * factor : undefined;
}

const fallbackName = (prefix: string, x: number, y: number) => `${prefix}_${Math.round(Math.abs(x * 1000))}_${Math.round(Math.abs(y * 1000))}`;

interface Location {
  x: number;
  y: number;
  rotation: number;
  side: OdbSide;
}

/** A location line after a CMP header: x, y, rotation and side in any of the usual orders. */
export function readLocationLine(line: string, mode: EffectiveRotationMode): Location | undefined {
  const tokens = tokenizeLine(line.trim());
  if (tokens.length < 3) return undefined;
  const at = tokens.findIndex(isSideToken);
  const rotate = (value: number | undefined) => applyRotationMode(value ?? 0, mode);
  if (at === 0) {
    const numbers = numbersOf(tokens.slice(1));
    if (numbers.length >= 2) return { x: numbers[0], y: numbers[1], rotation: rotate(numbers[2]), side: bottomToken(tokens[0]) ? "BOTTOM" : "TOP" };
  } else if (at > 0) {
    const numbers = numbersOf(tokens.slice(0, at));
    const side: OdbSide = bottomToken(tokens[at]) ? "BOTTOM" : "TOP";
    if (numbers.length === 2) return { x: numbers[0], y: numbers[1], rotation: 0, side };
    if (numbers.length >= 3) {
      const [x, y, rotation] = numbers.slice(-3);
      return { x, y, rotation: rotate(rotation), side };
    }
  }
  const numbers = numbersOf(tokens);
  if (numbers.length >= 2) return { x: numbers[0], y: numbers[1], rotation: rotate(numbers[2]), side: "TOP" };
  return undefined;
}

const patternCache = new Map<string, RegExp>();
function cached(source: string): RegExp {
  let pattern = patternCache.get(source);
  if (!pattern) {
    pattern = new RegExp(source, "i");
    patternCache.set(source, pattern);
  }
  return pattern;
}

function namedValue(line: string, keys: string[], stopAtBlank = true): string {
  for (const key of keys) {
    const match = cached(`(?:^|[^A-Za-z0-9_])${key}\\s*=\\s*"?([^"${stopAtBlank ? "\\s" : ""};]*)`).exec(line);
    if (match && match[1] !== "") return match[1];
  }
  return "";
}

function namedNumber(line: string, keys: string[]): number {
  for (const key of keys) {
    const match = cached(`(?:^|[^A-Za-z0-9_])${key}\\s*=\\s*([-\\d.]+)`).exec(line);
    if (match) return Number(match[1]);
  }
  return Number.NaN;
}

interface ReadContext {
  hint: OdbSide | undefined;
  mode: EffectiveRotationMode;
  factor: number;
  names: Map<number, string>;
}

function readCRecord(text: string, context: ReadContext): OdbComponentRecord | undefined {
  const tokens = tokenizeLine(text);
  const numbers = numbersOf(tokens);
  if (tokens.length < 2 || numbers.length < 2) return undefined;
  const [x, y, rotation] = numbers;
  const sideToken = tokens.find(isSideToken);
  const side: OdbSide = sideToken ? (bottomToken(sideToken) ? "BOTTOM" : "TOP") : (context.hint ?? "TOP");
  const words = tokens.filter((token) => !isPlainDecimal(token));
  const isName = (word: string) => !NON_NAME_WORDS.has(word.toUpperCase());
  const r = words.find((word) => /[A-Za-z]/.test(word) && /\d/.test(word)) ?? words.find(isName) ?? "";
  const p = words.find((word) => word !== r && isName(word)) ?? r;
  const fallback = fallbackName("C", x, y);
  return { refDes: r || p || fallback, pkg: p || r || fallback, x, y, rotation: applyRotationMode(rotation ?? 0, context.mode), side };
}

function readNamedCmp(line: string, context: ReadContext): OdbComponentRecord | undefined {
  if (!line.includes("=")) return undefined;
  const x = namedNumber(line, ["x"]);
  const y = namedNumber(line, ["y"]);
  if (!Number.isFinite(x) || !Number.isFinite(y)) return undefined;
  const rotation = namedNumber(line, ["rot", "rotation"]);
  const sideWord = namedValue(line, ["side"]);
  const reference = namedValue(line, ["REFDES", "REF"]);
  const pkg = namedValue(line, ["PKG", "PKG_NAME"]) || namedValue(line, ["PART"]);
  const fallback = fallbackName("CMP", x, y);
  const record: OdbComponentRecord = {
    refDes: reference || pkg || fallback,
    pkg: pkg || reference || fallback,
    partNumberHint: pkg || reference || fallback,
    x,
    y,
    rotation: applyRotationMode(Number.isFinite(rotation) ? rotation : 0, context.mode),
    side: sideOfWord(sideWord, context.hint),
  };
  const height = heightFromAttributes(line, context.names, context.factor);
  if (height !== undefined) record.height = height;
  return record;
}

function readPositionalCmp(afterCmp: string, line: string, context: ReadContext): OdbComponentRecord | undefined {
  const cut = afterCmp.indexOf(";");
  const tokens = tokenizeLine(cut < 0 ? afterCmp : afterCmp.slice(0, cut));
  if (tokens.length < 3) return undefined;
  let reference: string;
  let pkg: string;
  let sideWord = "";
  let cmpPkgIndex: string | undefined;
  if (/^\d+$/.test(tokens[0])) {
    cmpPkgIndex = tokens[0];
    if (tokens[5] !== undefined && isSideToken(tokens[5])) {
      sideWord = tokens[5];
      pkg = tokens[6] ?? "";
      reference = tokens[7] ?? pkg;
    } else {
      reference = tokens[5] ?? "";
      pkg = tokens[6] ?? "";
    }
  } else {
    reference = tokens[0];
    sideWord = tokens[5] ?? "";
    pkg = tokens[6] ?? "";
  }
  const x = finiteNumber(tokens[1]);
  const y = finiteNumber(tokens[2]);
  if (Number.isNaN(x) || Number.isNaN(y)) return undefined;
  const rotation = finiteNumber(tokens[3] ?? "0");
  const fallback = fallbackName("CMP", x, y);
  const record: OdbComponentRecord = {
    refDes: reference || pkg || fallback,
    pkg: pkg || reference || fallback,
    partNumberHint: pkg || reference || fallback,
    x,
    y,
    rotation: applyRotationMode(Number.isNaN(rotation) ? 0 : rotation, context.mode),
    side: sideOfWord(sideWord, context.hint),
  };
  if (cmpPkgIndex !== undefined) record.cmpPkgIndex = cmpPkgIndex;
  const height = heightFromAttributes(line, context.names, context.factor);
  if (height !== undefined) record.height = height;
  return record;
}

interface Header {
  reference: string;
  pkg: string;
}

function readCmpHeader(line: string, afterCmp: string): Header | undefined {
  const tokens = tokenizeLine(afterCmp);
  const first = tokens[0];
  const last = tokens[tokens.length - 1];
  // A key=value token (REFDES=U9 with no package key) names no package, nor a reference.
  const bare = (token: string | undefined) => (token !== undefined && !isPlainDecimal(token) && !token.includes("=") ? token : "");
  const reference = namedValue(line, ["REFDES", "REF"]) || bare(first);
  const pkg = namedValue(line, ["PKG", "PKG_NAME", "PART"]) || bare(last);
  if (!reference && !pkg) return undefined;
  return { reference: reference || pkg, pkg: pkg || reference };
}

const CMP_WORD = /^CMP(?:\s|$)/i;

/** Whether a line starts a CMP record (the word CMP after any blanks). */
export function isCmpLine(line: string): boolean {
  return CMP_WORD.test(line.trimStart());
}

type CmpLine = { record: OdbComponentRecord; header?: undefined } | { record?: undefined; header: Header };

/** A trimmed CMP line as a record (named or positional form) or as a header awaiting its location line. */
function readCmpLine(trimmed: string, context: ReadContext): CmpLine | undefined {
  if (!CMP_WORD.test(trimmed)) return undefined;
  const afterCmp = trimmed.slice(3);
  const record = readNamedCmp(trimmed, context) ?? readPositionalCmp(afterCmp, trimmed, context);
  if (record) return { record };
  const header = readCmpHeader(trimmed, afterCmp);
  return header ? { header } : undefined;
}

export interface CmpRecordNames {
  refDes: string;
  pkg: string;
}

const NAMES_CONTEXT: ReadContext = { hint: undefined, mode: "raw", factor: 1, names: new Map() };

/**
 * The reference designator and package of one CMP line, read as the import reads them (a
 * header line gives the names its record will have); null for a line that is no CMP record.
 * The re-export finds and names the records it rewrites with this.
 */
export function readCmpRecordNames(line: string): CmpRecordNames | null {
  const read = readCmpLine(line.trim(), NAMES_CONTEXT);
  if (read?.record) return { refDes: read.record.refDes, pkg: read.record.pkg };
  if (read?.header) return { refDes: read.header.reference || read.header.pkg, pkg: read.header.pkg || read.header.reference };
  return null;
}

function headerRecord(header: Header, location: Location, count: number, factor: number): OdbComponentRecord {
  const name = `CMP_${count + 1}`;
  return {
    refDes: header.reference || header.pkg || name,
    pkg: header.pkg || header.reference || name,
    partNumberHint: header.pkg || header.reference || name,
    x: location.x * factor,
    y: location.y * factor,
    rotation: location.rotation,
    side: location.side,
  };
}

function unquote(value: string): string {
  const trimmed = value.trim();
  const quoted = /^"(.*)"$|^'(.*)'$/.exec(trimmed);
  return quoted ? (quoted[1] ?? quoted[2] ?? "").trim() : trimmed;
}

function applyProperty(record: OdbComponentRecord, key: string, value: string, factor: number): void {
  switch (key) {
    case "PACKAGE_NAME":
      record.packageNameHint = value;
      record.footprintHint = value;
      break;
    case "CELL_NAME":
      record.cellNameHint = value;
      record.footprintHint ??= value;
      break;
    case "CELL_CLR_TYPE":
      record.cellClrTypeHint = value;
      record.footprintHint ??= value;
      break;
    case "DESCRIPTION":
      record.description = value;
      break;
    case "PART_LABEL":
      record.description ??= value;
      break;
    case "MANUFACTURERPN":
      record.manufacturerPartNumber = value;
      record.partNumberHint = betterPartNumber(record.partNumberHint, value);
      break;
    case "PART_NO":
    case "PART_NUMBER":
      record.partNo = value;
      record.partNumberHint = betterPartNumber(record.partNumberHint, value);
      break;
    case "COMP_DEVICE_TYPE":
      record.componentDeviceType = value;
      break;
    case "COMP_HEIGHT":
    case "HEIGHT":
      if (/^[+-]?\d+(?:\.\d+)?$/.test(value) && Number(value) > 0) record.height = Number(value) * factor;
      break;
    default:
  }
}

const PROPERTY_LINE = /^PRP\s+([A-Za-z0-9_]+)\s+(.*)$/i;
const PIN_LINE = /^TOP\s+\d+\s+([+-]?\d+(?:\.\d+)?)\s+([+-]?\d+(?:\.\d+)?)(?:\s|$)/i;
const ATTRIBUTE_NAME = /^@(\d+)\s+([A-Za-z0-9_.-]+)\s*$/;
const LOOKAHEAD_LINES = 4;

function attributeNames(lines: readonly string[]): Map<number, string> {
  const names = new Map<number, string>();
  for (const line of lines) {
    if (!line.includes("@")) continue;
    const match = ATTRIBUTE_NAME.exec(line.trim());
    if (match) names.set(Number(match[1]), match[2].toLowerCase());
  }
  return names;
}

function dropRepeats(records: OdbComponentRecord[]): OdbComponentRecord[] {
  const seen = new Set<string>();
  return records.filter((record) => {
    const key = [record.refDes, record.side, record.x.toFixed(6), record.y.toFixed(6)].join("|");
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/**
 * The component records of one placement file, its lengths in the file's unit (`units` gives
 * the product's for a file without UNITS line).
 */
export function readComponentFile(text: string, hint: OdbSide | undefined, mode: EffectiveRotationMode, units: ProductUnits): OdbComponentRecord[] {
  const lines = text.split(/\r?\n/);
  const { factor } = fileUnitOf(text, units);
  const context: ReadContext = { hint, mode, factor, names: attributeNames(lines) };
  const records: OdbComponentRecord[] = [];
  let current: OdbComponentRecord | undefined;
  let pending: Header | undefined;
  const add = (record: OdbComponentRecord, scale: boolean) => {
    if (scale) {
      record.x *= factor;
      record.y *= factor;
    }
    records.push(record);
    current = record;
    pending = undefined;
  };
  lines.forEach((line, index) => {
    const trimmed = line.trim();
    const first = trimmed.charCodeAt(0) | 0x20;
    if (first === 0x23 || first === 0x60) return; // "#" comments and "@" attribute names
    if (first === 0x63 && /^C(?:\s|$)/i.test(trimmed)) {
      const record = readCRecord(trimmed.slice(1), context);
      if (record) return add(record, true);
    }
    const cmp = first === 0x63 ? readCmpLine(trimmed, context) : undefined;
    if (cmp?.record) return add(cmp.record, true);
    if (cmp?.header) {
      const header = cmp.header;
      for (const next of lines.slice(index + 1, index + 1 + LOOKAHEAD_LINES)) {
        const location = readLocationLine(next, mode);
        if (location) return add(headerRecord(header, location, records.length, factor), false);
      }
      pending = header;
      return;
    }
    if (pending) {
      const location = readLocationLine(line, mode);
      if (location) return add(headerRecord(pending, location, records.length, factor), false);
    }
    if (!current) return;
    const property = PROPERTY_LINE.exec(trimmed);
    if (property) {
      const value = unquote(property[2]);
      if (value !== "") applyProperty(current, property[1].toUpperCase(), value, factor);
      return;
    }
    const pin = PIN_LINE.exec(trimmed);
    if (pin) (current.topPins ??= []).push({ x: Number(pin[1]) * factor, y: Number(pin[2]) * factor });
  });
  return dropRepeats(records);
}
