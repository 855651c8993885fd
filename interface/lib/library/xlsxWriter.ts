// A one-sheet XLSX writer: the sheet's cells as inline texts and numbers, the column widths,
// and the few parts a workbook needs around them. Written by hand rather than through the
// workbook library: a library of 100,000 parts is written in well under a second, and each
// text is escaped so that every reader gives it back as it was.

import { Zip, ZipDeflate } from "fflate";
import { MAX_WORKBOOK_CELL_TEXT } from "./partWorkbookColumns";
import { concatBytes } from "../core/bytes";


/** One written cell; null writes no cell at all. */
export type XlsxCell = string | number | null;

export interface XlsxSheet {
  name: string;
  rows: readonly (readonly XlsxCell[])[];
  /** Column widths in characters, from column A on. */
  widths?: readonly number[];
}

// A column of w characters is w plus this padding wide (the default font's margin), which is
// the width spreadsheet programs write and read back as w characters.
const WIDTH_PADDING = 0.83203125;

const UTF8 = new TextEncoder();

/** UTF-8 of a text; pieces that are all ASCII (nearly all of a sheet) are copied byte for byte, which is far quicker. */
function strToU8(text: string): Uint8Array {
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code >= 0x80) return UTF8.encode(text);
    out[i] = code;
  }
  return out;
}

const XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const PACKAGE_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships";

const CONTENT_TYPES =
  `${XML_HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">` +
  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
  '<Default Extension="xml" ContentType="application/xml"/>' +
  '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
  '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' +
  '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>' +
  "</Types>";

const PACKAGE_RELS =
  `${XML_HEAD}<Relationships xmlns="${PACKAGE_REL_NS}">` +
  `<Relationship Id="rId1" Type="${REL_NS}/officeDocument" Target="xl/workbook.xml"/>` +
  "</Relationships>";

const WORKBOOK_RELS =
  `${XML_HEAD}<Relationships xmlns="${PACKAGE_REL_NS}">` +
  `<Relationship Id="rId1" Type="${REL_NS}/worksheet" Target="worksheets/sheet1.xml"/>` +
  `<Relationship Id="rId2" Type="${REL_NS}/styles" Target="styles.xml"/>` +
  "</Relationships>";

const STYLES =
  `${XML_HEAD}<styleSheet xmlns="${MAIN_NS}">` +
  '<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>' +
  '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>' +
  '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>' +
  '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
  '<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>' +
  '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>' +
  "</styleSheet>";

/** True for a character XML cannot carry, and for the carriage return, which XML readers turn into a line feed. */
function isUnwritable(code: number): boolean {
  return (code < 0x20 && code !== 0x09 && code !== 0x0a) || code === 0xfffe || code === 0xffff;
}

const ESCAPE_LOOKALIKE = /^_x[0-9A-Fa-f]{4}_$/;

/** The workbook's own escape: _xHHHH_ stands for the character HHHH, and _x005F_ for "_". */
function hexEscape(code: number): string {
  return `_x${code.toString(16).toUpperCase().padStart(4, "0")}_`;
}

function markupEscape(code: number): string | null {
  if (code === 0x26) return "&amp;";
  if (code === 0x3c) return "&lt;";
  if (code === 0x3e) return "&gt;";
  return null;
}

/** A text as the content of a cell's text element, read back as the same text. */
export function xlsxText(text: string): string {
  let out = "";
  let from = 0;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    let escaped = markupEscape(code);
    if (escaped === null && isUnwritable(code)) escaped = hexEscape(code);
    // An underscore that starts what readers would take for an escape.
    if (escaped === null && code === 0x5f && ESCAPE_LOOKALIKE.test(text.slice(i, i + 7))) escaped = "_x005F_";
    if (escaped === null) continue;
    out += text.slice(from, i) + escaped;
    from = i + 1;
  }
  return from === 0 ? text : out + text.slice(from);
}

/** A text as an attribute value; characters XML cannot carry are left out. */
function xmlAttribute(text: string): string {
  let out = "";
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (isUnwritable(code) && code !== 0x0d) continue;
    out += code === 0x22 ? "&quot;" : (markupEscape(code) ?? text[i]);
  }
  return out;
}

