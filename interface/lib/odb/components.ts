// Component records of ODB++ placement files. Producers write components in several record
// forms (C, CMP with named or positional fields, a CMP header with a location line after it),
// followed by PRP property lines and TOP pin lines; every form is read here.

import type { GeoPoint } from "../model/types";
import { applyRotationMode, type EffectiveRotationMode } from "./rotation";
import { BOARD_VALUE_RANGES, fieldRangeReason, isOutOfFieldRange } from "../core/fieldRange";
import { addValueIssue, finiteNumber, isPlainDecimal, numberSlotsOf, recordAttributes, tokenizeLine, unreadFieldsText, type ValueIssueSink } from "./odbText";
import { fileUnitOf, layerOfPath, type MatrixRow, type OdbProduct, type ProductUnits } from "./product";
import { isCopperMatrixType } from "../stackup/layerKind";
import { boardSideOfToken, boardSideOfWord, isSideToken } from "../model/sideTokens";
import { splitLines } from "../core/textLines";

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
  /** The toeprints: where each pin of the package lies on the board (mm), by its number in the package. */
  topPins?: Array<{ pin: number; x: number; y: number }>;
  pkgGeometry?: GeoPoint[][];
  /** Whether `pkgGeometry` was drawn on the board (a fabrication outline) rather than taken from the package. */
  pkgGeometryFromBoard?: boolean;
  /** The pins of the record's package, in the package's own coordinates (mm), in package order. */
  pkgPins?: Array<{ x: number; y: number }>;
  sizeX?: number;
  sizeY?: number;
  shapeHint?: "rect" | "circle";
}

/**
 * Whether a part name is a writer's placeholder for none: Allegro products write `???` as
 * every component's part name and the real one as a property.
 */
export const isPlaceholderPartName = (text: string | undefined) => /^\?+$/.test((text ?? "").trim());

