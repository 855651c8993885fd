// Reading and writing the part-library workbook. This module pulls in the workbook library,
// so pages load it on first use (a dynamic import).

import * as XLSX from "@e965/xlsx";
import type { CellObject, WorkSheet } from "@e965/xlsx";
import type { PartRecordInput } from "../bridge/types";
import { PART_WORKBOOK_TITLES, PART_WORKBOOK_WIDTHS, mapSheetToPartRows } from "./partWorkbookColumns";
import type { CellValue, SheetTable, WorkbookCell } from "./partWorkbookColumns";
import { buildXlsx } from "./xlsxWriter";

/** Largest workbook file read; a part library of 100k rows stays far below it. */
export const MAX_WORKBOOK_BYTES = 20 * 1024 * 1024;
/** Most data rows read from one sheet. */
export const MAX_WORKBOOK_ROWS = 100_000;
/** Widest used range read. */
export const MAX_WORKBOOK_COLUMNS = 1024;

export const PART_LIBRARY_SHEET_NAME = "Part Library";

const MEBIBYTE = 1024 * 1024;

export type PartWorkbookReading = { ok: true; rows: PartRecordInput[] } | { ok: false; error: string };

function tooLargeText(size: number): string {
  return `The workbook is ${(size / MEBIBYTE).toFixed(1)} MB; at most ${MAX_WORKBOOK_BYTES / MEBIBYTE} MB can be imported.`;
}

function headerText(cell: CellObject | undefined): string {
  if (!cell || cell.t === "z" || cell.t === "e" || cell.v === undefined) return "";
  if (typeof cell.w === "string") return cell.w;
  return XLSX.utils.format_cell(cell);
}

function cellValue(cell: CellObject | undefined): CellValue | undefined {
  if (!cell) return undefined;
  const value = cell.v;
  if (cell.t === "e" || cell.t === "z") return undefined;
  if (value instanceof Date) return dateSerial(value);
  if (typeof value === "string" || typeof value === "number" || typeof value === "boolean") return value;
  return undefined;
}

// Dates are read as serial numbers; this serves a reader that hands a date object anyway.
function dateSerial(date: Date): number {
  const epoch = Date.UTC(1899, 11, 30);
  return (date.getTime() - epoch) / 86_400_000;
}

/** The first sheet's used range as header texts and rows of cell values. */
function sheetTable(sheet: WorkSheet): SheetTable | string {
  const ref = sheet["!ref"];
  if (!ref) return { headers: [], rows: [] };
  const range = XLSX.utils.decode_range(ref);
  const width = range.e.c - range.s.c + 1;
  if (width > MAX_WORKBOOK_COLUMNS) {
    return `The workbook's sheet is ${width} columns wide; at most ${MAX_WORKBOOK_COLUMNS} columns can be read.`;
  }
  // A sheet cut short by the row limit of the read keeps its whole range here.
  const full = XLSX.utils.decode_range((sheet["!fullref"] as string | undefined) ?? ref);
  if (full.e.r - full.s.r > MAX_WORKBOOK_ROWS) {
    return `The workbook has more than ${MAX_WORKBOOK_ROWS.toLocaleString("en-US")} rows; split it into smaller workbooks.`;
  }
  const data: (CellObject[] | undefined)[] = (sheet["!data"] as (CellObject[] | undefined)[] | undefined) ?? [];
  const cellAt = (row: number, column: number): CellObject | undefined => data[row]?.[column];
  const headers: string[] = [];
  for (let c = range.s.c; c <= range.e.c; c += 1) headers.push(headerText(cellAt(range.s.r, c)));
  const rows: (CellValue | undefined)[][] = [];
  for (let r = range.s.r + 1; r <= range.e.r; r += 1) {
    const source = data[r];
    if (!source) continue;
    const cells: (CellValue | undefined)[] = [];
    for (let c = range.s.c; c <= range.e.c; c += 1) {
      const value = cellValue(source[c]);
      if (value !== undefined) cells[c - range.s.c] = value;
    }
    if (cells.length > 0) rows.push(cells);
  }
  return { headers, rows };
}

/**
 * Reads the part rows of a workbook (.xlsx or .xls) from its bytes: the first sheet, its first
 * row as headers. Files and sheets over the limits are refused with a message, and so is
 * anything that is not a workbook; it never throws.
 */
export function readPartWorkbook(bytes: Uint8Array): PartWorkbookReading {
  if (bytes.byteLength > MAX_WORKBOOK_BYTES) return { ok: false, error: tooLargeText(bytes.byteLength) };
  let sheet: WorkSheet | undefined;
  try {
    const workbook = XLSX.read(bytes, {
      type: "array",
      dense: true,
      // One row more than allowed shows that the sheet is too long without reading all of it.
      sheetRows: MAX_WORKBOOK_ROWS + 2,
      cellFormula: false,
      cellHTML: false,
      cellStyles: false,
      cellDates: false,
    });
    const firstName = workbook.SheetNames[0];
    sheet = firstName === undefined ? undefined : workbook.Sheets[firstName];
  } catch (error) {
    return { ok: false, error: `The file cannot be read as a workbook: ${error instanceof Error ? error.message : String(error)}` };
  }
  if (!sheet) return { ok: true, rows: [] };
  const table = sheetTable(sheet);
  if (typeof table === "string") return { ok: false, error: table };
  return { ok: true, rows: mapSheetToPartRows(table) };
}

/** The part rows of a chosen workbook file; a refused file rejects with the reason. */
export async function parseExcelFile(file: Blob): Promise<PartRecordInput[]> {
  // Refused before its bytes are read into memory.
  if (file.size > MAX_WORKBOOK_BYTES) throw new Error(tooLargeText(file.size));
  const reading = readPartWorkbook(new Uint8Array(await file.arrayBuffer()));
  if (!reading.ok) throw new Error(reading.error);
  return reading.rows;
}

/**
 * An XLSX workbook with one sheet "Part Library": the titles, then the given rows. A null
 * value writes no cell; numbers are number cells and texts text cells.
 */
export function buildPartLibraryWorkbook(rows: readonly (readonly WorkbookCell[])[] = []): Uint8Array {
  return buildXlsx({ name: PART_LIBRARY_SHEET_NAME, rows: [PART_WORKBOOK_TITLES, ...rows], widths: PART_WORKBOOK_WIDTHS });
}
