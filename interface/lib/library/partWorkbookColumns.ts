// The columns of the part-library workbook: titles written by the export and the template,
// header aliases read by the import, and the mapping between sheet rows and part records.
// Nothing here loads the workbook library; partWorkbook.ts does the file work.

import type { PartRecord, PartRecordInput } from "../bridge/types";
import { readDecimalText } from "../core/numberText";
import { shownTextStart } from "../core/textBounds";

/** Largest workbook file read; a part library of 100k rows stays far below it. */
export const MAX_WORKBOOK_BYTES = 20 * 1024 * 1024;

const MEBIBYTE = 1024 * 1024;

/** Why a workbook file of this size is not read. */
export function workbookTooLargeText(size: number): string {
  return `The workbook is ${(size / MEBIBYTE).toFixed(1)} MB; at most ${MAX_WORKBOOK_BYTES / MEBIBYTE} MB can be imported.`;
}

/** A cell holding an error value of the spreadsheet (#DIV/0!, #N/A, #VALUE!), as it shows it. */
export interface CellError {
  error: string;
}

/** A cell's value as the sheet holds it: dates arrive as their serial numbers. */
export type CellValue = string | number | boolean | CellError;

/** One exported cell; null writes no cell at all. */
export type WorkbookCell = string | number | null;

/** A sheet's used range: the header texts of its first row and the later rows, cells by column (holes are cells without a value). */
export interface SheetTable {
  headers: readonly string[];
  rows: readonly (readonly (CellValue | undefined)[])[];
  /** Each row's number in the sheet (1-based), in the order of `rows`; without it, the rows follow the header row one by one. */
  rowNumbers?: readonly number[];
  /**
   * The cells holding a formula whose result the workbook does not hold (its writer worked no
   * formula out): the sheet's row number (1-based) and the column, by its place in `headers`.
   */
  uncomputedFormulas?: readonly { sheetRow: number; column: number }[];
}

type TextField = "partNumber" | "vendorCode" | "description" | "packageType" | "footprint" | "materialName" | "thermalModelPath";
type NumberField = "power" | "rjb" | "rjc" | "tjLimit" | "tcLimit" | "height";

interface WorkbookColumn {
  field: TextField | NumberField;
  kind: "text" | "number";
  /** Lower-case header names, the first one matching the title. */
  aliases: readonly string[];
}

/** The import's fields in the order it reads them. */
export const PART_FIELD_ALIASES: readonly WorkbookColumn[] = [
  { field: "partNumber", kind: "text", aliases: ["part number", "pn", "part_number"] },
  { field: "vendorCode", kind: "text", aliases: ["vendor code", "vendor_code"] },
  { field: "description", kind: "text", aliases: ["description"] },
  { field: "power", kind: "number", aliases: ["power", "default power", "power (w)", "power[w]"] },
  { field: "rjb", kind: "number", aliases: ["rjb", "resistance j/b"] },
  { field: "rjc", kind: "number", aliases: ["rjc", "resistance j/c"] },
  { field: "tjLimit", kind: "number", aliases: ["tj limit", "tj_limit", "max t. junction"] },
  { field: "tcLimit", kind: "number", aliases: ["tc limit", "tc_limit", "max t. case"] },
  { field: "packageType", kind: "text", aliases: ["package type", "package_type"] },
  { field: "footprint", kind: "text", aliases: ["footprint"] },
  { field: "height", kind: "number", aliases: ["height"] },
  { field: "materialName", kind: "text", aliases: ["material", "material name", "material_name"] },
  { field: "thermalModelPath", kind: "text", aliases: ["thermal model path", "thermal_model_path"] },
];

/** The export's columns: title and record field, in sheet order. */
export const PART_WORKBOOK_COLUMNS = [
  { title: "Part Number", field: "partNumber" },
  { title: "Vendor Code", field: "vendorCode" },
  { title: "Description", field: "description" },
  { title: "Power", field: "power" },
  { title: "Rjb", field: "rjb" },
  { title: "Rjc", field: "rjc" },
  { title: "Tj Limit", field: "tjLimit" },
  { title: "Tc Limit", field: "tcLimit" },
  { title: "Package Type", field: "packageType" },
  { title: "Footprint", field: "footprint" },
  { title: "Height", field: "height" },
  { title: "Material", field: "materialName" },
  { title: "Thermal Model Path", field: "thermalModelPath" },
] as const satisfies readonly { title: string; field: keyof PartRecord }[];

