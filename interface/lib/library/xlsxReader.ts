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
const TEXT_RUN = new RegExp(`<${P}t(?:\\s[^>]*)?>([\\s\\S]*?)</${P}t>|<${P}t(?:\\s[^>]*)?/>`, "g");
const PHONETIC = new RegExp(`<${P}rPh\\b[\\s\\S]*?</${P}rPh>`, "g");

/** The text of a shared-string item or an inline string: its runs joined, phonetic guides left out. */
function richText(xml: string): string {
  const plain = xml.includes("rPh") ? xml.replace(PHONETIC, "") : xml;
  let text = "";
  TEXT_RUN.lastIndex = 0;
  for (let match = TEXT_RUN.exec(plain); match; match = TEXT_RUN.exec(plain)) text += match[1] === undefined ? "" : xmlText(match[1]);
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
  for (const match of xml.matchAll(new RegExp(`<${P}Relationship\\b([^>]*?)/?>`, "g"))) {
    const id = attribute(match[1], "Id");
    const type = attribute(match[1], "Type");
    const target = attribute(match[1], "Target");
    if (id && type && target && attribute(match[1], "TargetMode") !== "External") {
      out.push({ id, type, target: resolveTarget(folder, target) });
    }
  }
  return out;
}

function sharedStrings(xml: string | null): string[] {
  if (xml === null) return [];
  const out: string[] = [];
  const item = new RegExp(`<${P}si\\b[^>]*?(?:/>|>([\\s\\S]*?)</${P}si>)`, "g");
  for (let match = item.exec(xml); match; match = item.exec(xml)) out.push(match[1] === undefined ? "" : richText(match[1]));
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

const INLINE_STRING = new RegExp(`<${P}is\\b[^>]*>([\\s\\S]*?)</${P}is>`);
const VALUE = new RegExp(`<${P}v(?:\\s[^>]*)?>([\\s\\S]*?)</${P}v>`);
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
    const inline = INLINE_STRING.exec(body);
    if (!inline) return undefined;
    const text = richText(inline[1]);
    return { t: "s", v: text, w: text };
  }
  const valueMatch = VALUE.exec(body);
  // A formula without a result, or with an empty one, as programs that write formulas without
  // working them out leave it.
  if (!valueMatch) return FORMULA.test(body) ? UNCOMPUTED_FORMULA : undefined;
  if (valueMatch[1].trim() === "" && type !== "str" && FORMULA.test(body)) return UNCOMPUTED_FORMULA;
  const raw = valueMatch[1];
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

function readFirstSheet(files: Files): XlsxSheetReading {
  const office = relationships(files, "").find((rel) => rel.type.endsWith("/officeDocument"));
  if (!office) return null;
  const workbook = fileText(files, office.target);
  if (workbook === null) return null;
  const firstSheet = new RegExp(`<${P}sheet\\b([^>]*?)/?>`).exec(workbook);
  if (!firstSheet) return null;
  const id = /(?:^|\s)[A-Za-z_][\w.-]*:id\s*=\s*(?:"([^"]*)"|'([^']*)')/.exec(firstSheet[1]);
  if (!id) return null;
  const workbookRels = relationships(files, office.target);
  const sheetRel = workbookRels.find((rel) => rel.id === (id[1] ?? id[2]));
  if (!sheetRel || !sheetRel.type.endsWith("/worksheet")) return null;
  const sheet = fileText(files, sheetRel.target);
  if (sheet === null) return null;
  const stringsRel = workbookRels.find((rel) => rel.type.endsWith("/sharedStrings"));
  const strings = sharedStrings(stringsRel ? fileText(files, stringsRel.target) : null);

  const dimension = new RegExp(`<${P}dimension\\b[^>]*?ref\\s*=\\s*"([^"]*)"`).exec(sheet);
  const start = dimension ? decodeReference(dimension[1].split(":")[0]) : null;
  const dataStart = sheet.search(new RegExp(`<${P}sheetData\\b`));
  if (dataStart < 0) return null;
  const dataEnd = sheet.search(new RegExp(`</${P}sheetData>`));
  const data = sheet.slice(dataStart, dataEnd < 0 ? sheet.length : dataEnd);

  const rows: XlsxRows = [];
  const element = new RegExp(`<${P}(row|c)\\b([^>]*?)(/>|>)`, "g");
  const cellEnd = new RegExp(`</${P}c>`, "g");
  let row = -1;
  let column = -1;
  for (let match = element.exec(data); match; match = element.exec(data)) {
    const attributes = match[2];
    if (match[1] === "row") {
      const r = attribute(attributes, "r");
      row = r === undefined ? row + 1 : Number(r) - 1;
      if (!Number.isInteger(row) || row < 0) return null;
      column = -1;
      continue;
    }
    let body: string | undefined;
    if (match[3] === ">") {
      cellEnd.lastIndex = element.lastIndex;
      const end = cellEnd.exec(data);
      if (!end) return null;
      body = data.slice(element.lastIndex, end.index);
      element.lastIndex = cellEnd.lastIndex;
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
  const startRow = rows.findIndex((cells) => cells !== undefined);
  let startColumn = Infinity;
  for (const cells of rows) if (cells) startColumn = Math.min(startColumn, cells.findIndex((cell) => cell !== undefined));
  return { startRow: Math.max(startRow, 0), startColumn: Number.isFinite(startColumn) ? startColumn : 0, rows };
}
