// A reader of the first sheet of an .xlsx workbook, cell values only: the quick road for the
// part-library import (a sheet of 100,000 parts in about a second, where the general workbook
// reader takes several). It reads what every writer of the format puts there: shared and
// inline texts, numbers, booleans, formula results, ISO dates; namespace prefixes; cells
// with or without their references. Anything it does not understand answers null, and the
// caller reads the file with the general reader instead. Only the parts that hold cell values
// are inflated, within a bound (readWorkbookPackage).

import { ArchiveLimitError } from "../archive/archiveLimits";
import { readZipEntries } from "../archive/zipReader";
import { columnName } from "./xlsxWriter";

/**
 * One cell as the import reads it: its value and, for texts, nothing more. A formula whose
 * result the workbook does not hold (its writer worked no formula out) is of type "f", an
 * error value (#DIV/0!) of type "e".
 */
export interface XlsxCell {
  t: "s" | "n" | "b" | "f" | "e";
  v: string | number | boolean;
  /** The text a spreadsheet program shows for the cell (for headers). */
  w: string;
}

/** Rows of cells by zero-based row and column; rows and cells without a value are holes. */
export type XlsxRows = (XlsxCell[] | undefined)[];

/** Arrays up to this long are walked index by index: quicker than listing their keys. */
const SHORT_ARRAY = 4096;

/**
 * The indices of a sparse array that hold an element, in order. A sheet's rows and a row's
 * cells are such arrays, as long as the place of their last cell: walking the indices held
 * takes time by the cells written, not by how far down or right the last one stands.
 */
export function heldIndices(array: readonly unknown[]): number[] {
  const indices: number[] = [];
  if (array.length <= SHORT_ARRAY) {
    for (let index = 0; index < array.length; index += 1) if (index in array) indices.push(index);
    return indices;
  }
  // An array's own keys list its indices first, in order; a key below zero or past its length is no index.
  for (const key of Object.keys(array)) {
    const index = Number(key);
    if (index >= 0 && index < array.length) indices.push(index);
  }
  return indices;
}

export interface XlsxFirstSheet {
  /** Zero-based first row and column of the sheet's declared range (without one, of its first values). */
  startRow: number;
  startColumn: number;
  rows: XlsxRows;
}

/**
 * The first sheet, a workbook damaged so that its cells cannot be read (the refusal names the
 * cell), or null for one this reader does not understand (the general reader then reads it).
 */
export type XlsxSheetReading = XlsxFirstSheet | { refusal: string } | null;

const ENTITY = /&(?:#x([0-9A-Fa-f]+)|#([0-9]+)|(amp|lt|gt|quot|apos));/g;
const NAMED: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };
const ESCAPE = /_x([0-9A-Fa-f]{4})_/g;