/** Higher is a better part number; a placeholder (`isPlaceholderPartName`) scores as no name. */
export function partNumberScore(text: string | undefined): number {
  const value = (text ?? "").trim();
  if (value === "" || isPlaceholderPartName(value)) return -1000;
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

const rowOf = (row: MatrixRow) => Number((row.block.get("ROW") ?? "").replace(/[^0-9.+\-eE]/g, "") || Number.NaN);

/** The first and last ROW of the board's copper rows, worked out once for each matrix (a product has one placement file per component layer). */
const copperRowSpans = new WeakMap<readonly MatrixRow[], { first: number; last: number } | null>();

function copperRowSpan(rows: readonly MatrixRow[]): { first: number; last: number } | null {
  const known = copperRowSpans.get(rows);
  if (known !== undefined) return known;
  let first = Infinity;
  let last = -Infinity;
  for (const row of rows) {
    const at = row.context === "BOARD" && isCopperMatrixType(row.type) ? rowOf(row) : Number.NaN;
    if (!Number.isFinite(at)) continue;
    first = Math.min(first, at);
    last = Math.max(last, at);
  }
  const span = first <= last ? { first, last } : null;
  copperRowSpans.set(rows, span);
  return span;
}

/** TOP or BOTTOM by where a layer's matrix row stands: above the first copper row or below the last. */
function sideOfMatrixRow(layer: string, product: Pick<OdbProduct, "matrixRow" | "matrixRows">): OdbSide | undefined {
  const own = product.matrixRow(layer);
  const at = own ? rowOf(own) : Number.NaN;
  if (!Number.isFinite(at)) return undefined;
  const copper = copperRowSpan(product.matrixRows);
  if (copper === null) return undefined;
  if (at < copper.first) return "TOP";
  if (at > copper.last) return "BOTTOM";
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

const MIRROR_WORDS = new Set(["MIRROR", "NOMIRROR"]);
/** A word that names neither a component nor its package: a side token or a mirror word. */
const isNameWord = (word: string) => !isSideToken(word) && !MIRROR_WORDS.has(word.toUpperCase());
/** The side of a token that names one (`isSideToken`). */
const sideOfToken = (token: string): OdbSide => boardSideOfToken(token) ?? "TOP";

const HEIGHT_ATTRIBUTES = [".comp_height", ".comp_height_max", ".drc_max_height", ".drc_min_height"];

function heightFromAttributes(line: string, context: ReadContext, refDes: string): number | undefined {
  const { names } = context;
  let best: { priority: number; value: number } | undefined;
  for (const attribute of recordAttributes(line)) {
    if (attribute.value === undefined) continue;
    const name = names.get(attribute.id) ?? "";
    const priority = HEIGHT_ATTRIBUTES.indexOf(name);
    if (priority < 0) continue;
    const value = heightMm(context, refDes, name, attribute.value);
    if (value > 0 && (!best || priority < best.priority)) best = { priority, value };
  }
  return best?.value;
}

/**
 * A height written as `name` in the file's unit, in mm: 0 for a height of 0 (none), and 0 and
 * said for one that is no part's height (a text, NaN, a negative height, a kilometre).
 */
function heightMm(context: ReadContext, refDes: string, name: string, text: string): number {
  const value = finiteNumber(text);
  const reason = fieldRangeReason(text, value, BOARD_VALUE_RANGES.height, context.factor);
  if (reason === null) return value * context.factor;
  valueIssue(context, "warning", "PLACEMENT_VALUE_INVALID", `Invalid height of ${refDes}: ${name} ${reason}; ignored`);
  return 0;
}

const fallbackName = (prefix: string, x: number, y: number) => `${prefix}_${Math.round(Math.abs(x * 1000))}_${Math.round(Math.abs(y * 1000))}`;

interface Location {
  x: number;
  y: number;
  rotation: number;
  side: OdbSide;
}

type Slot = { token: string; value: number };

/** A location as read, its x, y and rotation tokens kept so that a refused value can be named. */
interface LocationReading {
  x: Slot;
  y: Slot;
  rotation?: Slot;
  side: OdbSide;
}

function readLocationSlots(line: string): LocationReading | undefined {
  const tokens = tokenizeLine(line.trim());
  if (tokens.length < 3) return undefined;
  const at = tokens.findIndex(isSideToken);
  if (at === 0) {
    const numbers = numberSlotsOf(tokens.slice(1));
    if (numbers.length >= 2) return { x: numbers[0], y: numbers[1], rotation: numbers[2], side: sideOfToken(tokens[0]) };
  } else if (at > 0) {
    const numbers = numberSlotsOf(tokens.slice(0, at));
    const side = sideOfToken(tokens[at]);
    if (numbers.length === 2) return { x: numbers[0], y: numbers[1], side };
    if (numbers.length >= 3) {
      const [x, y, rotation] = numbers.slice(-3);
      return { x, y, rotation, side };
    }
  }
  const numbers = numberSlotsOf(tokens);
  if (numbers.length >= 2) return { x: numbers[0], y: numbers[1], rotation: numbers[2], side: "TOP" };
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

/**
 * The number after the first of the keys present (key = number, an exponent allowed, or a word
 * for no finite number such as NaN); value NaN when it does not read or the field rule refuses it.
 */
function namedNumber(line: string, keys: string[]): Slot | undefined {
  for (const key of keys) {
    const match = cached(`(?:^|[^A-Za-z0-9_])${key}\\s*=\\s*([-+]?(?:[\\d.]+(?:[eE][-+]?\\d+)?|nan|inf(?:inity)?))`).exec(line);
    if (match) return { token: match[1], value: finiteNumber(match[1]) };
  }
  return undefined;
}

interface ReadContext {
  hint: OdbSide | undefined;
  mode: EffectiveRotationMode;
  factor: number;
  names: Map<number, string>;
  /** Where the values dropped or replaced are named; none for readers that only want the names. */
  sink?: ValueIssueSink;
  /** The line being read: its 1-based number and its text. */
  lineNumber: number;
  line: string;
}

function valueIssue(context: ReadContext, level: "warning" | "error", code: string, message: string): void {
  addValueIssue(context.sink, { level, code, message, lineNumber: context.lineNumber, line: context.line });
}

/** The record's x and y, or null (the record dropped and named) when either is refused. */
function checkedPosition(context: ReadContext, name: string, x: Slot, y: Slot): { x: number; y: number } | null {
  if (Number.isFinite(x.value) && Number.isFinite(y.value)) return { x: x.value, y: y.value };
  const reasons = unreadFieldsText([["x", x.token, x.value], ["y", y.token, y.value]]);
  valueIssue(context, "error", "PLACEMENT_COORDINATE_INVALID", `Invalid placement coordinates for ${name}: ${reasons}; component dropped`);
  return null;
}

/** The record's rotation as written (0 when absent), or 0 and named when it is no rotation (NaN, inf, 1e300, a text in its place). */
function checkedRotation(context: ReadContext, name: string, rotation: Slot | undefined): number {
  if (rotation === undefined) return 0;
  const reason = fieldRangeReason(rotation.token, rotation.value, BOARD_VALUE_RANGES.rotation);
  if (reason === null) return rotation.value;
  valueIssue(context, "warning", "PLACEMENT_VALUE_INVALID", `Invalid placement values for ${name}: rotation ${reason}; read as 0`);
  return 0;
}

/** A record dropped because a value was refused (and named); no other form is tried for its line. */
const DROPPED = "dropped" as const;

function readCRecord(text: string, context: ReadContext): OdbComponentRecord | typeof DROPPED | undefined {
  const tokens = tokenizeLine(text);
  const numbers = numberSlotsOf(tokens);
  if (tokens.length < 2 || numbers.length < 2) return undefined;
  const sideToken = tokens.find(isSideToken);
  const side: OdbSide = sideToken ? sideOfToken(sideToken) : (context.hint ?? "TOP");
  const words = tokens.filter((token) => !isPlainDecimal(token) && !isOutOfFieldRange(token));
  const r = words.find((word) => /[A-Za-z]/.test(word) && /\d/.test(word)) ?? words.find(isNameWord) ?? "";
  const p = words.find((word) => word !== r && isNameWord(word)) ?? r;
  const position = checkedPosition(context, r || p || "a C record", numbers[0], numbers[1]);
  if (!position) return DROPPED;
  const { x, y } = position;
  const fallback = fallbackName("C", x, y);
  const rotation = checkedRotation(context, r || p || fallback, numbers[2]);
  return { refDes: r || p || fallback, pkg: p || r || fallback, x, y, rotation: applyRotationMode(rotation, context.mode), side };
}

function readNamedCmp(line: string, context: ReadContext): OdbComponentRecord | typeof DROPPED | undefined {
  if (!line.includes("=")) return undefined;
  const xSlot = namedNumber(line, ["x"]);
  const ySlot = namedNumber(line, ["y"]);
  if (!xSlot || !ySlot) return undefined;
  const refused = (slot: Slot) => isOutOfFieldRange(slot.token);
  if (!refused(xSlot) && !refused(ySlot) && (!Number.isFinite(xSlot.value) || !Number.isFinite(ySlot.value))) return undefined;
  const reference = namedValue(line, ["REFDES", "REF"]);
  const pkg = namedValue(line, ["PKG", "PKG_NAME"]) || namedValue(line, ["PART"]);
  const position = checkedPosition(context, reference || pkg || "a CMP record", xSlot, ySlot);
  if (!position) return DROPPED;
  const { x, y } = position;
  const rotationSlot = namedNumber(line, ["rot", "rotation"]);
  const sideWord = namedValue(line, ["side"]);
  const fallback = fallbackName("CMP", x, y);
  const rotation = checkedRotation(context, reference || pkg || fallback, rotationSlot);
  const record: OdbComponentRecord = {
    refDes: reference || pkg || fallback,
    pkg: pkg || reference || fallback,
    partNumberHint: pkg || reference || fallback,
    x,
    y,
    rotation: applyRotationMode(rotation, context.mode),
    side: boardSideOfWord(sideWord, context.hint),
  };
  const height = heightFromAttributes(line, context, record.refDes);
  if (height !== undefined) record.height = height;
  return record;
}

function readPositionalCmp(afterCmp: string, line: string, context: ReadContext): OdbComponentRecord | typeof DROPPED | undefined {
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
  const slot = (token: string | undefined): Slot => ({ token: token ?? "", value: finiteNumber(token) });
  const xSlot = slot(tokens[1]);
  const ySlot = slot(tokens[2]);
  const readable = (s: Slot) => !Number.isNaN(s.value) || isOutOfFieldRange(s.token);
  if (!readable(xSlot) || !readable(ySlot)) return undefined;
  const position = checkedPosition(context, reference || pkg || "a CMP record", xSlot, ySlot);
  if (!position) return DROPPED;
  const { x, y } = position;
  const fallback = fallbackName("CMP", x, y);
  const rotation = tokens[3] === undefined ? 0 : checkedRotation(context, reference || pkg || fallback, slot(tokens[3]));
  const record: OdbComponentRecord = {
    refDes: reference || pkg || fallback,
    pkg: pkg || reference || fallback,
    partNumberHint: pkg || reference || fallback,
    x,
    y,
    rotation: applyRotationMode(rotation, context.mode),
    side: boardSideOfWord(sideWord, context.hint),
  };
  if (cmpPkgIndex !== undefined) record.cmpPkgIndex = cmpPkgIndex;
  const height = heightFromAttributes(line, context, record.refDes);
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

type CmpLine = { record: OdbComponentRecord | typeof DROPPED; header?: undefined } | { record?: undefined; header: Header };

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

const NAMES_CONTEXT: ReadContext = { hint: undefined, mode: "raw", factor: 1, names: new Map(), lineNumber: 0, line: "" };

/**
 * The reference designator and package of one CMP line, read as the import reads them (a
 * header line gives the names its record will have); null for a line that is no CMP record.
 * The re-export finds and names the records it rewrites with this.
 */
export function readCmpRecordNames(line: string): CmpRecordNames | null {
  const read = readCmpLine(line.trim(), NAMES_CONTEXT);
  if (read?.record && read.record !== DROPPED) return { refDes: read.record.refDes, pkg: read.record.pkg };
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

function applyProperty(record: OdbComponentRecord, key: string, value: string, context: ReadContext): void {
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
    case "PART_NAME":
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
    case "HEIGHT": {
      const height = heightMm(context, record.refDes, key, value);
      if (height > 0) record.height = height;
      break;
    }
    default:
  }
}

const PROPERTY_LINE = /^PRP\s+([A-Za-z0-9_]+)\s+(.*)$/i;
const PIN_LINE = /^TOP\s+(\d+)\s+([+-]?\d+(?:\.\d+)?)\s+([+-]?\d+(?:\.\d+)?)(?:\s|$)/i;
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
export function readComponentFile(
  text: string,
  hint: OdbSide | undefined,
  mode: EffectiveRotationMode,
  units: ProductUnits,
  sink?: ValueIssueSink,
): OdbComponentRecord[] {
  const lines = splitLines(text);
  const { factor } = fileUnitOf(text, units);
  const context: ReadContext = { hint, mode, factor, names: attributeNames(lines), sink, lineNumber: 0, line: "" };
  const records: OdbComponentRecord[] = [];
  let current: OdbComponentRecord | undefined;
  let pending: Header | undefined;
  const add = (record: OdbComponentRecord | typeof DROPPED, scale: boolean) => {
    pending = undefined;
    if (record === DROPPED) {
      current = undefined;
      return;
    }
    if (scale) {
      record.x *= factor;
      record.y *= factor;
    }
    records.push(record);
    current = record;
  };
  /** The header's record from a location line (dropped and named when its x or y is refused); undefined when the line is no location. */
  const completed = (header: Header, index: number): OdbComponentRecord | typeof DROPPED | undefined => {
    const reading = readLocationSlots(lines[index]);
    if (!reading) return undefined;
    const at = { ...context, lineNumber: index + 1, line: lines[index] };
    const name = header.reference || header.pkg || `CMP_${records.length + 1}`;
    if (!checkedPosition(at, name, reading.x, reading.y)) return DROPPED;
    const rotation = checkedRotation(at, name, reading.rotation);
    const location: Location = { x: reading.x.value, y: reading.y.value, rotation: applyRotationMode(rotation, mode), side: reading.side };
    return headerRecord(header, location, records.length, factor);
  };
  lines.forEach((line, index) => {
    const trimmed = line.trim();
    const first = trimmed.charCodeAt(0) | 0x20;
    if (first === 0x23 || first === 0x60) return; // "#" comments and "@" attribute names
    context.lineNumber = index + 1;
    context.line = line;
    if (first === 0x63 && /^C(?:\s|$)/i.test(trimmed)) {
      const record = readCRecord(trimmed.slice(1), context);
      if (record) return add(record, true);
    }
    const cmp = first === 0x63 ? readCmpLine(trimmed, context) : undefined;
    if (cmp?.record) return add(cmp.record, true);
    if (cmp?.header) {
      const header = cmp.header;
      for (let next = index + 1; next < Math.min(lines.length, index + 1 + LOOKAHEAD_LINES); next += 1) {
        const record = completed(header, next);
        if (record) return add(record, false);
      }
      pending = header;
      return;
    }
    if (pending) {
      const record = completed(pending, index);
      if (record) return add(record, false);
    }
    if (!current) return;
    const property = PROPERTY_LINE.exec(trimmed);
    if (property) {
      const value = unquote(property[2]);
      if (value !== "") applyProperty(current, property[1].toUpperCase(), value, context);
      return;
    }
    const pin = PIN_LINE.exec(trimmed);
    if (pin) (current.topPins ??= []).push({ pin: Number(pin[1]), x: Number(pin[2]) * factor, y: Number(pin[3]) * factor });
  });
  return dropRepeats(records);
}
