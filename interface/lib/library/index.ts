// Library pages' pure helpers. The workbook reader and writer (partWorkbook.ts) is left out on
// purpose: it pulls in the workbook library and is imported where it is used.
// The number rule the library pages read and write their fields by is the interface's own.
export { numberText, readNumberText, readOptionalNumberText } from "../core/numberText";
export {
  PART_FIELD_ALIASES,
  PART_WORKBOOK_COLUMNS,
  PART_WORKBOOK_TITLES,
  PART_WORKBOOK_WIDTHS,
  MAX_WORKBOOK_BYTES,
  MAX_WORKBOOK_CELL_TEXT,
  importSummaryText,
  leftOutPartsText,
  partLibraryExportRows,
  partRecordToWorkbookRow,
  workbookTooLargeText,
} from "./partWorkbookColumns";
export type { CellValue, LeftOutPart, PartLibraryExportRows, SheetTable, WorkbookCell } from "./partWorkbookColumns";
export { isLibraryBusyText } from "./libraryBusy";
export {
  MAX_PART_CODE_CHARACTERS,
  MAX_PART_TEXT_CHARACTERS,
  PART_TEXT_BOUNDS,
  characterCount,
  importRowsProblem,
  partRecordProblem,
  partTextProblem,
} from "./partTextBounds";
export type { BoundedPartField, PartTextBound } from "./partTextBounds";
export { rowPartNumbers, withStoredRja } from "./storedRja";