function decodeEntities(text: string): string {
  if (!text.includes("&")) return text;
  return text.replace(ENTITY, (whole, hex: string | undefined, decimal: string | undefined, name: string | undefined) => {
    if (name) return NAMED[name];
    const code = hex ? parseInt(hex, 16) : Number(decimal);
    return code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
}

/** A text element's content as the text it stands for: entities, then the workbook's _xHHHH_ escapes. */
function xmlText(raw: string): string {
  const text = decodeEntities(raw);
  return text.includes("_x") ? text.replace(ESCAPE, (_whole, hex: string) => String.fromCharCode(parseInt(hex, 16))) : text;
}

// Elements may carry a namespace prefix (x:c, x:row) where a writer declares the main
// namespace under one.
const P = "(?:[A-Za-z_][\\w.-]*:)?";

interface StartTag {
  /** Where its "<" stands. */
  start: number;
  /** Just past its name. */
  afterName: number;
  /** The element's local name. */
  name: string;
  /** What stands between the name and the closing ">", a final "/" left out. */
  attributes: string;
  selfClosing: boolean;
  /** Just past the tag's ">". */
  end: number;
}

/** The start and closing tags of some elements. */
interface ElementKind {
  starts: RegExp;
  closings: RegExp;
  /** For a kind of one name: its start tag without prefix or attributes, its closing tag without prefix, and what every closing tag ends with. */
  plainStart: string;
  plainClosing: string;
  closingEnd: string;
}

/** Elements of the names (alternatives of a pattern); `follows` is what must come after the name, a word boundary unless said. */
function elementKind(names: string, follows = "\\b"): ElementKind {
  return {
    starts: new RegExp(`<${P}(${names})${follows}`, "g"),
    closings: new RegExp(`</${P}(?:${names})>`, "g"),
    plainStart: `<${names}>`,
    plainClosing: `</${names}>`,
    closingEnd: `${names}>`,
  };
}

const RELATIONSHIP = elementKind("Relationship");
const SHEET = elementKind("sheet");
const DIMENSION = elementKind("dimension");
const ROW_OR_CELL = elementKind("row|c");
const CELL = elementKind("c");
const SHARED_STRING = elementKind("si");
const INLINE_STRING = elementKind("is");
const VALUE = elementKind("v", "(?=[\\s>])");
const TEXT_RUN = elementKind("t", "(?=[\\s>]|/>)");
const PHONETIC = elementKind("rPh");

/**
 * One pattern's matches in one text, asked for at places that only move forward: each answer
 * is remembered, and asked again from a later place that the answer still lies at or after,
 * it is given again without a search, so no stretch of the text is searched twice.
 */
class ForwardMatches {
  private from = Infinity;
  private found: RegExpExecArray | null = null;

  constructor(
    private readonly text: string,
    private readonly pattern: RegExp,
  ) {}

  at(from: number): RegExpExecArray | null {
    if (from >= this.from && (this.found === null || this.found.index >= from)) return this.found;
    this.pattern.lastIndex = from;
    this.found = this.pattern.exec(this.text);
    this.from = from;
    return this.found;
  }
}

/**
 * The start tags of one kind of element (a tag ends at its first ">") and their closing tags,
 * found walking forward through one part's text. Each search remembers what it found: asked
 * again from a later place it answers from that, so that what one search walked past is never
 * walked again and an element repeated without its end costs one walk of the text, not one
 * per repeat.
 */
class ElementReader {
  private readonly starts: ForwardMatches;
  private readonly closings: ForwardMatches;
  private tagEndFrom = Infinity;
  private tagEnd = -1;

  constructor(
    private readonly text: string,
    kind: ElementKind,
  ) {
    this.starts = new ForwardMatches(text, kind.starts);
    this.closings = new ForwardMatches(text, kind.closings);
  }

  private tagEndAt(from: number): number {
    if (from >= this.tagEndFrom && (this.tagEnd < 0 || this.tagEnd >= from)) return this.tagEnd;
    this.tagEnd = this.text.indexOf(">", from);
    this.tagEndFrom = from;
    return this.tagEnd;
  }

  /** The next start tag at or after `from`; null when none follows that is closed by a ">". */
  tag(from: number): StartTag | null {
    const start = this.starts.at(from);
    if (!start) return null;
    const afterName = start.index + start[0].length;
    const close = this.tagEndAt(afterName);
    if (close < 0) return null;
    const selfClosing = close > afterName && this.text.charCodeAt(close - 1) === 0x2f;
    return { start: start.index, afterName, name: start[1], attributes: this.text.slice(afterName, selfClosing ? close - 1 : close), selfClosing, end: close + 1 };
  }

  /** The first closing tag at or after `from`: where it starts and just past its end. */
  closing(from: number): { start: number; end: number } | null {
    const found = this.closings.at(from);
    return found ? { start: found.index, end: found.index + found[0].length } : null;
  }
}

/**
 * The content of the text's first element of the kind that has a closing tag, self-closing
 * ones passed over; null when none has. One walk forward: once the first element that is not
 * self-closing has no closing tag after it, no later one has.
 */
function firstContent(text: string, kind: ElementKind): string | null {
  // Most often the text starts with the plain start tag: no search for it then.
  if (text.startsWith(kind.plainStart)) return contentAfter(text, kind, kind.plainStart.length - 1);
  const { starts } = kind;
  starts.lastIndex = 0;
  for (let start = starts.exec(text); start; start = starts.exec(text)) {
    const close = text.indexOf(">", start.index + start[0].length);
    if (close < 0) return null;
    if (text.charCodeAt(close - 1) === 0x2f) {
      starts.lastIndex = close + 1;
      continue;
    }
    return contentAfter(text, kind, close);
  }
  return null;
}

/** What stands between the start tag ending at `close` (its ">") and the first closing tag after it; null without one. */
function contentAfter(text: string, kind: ElementKind, close: number): string | null {
  // Most often the text ends with the plain closing tag and holds no other: no search for it then.
  if (text.endsWith(kind.plainClosing) && text.indexOf(kind.closingEnd, close + 1) === text.length - kind.closingEnd.length) {
    return text.slice(close + 1, text.length - kind.plainClosing.length);
  }
  kind.closings.lastIndex = close + 1;
  const closing = kind.closings.exec(text);
  return closing ? text.slice(close + 1, closing.index) : null;
}

/** The text with its phonetic guides (rPh elements) left out. */
function withoutPhonetics(xml: string): string {
  if (!xml.includes("rPh")) return xml;
  const guides = new ElementReader(xml, PHONETIC);
  let plain = "";
  let at = 0;
  for (let tag = guides.tag(0); tag; tag = guides.tag(at)) {
    // A guide ends at the first closing tag after its name; one never closed leaves the rest as it is.
    const end = tag.selfClosing ? tag.end : guides.closing(tag.afterName)?.end;
    if (end === undefined) break;
    plain += xml.slice(at, tag.start);
    at = end;
  }
  return plain + xml.slice(at);
}

/** The text of a shared-string item or an inline string: its runs joined, phonetic guides left out. */
function richText(xml: string): string {
  const plain = withoutPhonetics(xml);
  // Most often one plain run that holds no other tag's end: its content, no search.
  if (plain.startsWith(TEXT_RUN.plainStart) && plain.endsWith(TEXT_RUN.plainClosing) && plain.indexOf(TEXT_RUN.closingEnd, TEXT_RUN.plainStart.length) === plain.length - TEXT_RUN.closingEnd.length) {
    return xmlText(plain.slice(TEXT_RUN.plainStart.length, plain.length - TEXT_RUN.plainClosing.length));
  }
  const { starts, closings } = TEXT_RUN;
  let text = "";
  // Each search starts past what the one before it found, so the runs are read in one walk.
  starts.lastIndex = 0;
  for (let start = starts.exec(plain); start; start = starts.exec(plain)) {
    const close = plain.indexOf(">", start.index + start[0].length);
    if (close < 0) break;
    if (plain.charCodeAt(close - 1) === 0x2f) {
      starts.lastIndex = close + 1;
      continue;
    }
    closings.lastIndex = close + 1;
    const closing = closings.exec(plain);
    // A run never closed holds no text, and no run after it is closed either.
    if (!closing) break;
    text += xmlText(plain.slice(close + 1, closing.index));
    starts.lastIndex = closing.index + closing[0].length;
  }
  return text;
}

const ATTRIBUTE_PATTERNS = new Map<string, RegExp>();

function attribute(attributes: string, name: string): string | undefined {
  if (!attributes.includes(name)) return undefined;
  let pattern = ATTRIBUTE_PATTERNS.get(name);
  if (!pattern) {
    pattern = new RegExp(`(?:^|\\s)${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`);
    ATTRIBUTE_PATTERNS.set(name, pattern);
  }
  const match = pattern.exec(attributes);
  return match ? decodeEntities(match[1] ?? match[2]) : undefined;
}

/** Rows a cell reference can name (seven digits); a row numbered past them is not read here. */
const MOST_ROWS = 9_999_999;

/** Zero-based column and row of a reference such as "AB12"; null when it is none. */
function decodeReference(reference: string): { row: number; column: number } | null {
  const match = /^\$?([A-Za-z]{1,3})\$?([0-9]{1,7})$/.exec(reference);
  if (!match) return null;
  let column = 0;
  for (const char of match[1].toUpperCase()) column = column * 26 + (char.charCodeAt(0) - 64);
  return { row: Number(match[2]) - 1, column: column - 1 };
}

type Files = Record<string, Uint8Array>;

const UTF8 = new TextDecoder("utf-8");

function fileText(files: Files, path: string): string | null {
  const bytes = files[path];
  return bytes ? UTF8.decode(bytes) : null;
}

/** A relationship target as a path inside the package, from the folder of the part that names it. */
function resolveTarget(folder: string, target: string): string {
  const parts = (target.startsWith("/") ? target.slice(1) : `${folder}${target}`).split("/");
  const out: string[] = [];
  for (const part of parts) {
    if (part === "..") out.pop();
    else if (part !== "." && part !== "") out.push(part);
  }
  return out.join("/");
}

function relationships(files: Files, partPath: string): { id: string; type: string; target: string }[] {
  const slash = partPath.lastIndexOf("/");
  const folder = slash < 0 ? "" : partPath.slice(0, slash + 1);
  const xml = fileText(files, `${folder}_rels/${partPath.slice(slash + 1)}.rels`);
  if (xml === null) return [];
  const out: { id: string; type: string; target: string }[] = [];
  const tags = new ElementReader(xml, RELATIONSHIP);
  for (let tag = tags.tag(0); tag; tag = tags.tag(tag.end)) {
    const id = attribute(tag.attributes, "Id");
    const type = attribute(tag.attributes, "Type");
    const target = attribute(tag.attributes, "Target");
    if (id && type && target && attribute(tag.attributes, "TargetMode") !== "External") {
      out.push({ id, type, target: resolveTarget(folder, target) });
    }
  }
  return out;
}

function sharedStrings(xml: string | null): string[] {
  if (xml === null) return [];
  const out: string[] = [];
  const items = new ElementReader(xml, SHARED_STRING);
  for (let tag = items.tag(0); tag; ) {
    if (tag.selfClosing) {
      out.push("");
      tag = items.tag(tag.end);
      continue;
    }
    const closing = items.closing(tag.end);
    // An item never closed is no item; only self-closing ones may follow it.
    if (closing) out.push(richText(xml.slice(tag.end, closing.start)));
    tag = items.tag(closing ? closing.end : tag.end);
  }
  return out;
}

const EXCEL_EPOCH_MS = Date.UTC(1899, 11, 30);

/** An ISO date cell (t="d") as its serial number, as the import reads every date. */
function dateSerial(text: string): number | undefined {
  const ms = Date.parse(/[zZ]|[+-]\d\d:?\d\d$/.test(text) || !text.includes("T") ? text : `${text}Z`);
  return Number.isFinite(ms) ? (ms - EXCEL_EPOCH_MS) / 86_400_000 : undefined;
}

function numberText(value: number): string {
  return String(value);
}

const FORMULA = new RegExp(`<${P}f[\\s>/]`);
const UNCOMPUTED_FORMULA: XlsxCell = { t: "f", v: "", w: "" };
/** A cell that names a shared text the workbook does not hold (its text is lost, never another cell's), by the index it names. */
type MissingSharedText = { missingSharedText: string };

/** The refusal of a workbook whose cell names a shared text it does not hold. */
function missingSharedTextRefusal(row: number, column: number, index: string, count: number): string {
  const held = count === 0 ? "holds none" : `holds ${count} (numbered from 0)`;
  return `The workbook is damaged: cell ${columnName(column)}${row + 1} of its first sheet names shared text ${index}, and the workbook ${held}.`;
}

/**
 * The cell a `<c>` element holds, undefined for one without a value (a formatted empty cell),
 * the index a cell names when the workbook holds no shared text of it, null for one this
 * reader does not understand.
 */
function cellOf(attributes: string, body: string | undefined, strings: readonly string[]): XlsxCell | MissingSharedText | undefined | null {
  if (body === undefined) return undefined;
  const type = attribute(attributes, "t") ?? "n";
  if (type === "inlineStr") {
    const inline = firstContent(body, INLINE_STRING);
    if (inline === null) return undefined;
    const text = richText(inline);
    return { t: "s", v: text, w: text };
  }
  const raw = firstContent(body, VALUE);
  // A formula without a result, or with an empty one, as programs that write formulas without
  // working them out leave it.
  if (raw === null) return FORMULA.test(body) ? UNCOMPUTED_FORMULA : undefined;
  if (raw.trim() === "" && type !== "str" && FORMULA.test(body)) return UNCOMPUTED_FORMULA;
  switch (type) {
    case "s": {
      const index = Number(raw.trim());
      if (!Number.isInteger(index) || index < 0 || index >= strings.length) return { missingSharedText: raw.trim() };
      return { t: "s", v: strings[index], w: strings[index] };
    }
    case "str": {
      const text = xmlText(raw);
      return { t: "s", v: text, w: text };
    }
    case "b": {
      const flag = raw.trim() === "1" || raw.trim().toLowerCase() === "true";
      return { t: "b", v: flag, w: flag ? "TRUE" : "FALSE" };
    }
    case "e": {
      // An error value (#DIV/0!, #N/A) as the sheet shows it.
      const text = xmlText(raw).trim();
      return text === "" ? undefined : { t: "e", v: text, w: text };
    }
    case "d": {
      const serial = dateSerial(xmlText(raw).trim());
      return serial === undefined ? undefined : { t: "n", v: serial, w: xmlText(raw).trim() };
    }
    case "n": {
      const text = raw.trim();
      if (text === "") return undefined;
      const value = Number(text);
      if (!Number.isFinite(value)) return null;
      return { t: "n", v: value, w: numberText(value) };
    }
    default:
      return null;
  }
}

/**
 * The most the parts of one workbook package may expand to. A workbook of the most rows the
 * import takes, with long texts in every column, stays far below it; a small file that
 * expands past it (a zip bomb) is refused before it is inflated, by the sizes its directory
 * declares, or while it is inflated, when it declares less than it holds.
 */
export const MAX_WORKBOOK_INFLATED_BYTES = 256 * 1024 * 1024;
const WORKBOOK_LIMITS = { maxTotalBytes: MAX_WORKBOOK_INFLATED_BYTES, maxEntries: 10_000 };

export const WORKBOOK_EXPANDS_TOO_FAR_TEXT = `The workbook is too large: its contents expand to more than ${MAX_WORKBOOK_INFLATED_BYTES / (1024 * 1024)} MB.`;

/** Pictures and embedded objects: never read for cell values, so never inflated. */
function isCellPart(name: string): boolean {
  return !/(^|\/)(media|embeddings)\//.test(name);
}

/**
 * The parts of an .xlsx package that hold cell values (all but pictures and embedded
 * objects), by name as written, inflated within MAX_WORKBOOK_INFLATED_BYTES and each checked
 * against its CRC-32 and sizes. Throws WORKBOOK_EXPANDS_TOO_FAR_TEXT past the bound, or the zip
 * reader's error for a broken package (`ZipEntryDamageError` naming a damaged part).
 */
export function readWorkbookPackage(bytes: Uint8Array): Record<string, Uint8Array> {
  let entries;
  try {
    ({ entries } = readZipEntries(bytes, WORKBOOK_LIMITS, { include: isCellPart }));
  } catch (error) {
    if (error instanceof ArchiveLimitError && error.kind === "bytes") throw new Error(WORKBOOK_EXPANDS_TOO_FAR_TEXT, { cause: error });
    throw error;
  }
  const files: Record<string, Uint8Array> = Object.create(null);
  for (const entry of entries) files[entry.path] = entry.data;
  return files;
}

/**
 * The first sheet of an .xlsx workbook's package as readWorkbookPackage read it, the refusal
 * of a workbook whose cell names a shared text it does not hold, or null when it is not one
 * this reader understands (the caller then tries the general reader). Never throws.
 */
export function readPackageFirstSheet(files: Record<string, Uint8Array>): XlsxSheetReading {
  try {
    return readFirstSheet(files);
  } catch {
    return null;
  }
}

/** The ref of the sheet's first dimension element that gives one. */
function declaredRange(sheet: string): string | undefined {
  const dimensions = new ElementReader(sheet, DIMENSION);
  for (let tag = dimensions.tag(0); tag; tag = dimensions.tag(tag.end)) {
    const ref = /ref\s*=\s*"([^"]*)"/.exec(tag.attributes);
    if (ref) return ref[1];
  }
  return undefined;
}