/** The column letters of a zero-based column index: 0 → A, 25 → Z, 26 → AA. */
export function columnName(index: number): string {
  let name = "";
  for (let n = index + 1; n > 0; n = Math.floor((n - 1) / 26)) name = String.fromCharCode(65 + ((n - 1) % 26)) + name;
  return name;
}

function hasEdgeSpace(text: string): boolean {
  return /^\s|\s$|[\t\n]/.test(text);
}

/** Rows per piece of the sheet's text: the text of 100,000 rows is never one string. */
const ROWS_PER_PIECE = 2000;

/** The sheet's XML in pieces, each handed to `emit` as it is made. */
function writeSheetXml(sheet: XlsxSheet, emit: (text: string) => void): void {
  const width = sheet.rows.reduce((widest, row) => Math.max(widest, row.length), 0);
  const columns = Array.from({ length: Math.max(width, sheet.widths?.length ?? 0) }, (_, i) => columnName(i));
  let head = `${XML_HEAD}<worksheet xmlns="${MAIN_NS}" xmlns:r="${REL_NS}">`;
  if (sheet.rows.length > 0 && width > 0) head += `<dimension ref="A1:${columns[width - 1]}${sheet.rows.length}"/>`;
  if (sheet.widths && sheet.widths.length > 0) {
    head += "<cols>";
    sheet.widths.forEach((characters, i) => {
      head += `<col min="${i + 1}" max="${i + 1}" width="${characters + WIDTH_PADDING}" customWidth="1"/>`;
    });
    head += "</cols>";
  }
  emit(`${head}<sheetData>`);
  let piece: string[] = [];
  sheet.rows.forEach((row, r) => {
    const line = r + 1;
    piece.push(`<row r="${line}">`);
    row.forEach((cell, c) => {
      if (cell === null) return;
      const ref = `${columns[c]}${line}`;
      if (typeof cell === "number") {
        if (Number.isFinite(cell)) piece.push(`<c r="${ref}"><v>${cell}</v></c>`);
        return;
      }
      if (cell.length > MAX_WORKBOOK_CELL_TEXT) {
        throw new Error(`The text of cell ${ref} is ${cell.length} characters long; a cell holds at most ${MAX_WORKBOOK_CELL_TEXT}.`);
      }
      const space = hasEdgeSpace(cell) ? ' xml:space="preserve"' : "";
      piece.push(`<c r="${ref}" t="inlineStr"><is><t${space}>${xlsxText(cell)}</t></is></c>`);
    });
    piece.push("</row>");
    if (line % ROWS_PER_PIECE === 0) {
      emit(piece.join(""));
      piece = [];
    }
  });
  emit(`${piece.join("")}</sheetData></worksheet>`);
}

/**
 * An XLSX workbook of one sheet. Texts are inline text cells, numbers number cells; a text
 * longer than a cell holds throws (callers leave such values out first and say so).
 */
export function buildXlsx(sheet: XlsxSheet): Uint8Array {
  const workbook =
    `${XML_HEAD}<workbook xmlns="${MAIN_NS}" xmlns:r="${REL_NS}">` +
    `<sheets><sheet name="${xmlAttribute(sheet.name)}" sheetId="1" r:id="rId1"/></sheets></workbook>`;
  const out: Uint8Array[] = [];
  let failure: Error | null = null;
  const zip = new Zip((error, data) => {
    if (error) failure = error;
    else out.push(data);
  });
  const addFile = (name: string, write: (emit: (text: string) => void) => void) => {
    const file = new ZipDeflate(name, { level: 3 });
    zip.add(file);
    let pending: string | null = null;
    write((text) => {
      if (pending !== null) file.push(strToU8(pending));
      pending = text;
    });
    file.push(strToU8(pending ?? ""), true);
  };
  const addText = (name: string, text: string) => addFile(name, (emit) => emit(text));
  addText("[Content_Types].xml", CONTENT_TYPES);
  addText("_rels/.rels", PACKAGE_RELS);
  addText("xl/workbook.xml", workbook);
  addText("xl/_rels/workbook.xml.rels", WORKBOOK_RELS);
  addText("xl/styles.xml", STYLES);
  addFile("xl/worksheets/sheet1.xml", (emit) => writeSheetXml(sheet, emit));
  zip.end();
  if (failure) throw failure;
  return concatBytes(out);
}
