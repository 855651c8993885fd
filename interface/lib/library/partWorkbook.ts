// Reading and writing the part-library workbook. This module pulls in the workbook library,
// so pages load it on first use (a dynamic import).

import * as XLSX from "@e965/xlsx";
import type { CellObject, WorkSheet } from "@e965/xlsx";
import { zipSync } from "fflate";
import { startsWithBytes } from "../core/bytes";
import type { PartRecordInput } from "../bridge/types";
import {
  MAX_WORKBOOK_BYTES,
  PART_WORKBOOK_TITLES,
  PART_WORKBOOK_WIDTHS,
  readSheetPartRows,
  uncomputedFormulaProblem,
  workbookTooLargeText,
} from "./partWorkbookColumns";
import type { CellValue, SheetTable, WorkbookCell } from "./partWorkbookColumns";
import { heldIndices, readPackageFirstSheet, readWorkbookPackage, WORKBOOK_EXPANDS_TOO_FAR_TEXT } from "./xlsxReader";
import { buildXlsx } from "./xlsxWriter";
import { ZipEntryDamageError } from "../archive/archiveDamage";
import { shownEntryName } from "../archive/archiveEntry";

export { MAX_WORKBOOK_BYTES } from "./partWorkbookColumns";
/** Most data rows read from one sheet. */
export const MAX_WORKBOOK_ROWS = 100_000;
/** Most columns holding values read from one sheet. */
export const MAX_WORKBOOK_COLUMNS = 1024;

export const PART_LIBRARY_SHEET_NAME = "Part Library";


/** A workbook's part rows with the notes of the rows not taken as they stand (`readSheetPartRows`), or why it is refused. */
export type PartWorkbookReading = { ok: true; rows: PartRecordInput[]; notes: string[] } | { ok: false; error: string };


function headerText(cell: CellObject | undefined): string {
  if (!cell || cell.t === "z" || cell.t === "e" || cell.v === undefined) return "";
  if (typeof cell.w === "string") return cell.w;
  return XLSX.utils.format_cell(cell);
}

/**
 * A formula whose result the workbook does not hold: the quick reader's "f" cell, or the
 * workbook library's cell with a formula and no value.
 */
function isUncomputedFormula(cell: CellObject | undefined): boolean {
  if (!cell) return false;
  return (cell.t as string) === "f" || (typeof cell.f === "string" && (cell.v === undefined || cell.t === "z"));
}

function cellValue(cell: CellObject | undefined): CellValue | undefined {
  if (!cell || isUncomputedFormula(cell)) return undefined;
  const value = cell.v;
  // An error value (#DIV/0!, #N/A) is kept as one: a number column refuses its row by it.
  if ((cell.t as string) === "e") return { error: typeof cell.w === "string" && cell.w !== "" ? cell.w : "#ERROR" };
  if (cell.t === "z") return undefined;
  if (value instanceof Date) return dateSerial(value);
  if (typeof value === "string" || typeof value === "number" || typeof value === "boolean") return value;
  return undefined;
}

// Dates are read as serial numbers; this serves a reader that hands a date object anyway.
function dateSerial(date: Date): number {
  const epoch = Date.UTC(1899, 11, 30);
  return (date.getTime() - epoch) / 86_400_000;
}

const NOT_A_WORKBOOK_TEXT = "The file is not an Excel workbook (.xlsx or .xls).";
// An .xlsx is a zip package; one the reader cannot take apart was most often cut short while
// it was copied or downloaded. The reader's own text ("Unsupported ZIP Compression method
// NaN") tells the user nothing, so it is not shown.
export const DAMAGED_WORKBOOK_TEXT =
  "The workbook is damaged or incomplete: its .xlsx package cannot be read, for example because the file was cut short while it was copied or downloaded. Save it again from the spreadsheet program and import that copy.";
// An .xls is a compound file; one cut short fails in the reader's own words ("CFB file size 98
// < 512", "Cannot set properties of undefined"), which say as little.
export const DAMAGED_XLS_TEXT =
  "The workbook is damaged or incomplete: its .xls file cannot be read, for example because the file was cut short while it was copied or downloaded. Save it again from the spreadsheet program and import that copy.";
/** A workbook whose package holds a part that is not what its headers declare (cut, or not its CRC-32), named. */
function damagedWorkbookPartText(damage: ZipEntryDamageError): string {
  return `The workbook is damaged or incomplete: its zip entry ${shownEntryName(damage.entry)} ${damage.fault}. Save it again from the spreadsheet program and import that copy.`;
}
// A password-protected workbook (an .xlsx too is then a compound file) is not a damaged one.
const PROTECTED_WORKBOOK_PATTERN = /password|encrypt/i;

