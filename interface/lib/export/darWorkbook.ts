// The FloEFD DAR Ovirez workbook: one row per exported component with its thermal model,
// its two-resistor data or the simple model, its temperature limits and its power.
import type { ProjectPayload } from "../model/types";
import { outputFileName, sourceStem } from "../core/fileNames";
import { collectActiveComponents, readExportNumber, type ExportedComponent } from "./common";

export const DAR_SHEET_NAME = "Active Components";
export const DAR_HEADERS = [
  "Reference Designator",
  "Thermal Model ID",
  "Model Type",
  "Filtered",
  "Max T. Junction",
  "Max T. Case",
  "Resistance J/B",
  "Resistance J/C",
  "Power",
] as const;
export const DAR_UNITS = ["", "", "", "", "degC", "degC", "K/W", "K/W", "W"] as const;
export const DAR_COLUMN_WIDTHS = [20, 18, 14, 10, 16, 14, 16, 16, 10] as const;
export const XLSX_MEDIA_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
const NO_RESISTANCE = 1e10;

export type DarHeader = (typeof DAR_HEADERS)[number];
export type DarRow = Partial<Record<DarHeader, string | number>>;

/**
 * The model file's stem by the one rule of source names (`sourceStem`: no folders, no
 * extension, ".tar.gz" whole); empty when the part names no model.
 */
export function thermalModelId(path: unknown): string {
  return sourceStem(path == null ? "" : String(path), "");
}

function isPresent(value: unknown): boolean {
  return value !== undefined && value !== null && !(typeof value === "string" && value.trim() === "");
}

export function darRowOf({ instance, part }: ExportedComponent): DarRow {
  const twoResistor = isPresent(part?.rjbKPerW) && isPresent(part?.rjcKPerW);
  return {
    "Reference Designator": instance.refDes == null ? "" : String(instance.refDes),
    "Thermal Model ID": thermalModelId(part?.thermalModelPath),
    "Model Type": twoResistor ? "2Resistor" : "Simple",
    Filtered: 0,
    "Max T. Junction": readExportNumber(part?.tjLimitC, 90),
    "Max T. Case": readExportNumber(part?.tcLimitC, 75),
    "Resistance J/B": readExportNumber(part?.rjbKPerW, NO_RESISTANCE),
    "Resistance J/C": readExportNumber(part?.rjcKPerW, NO_RESISTANCE),
    Power: readExportNumber(instance.powerDissipationW, 0),
  };
}

export function darRowsOf(project: ProjectPayload): DarRow[] {
  return collectActiveComponents(project).map(darRowOf);
}

export function darFileName(sourceFileName: string | null | undefined): string {
  return outputFileName(sourceFileName, "_floefd.xlsx", "active_components");
}

/**
 * The workbook's bytes, by the program's own one-sheet writer (as the part library's
 * workbook): its zip entries carry the time of writing. The writer is loaded on first use.
 */
export async function exportComponentsExcel(rows: readonly DarRow[]): Promise<Uint8Array> {
  const { buildXlsx } = await import("../library/xlsxWriter");
  const table = [[...DAR_HEADERS], [...DAR_UNITS], ...rows.map((row) => DAR_HEADERS.map((header) => row[header] ?? ""))];
  return buildXlsx({ name: DAR_SHEET_NAME, rows: table, widths: DAR_COLUMN_WIDTHS });
}