export const PART_WORKBOOK_TITLES: readonly string[] = PART_WORKBOOK_COLUMNS.map((column) => column.title);

/** Column widths in characters: the title with a margin of two, never below 14. */
export const PART_WORKBOOK_WIDTHS: readonly number[] = PART_WORKBOOK_TITLES.map((title) => Math.max(title.length + 2, 14));

/**
 * A record as one export row. Absent values and empty texts write no cell, so the row reads
 * back as the same record.
 */
export function partRecordToWorkbookRow(record: PartRecord): WorkbookCell[] {
  return PART_WORKBOOK_COLUMNS.map(({ field }) => {
    const value: unknown = record[field];
    if (typeof value === "number") return Number.isFinite(value) ? value : null;
    if (typeof value === "string") return value === "" ? null : value;
    return null;
  });
}

/** Most characters (UTF-16 units) one workbook cell holds; spreadsheet programs refuse longer texts. */
export const MAX_WORKBOOK_CELL_TEXT = 32_767;

/** A record the export leaves out, with the titles of its values too long for a cell. */
export interface LeftOutPart {
  partNumber: string;
  titles: string[];
}

export interface PartLibraryExportRows {
  rows: WorkbookCell[][];
  leftOut: LeftOutPart[];
}

/**
 * The export rows of the records, in their order. A record with a text longer than a cell
 * holds is left out whole (a shortened value would read back as another record) and listed
 * in `leftOut`; every other record is written.
 */
export function partLibraryExportRows(records: readonly PartRecord[]): PartLibraryExportRows {
  const rows: WorkbookCell[][] = [];
  const leftOut: LeftOutPart[] = [];
  for (const record of records) {
    const row = partRecordToWorkbookRow(record);
    const titles = PART_WORKBOOK_COLUMNS.flatMap(({ title }, i) => {
      const cell = row[i];
      return typeof cell === "string" && cell.length > MAX_WORKBOOK_CELL_TEXT ? [title] : [];
    });
    if (titles.length === 0) rows.push(row);
    else leftOut.push({ partNumber: record.partNumber, titles });
  }
  return { rows, leftOut };
}

/** Part numbers longer than this are shortened in the notice (the whole one may be too long to show). */
const SHOWN_PART_NUMBER_LENGTH = 60;
/** Left-out parts named one by one in the notice; the rest are counted. */
const NAMED_LEFT_OUT_PARTS = 10;

/** The notice's text about the records the export left out. */
export function leftOutPartsText(leftOut: readonly LeftOutPart[]): string {
  const named = leftOut.slice(0, NAMED_LEFT_OUT_PARTS).map(({ partNumber, titles }) => {
    const shown = partNumber.length > SHOWN_PART_NUMBER_LENGTH ? `${partNumber.slice(0, SHOWN_PART_NUMBER_LENGTH)}…` : partNumber;
    return `${shown} (${titles.join(", ")})`;
  });
  const more = leftOut.length - named.length;
  const list = more > 0 ? `${named.join("; ")}; and ${more.toLocaleString("en-US")} more` : named.join("; ");
  const count = leftOut.length === 1 ? "1 part was" : `${leftOut.length.toLocaleString("en-US")} parts were`;
  return `${count} left out: a text longer than a workbook cell holds (${MAX_WORKBOOK_CELL_TEXT.toLocaleString("en-US")} characters). ${list}.`;
}

const isCellError = (value: CellValue): value is CellError => typeof value === "object";

/** A cell that holds something: an empty or blank text counts as no value. */
function hasValue(value: CellValue | undefined): value is CellValue {
  if (value === undefined) return false;
  return typeof value !== "string" || value.trim() !== "";
}

/** A cell's text; none for an error value, which is no text of the part. */
function cellText(value: CellValue): string | undefined {
  if (isCellError(value)) return undefined;
  return typeof value === "string" ? value : String(value);
}

/**
 * A cell's number: a number cell, or a text written as a decimal number ("1.5", " 2 ",
 * "1e-3"). Anything else reads NaN, so that the import refuses the row by its field rather
 * than storing another value: TRUE is no power of 1 W, "0x10" no power of 16 W, and an error
 * value (#DIV/0!) no blank.
 */