const ZIP_SIGNATURE = [0x50, 0x4b, 0x03, 0x04];
const COMPOUND_FILE_SIGNATURE = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];
// The first record of an Excel 2.1 to 4.0 sheet stored on its own: BOF, in its four versions.
const BIFF_BOF_SIGNATURES = [
  [0x09, 0x00],
  [0x09, 0x02],
  [0x09, 0x04],
  [0x09, 0x08],
];
const SPREADSHEET_XML_NAMESPACE = "urn:schemas-microsoft-com:office:spreadsheet";

/**
 * Whether the bytes can be a workbook: an .xlsx (a zip package), an .xls (a compound file,
 * or an old sheet stream), or the XML spreadsheet that programs also save as .xls. Anything
 * else (a renamed text file, random bytes) is refused before the workbook reader, which would
 * read any text as a sheet of comma-separated values.
 */
export function isWorkbookFile(bytes: Uint8Array): boolean {
  if (startsWithBytes(bytes, ZIP_SIGNATURE) || startsWithBytes(bytes, COMPOUND_FILE_SIGNATURE)) return true;
  if (bytes.length >= 4 && BIFF_BOF_SIGNATURES.some((signature) => startsWithBytes(bytes, signature))) return true;
  const head = new TextDecoder("utf-8", { fatal: false }).decode(bytes.subarray(0, 4096)).replace(/^\uFEFF/, "").trimStart();
  return head.startsWith("<?xml") && head.includes(SPREADSHEET_XML_NAMESPACE);
}

type DenseRow = (CellObject | undefined)[] | undefined;

/**
 * The first sheet's used range as header texts and rows of cell values (an .xlsx through the
 * quick reader, anything else, or an .xlsx it does not understand, through the workbook
 * library). The range starts where the sheet's declared range starts; its size is that of the cells holding values, so
 * formatted empty cells far below or beside the table (which spreadsheet programs write for a
 * formatted range) neither count against the limits nor get read.
 */
function sheetTable(data: readonly DenseRow[], range: { s: { r: number; c: number } }): SheetTable | string {
  // The columns holding a value in some row, and the data rows holding one. Only the rows and
  // cells held are visited: a cell written far down or right leaves the rest of the way empty.
  // The header row by its place, which a damaged range may put before the first row.
  const rowIndices = [range.s.r, ...heldIndices(data).filter((r) => r > range.s.r)];
  const heldOf = rowIndices.map((r) => heldIndices(data[r] ?? []));
  const valueColumns = new Set<number>();
  let dataRows = 0;
  for (const [at, r] of rowIndices.entries()) {
    const source = data[r];
    if (!source) continue;
    let holdsValue = false;
    for (const c of heldOf[at]) {
      if (c >= range.s.c && (cellValue(source[c]) !== undefined || isUncomputedFormula(source[c]))) {
        valueColumns.add(c);
        holdsValue = true;
      }
    }
    if (holdsValue && r > range.s.r) dataRows += 1;
  }
  if (valueColumns.size > MAX_WORKBOOK_COLUMNS) {
    return `The workbook's sheet has values in ${valueColumns.size.toLocaleString("en-US")} columns; at most ${MAX_WORKBOOK_COLUMNS} columns can be read.`;
  }
  if (dataRows > MAX_WORKBOOK_ROWS) {
    return `The workbook has more than ${MAX_WORKBOOK_ROWS.toLocaleString("en-US")} rows; split it into smaller workbooks.`;
  }
  const columns = [...valueColumns].sort((a, b) => a - b);
  const placeOfColumn = new Map(columns.map((c, i) => [c, i]));
  const headers = columns.map((c) => headerText(data[range.s.r]?.[c]));
  const rows: (CellValue | undefined)[][] = [];
  const rowNumbers: number[] = [];
  const uncomputedFormulas: { sheetRow: number; column: number }[] = [];
  for (const [at, r] of rowIndices.entries()) {
    const source = data[r];
    if (r === range.s.r || !source) continue;
    const cells: (CellValue | undefined)[] = [];
    const take = (c: number, i: number) => {
      const value = cellValue(source[c]);
      if (value !== undefined) cells[i] = value;
      else if (isUncomputedFormula(source[c])) uncomputedFormulas.push({ sheetRow: r + 1, column: i });
    };
    // By the table's columns, or by the row's cells where it holds fewer: the smaller walk.
    if (columns.length <= heldOf[at].length) columns.forEach(take);
    else {
      for (const c of heldOf[at]) {
        const i = placeOfColumn.get(c);
        if (i !== undefined) take(c, i);
      }
    }
    if (cells.length > 0) {
      rows.push(cells);
      rowNumbers.push(r + 1);
    }
  }
  return { headers, rows, rowNumbers, uncomputedFormulas };
}