function readFirstSheet(files: Files): XlsxSheetReading {
  const office = relationships(files, "").find((rel) => rel.type.endsWith("/officeDocument"));
  if (!office) return null;
  const workbook = fileText(files, office.target);
  if (workbook === null) return null;
  const firstSheet = new ElementReader(workbook, SHEET).tag(0);
  if (!firstSheet) return null;
  const id = /(?:^|\s)[A-Za-z_][\w.-]*:id\s*=\s*(?:"([^"]*)"|'([^']*)')/.exec(firstSheet.attributes);
  if (!id) return null;
  const workbookRels = relationships(files, office.target);
  const sheetRel = workbookRels.find((rel) => rel.id === (id[1] ?? id[2]));
  if (!sheetRel || !sheetRel.type.endsWith("/worksheet")) return null;
  const sheet = fileText(files, sheetRel.target);
  if (sheet === null) return null;
  const stringsRel = workbookRels.find((rel) => rel.type.endsWith("/sharedStrings"));
  const strings = sharedStrings(stringsRel ? fileText(files, stringsRel.target) : null);

  const range = declaredRange(sheet);
  const start = range === undefined ? null : decodeReference(range.split(":")[0]);
  const dataStart = sheet.search(new RegExp(`<${P}sheetData\\b`));
  if (dataStart < 0) return null;
  const dataEnd = sheet.search(new RegExp(`</${P}sheetData>`));
  const data = sheet.slice(dataStart, dataEnd < 0 ? sheet.length : dataEnd);

  const rows: XlsxRows = [];
  const starts = ROW_OR_CELL.starts;
  const cellEnds = CELL.closings;
  let row = -1;
  let column = -1;
  // Each search starts past what the one before it found, so the rows and cells are read in one walk.
  starts.lastIndex = 0;
  for (let start = starts.exec(data); start; start = starts.exec(data)) {
    const afterName = start.index + start[0].length;
    const close = data.indexOf(">", afterName);
    if (close < 0) break;
    const selfClosing = close > afterName && data.charCodeAt(close - 1) === 0x2f;
    const attributes = data.slice(afterName, selfClosing ? close - 1 : close);
    starts.lastIndex = close + 1;
    if (start[1] === "row") {
      const r = attribute(attributes, "r");
      row = r === undefined ? row + 1 : Number(r) - 1;
      if (!Number.isInteger(row) || row < 0 || row >= MOST_ROWS) return null;
      column = -1;
      continue;
    }
    let body: string | undefined;
    if (!selfClosing) {
      cellEnds.lastIndex = close + 1;
      const end = cellEnds.exec(data);
      if (!end) return null;
      body = data.slice(close + 1, end.index);
      starts.lastIndex = end.index + end[0].length;
    }
    const reference = attribute(attributes, "r");
    if (reference !== undefined) {
      const place = decodeReference(reference);
      if (!place) return null;
      row = place.row;
      column = place.column;
    } else {
      if (row < 0) return null;
      column += 1;
    }
    const cell = cellOf(attributes, body, strings);
    if (cell === null) return null;
    if (cell === undefined) continue;
    if ("missingSharedText" in cell) return { refusal: missingSharedTextRefusal(row, column, cell.missingSharedText, strings.length) };
    (rows[row] ??= [])[column] = cell;
  }
  if (start) return { startRow: start.row, startColumn: start.column, rows };
  // Without a declared range the range starts at the first cell holding a value.
  const heldRows = heldIndices(rows);
  let startColumn = Infinity;
  for (const r of heldRows) startColumn = Math.min(startColumn, heldIndices(rows[r] ?? [])[0] ?? Infinity);
  return { startRow: heldRows[0] ?? 0, startColumn: Number.isFinite(startColumn) ? startColumn : 0, rows };
}