function cellNumber(value: CellValue): number {
  if (typeof value === "number") return value;
  if (typeof value !== "string") return Number.NaN;
  return readDecimalText(value);
}

/**
 * For each field, the columns that can give its value, best first: the columns of its first
 * alias in sheet order, then those of the next alias, and so on.
 */
function candidateColumns(headers: readonly string[]): number[][] {
  const normalised = headers.map((header) => header.trim().toLowerCase());
  return PART_FIELD_ALIASES.map(({ aliases }) =>
    aliases.flatMap((alias) => normalised.flatMap((header, column) => (header === alias ? [column] : []))),
  );
}

/**
 * Why a sheet's rows cannot be imported as they stand: a column the import reads holds a
 * formula without a stored result, which no reader of ours can work out (the row would be
 * read without its part number, or without that value, and go missing without a word). Null
 * when there is none.
 */
export function uncomputedFormulaProblem(table: SheetTable): string | null {
  const read = new Set(candidateColumns(table.headers).flat());
  const cell = (table.uncomputedFormulas ?? []).find(({ column }) => read.has(column));
  if (!cell) return null;
  return `Row ${cell.sheetRow} holds a formula without a stored result in column "${table.headers[cell.column].trim()}": the workbook was written by a program that does not work formulas out. Open it in a spreadsheet program, save it there and import that copy.`;
}

/** The part rows of a sheet, and what the import says of the rows it does not take as they stand. */
export interface SheetPartRows {
  rows: PartRecordInput[];
  /** "row 3 repeats AB-12, the later row was kept", "row 5 has no part number", in sheet order. */
  notes: string[];
}

/**
 * The part rows of a sheet. A field takes its value from the first candidate column whose cell
 * holds one (a number field's cell by `cellNumber`, NaN when it reads as none); a row without
 * a part number is left out and a row repeating an earlier row's part number is kept (the
 * library keeps the later one), each named in `notes`. The result is built on fixed keys, so
 * no header text can become a property name.
 */
export function readSheetPartRows(table: SheetTable): SheetPartRows {
  const candidates = candidateColumns(table.headers);
  const rows: PartRecordInput[] = [];
  const notes: string[] = [];
  const seen = new Set<string>();
  table.rows.forEach((cells, index) => {
    const row: PartRecordInput = { partNumber: "" };
    PART_FIELD_ALIASES.forEach(({ field, kind }, fieldIndex) => {
      const column = candidates[fieldIndex].find((c) => hasValue(cells[c]));
      if (column === undefined) return;
      const value = cells[column] as CellValue;
      if (kind === "number") {
        // A number cell that reads as no finite number ("NaN", "1e999", "abc", TRUE, #DIV/0!)
        // keeps that reading, so that the import's check refuses the row by its field instead
        // of the value going missing or changing without a word.
        row[field as NumberField] = cellNumber(value);
        return;
      }
      const text = cellText(value);
      if (text === undefined) return;
      if (field === "partNumber") row.partNumber = text.trim();
      else row[field as TextField] = text;
    });
    const sheetRow = table.rowNumbers?.[index] ?? index + 2;
    if (row.partNumber === "") {
      notes.push(`row ${sheetRow} has no part number`);
      return;
    }
    if (seen.has(row.partNumber)) notes.push(`row ${sheetRow} repeats ${shownTextStart(row.partNumber)}, the later row was kept`);
    seen.add(row.partNumber);
    rows.push(row);
  });
  return { rows, notes };
}

/** Notes named one by one in the import's summary; the rest are counted. */
const NAMED_NOTES = 10;

/**
 * The import's summary: the library's answer ("Imported 1 part"), then the notes of the rows
 * it did not take as they stand ("; row 3 repeats AB-12, the later row was kept; row 5 has no
 * part number"), the first ten named and the rest counted.
 */
export function importSummaryText(answer: string, notes: readonly string[]): string {
  const named = notes.slice(0, NAMED_NOTES);
  const more = notes.length - named.length;
  const tail = more > 0 ? [`and ${more.toLocaleString("en-US")} more such rows`] : [];
  return [answer, ...named, ...tail].join("; ");
}