/**
 * Reads the part rows of a workbook (.xlsx or .xls) from its bytes: the first sheet, its first
 * row as headers. Files and sheets over the limits are refused with a message, and so is
 * anything that is not a workbook; it never throws.
 */
export function readPartWorkbook(bytes: Uint8Array): PartWorkbookReading {
  if (bytes.byteLength > MAX_WORKBOOK_BYTES) return { ok: false, error: workbookTooLargeText(bytes.byteLength) };
  if (!isWorkbookFile(bytes)) return { ok: false, error: NOT_A_WORKBOOK_TEXT };
  let general = bytes;
  if (startsWithBytes(bytes, ZIP_SIGNATURE)) {
    let parts: Record<string, Uint8Array>;
    try {
      parts = readWorkbookPackage(bytes);
    } catch (error) {
      // Past the bound it says so; a part whose bytes are not those its headers declare is
      // named; any other package that does not read (cut short) is a damaged one.
      if (error instanceof ZipEntryDamageError) return { ok: false, error: damagedWorkbookPartText(error) };
      const text = error instanceof Error ? error.message : String(error);
      return { ok: false, error: text === WORKBOOK_EXPANDS_TOO_FAR_TEXT ? text : DAMAGED_WORKBOOK_TEXT };
    }
    const quick = readPackageFirstSheet(parts);
    // A cell naming a shared text the package does not hold is damage, not a cell left empty.
    if (quick && "refusal" in quick) return { ok: false, error: quick.refusal };
    if (quick) return readingOf(sheetTable(quick.rows as DenseRow[], { s: { r: quick.startRow, c: quick.startColumn } }));
    // The workbook library inflates by itself: it gets the parts as read, stored, so that it
    // never expands more than was counted.
    general = zipSync(parts, { level: 0 });
  }
  let sheet: WorkSheet | undefined;
  try {
    const workbook = XLSX.read(general, {
      type: "array",
      dense: true,
      // Formulas are read only to tell one without a stored result from an empty cell: in an
      // .xlsx the library keeps such a cell only as a stub (an .xls stores every result).
      cellFormula: true,
      sheetStubs: startsWithBytes(bytes, ZIP_SIGNATURE),
      cellHTML: false,
      cellStyles: false,
      cellDates: false,
    });
    const firstName = workbook.SheetNames[0];
    sheet = firstName === undefined ? undefined : workbook.Sheets[firstName];
  } catch (error) {
    if (startsWithBytes(bytes, ZIP_SIGNATURE)) return { ok: false, error: DAMAGED_WORKBOOK_TEXT };
    const text = error instanceof Error ? error.message : String(error);
    if (startsWithBytes(bytes, COMPOUND_FILE_SIGNATURE) && !PROTECTED_WORKBOOK_PATTERN.test(text)) return { ok: false, error: DAMAGED_XLS_TEXT };
    return { ok: false, error: `The file cannot be read as a workbook: ${text}` };
  }
  const ref = sheet?.["!ref"];
  if (!sheet || !ref) return { ok: true, rows: [], notes: [] };
  return readingOf(sheetTable((sheet["!data"] as DenseRow[] | undefined) ?? [], XLSX.utils.decode_range(ref)));
}

function readingOf(table: SheetTable | string): PartWorkbookReading {
  if (typeof table === "string") return { ok: false, error: table };
  const formula = uncomputedFormulaProblem(table);
  return formula ? { ok: false, error: formula } : { ok: true, ...readSheetPartRows(table) };
}

/**
 * An XLSX workbook with one sheet "Part Library": the titles, then the given rows. A null
 * value writes no cell; numbers are number cells and texts text cells.
 */
export function buildPartLibraryWorkbook(rows: readonly (readonly WorkbookCell[])[] = []): Uint8Array {
  return buildXlsx({ name: PART_LIBRARY_SHEET_NAME, rows: [PART_WORKBOOK_TITLES, ...rows], widths: PART_WORKBOOK_WIDTHS });
}
