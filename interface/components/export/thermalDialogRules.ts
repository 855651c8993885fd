// What the thermal via and thermal pad dialogs decide before they run an export: the
// preset thicknesses, the preselected library material and the reading of typed numbers.
import type { ExportSideFilter } from "../../lib/export";

export const SIDE_FILTER_LABELS: readonly { value: ExportSideFilter; label: string }[] = [
  { value: "both", label: "Top + Bottom" },
  { value: "top", label: "Top Only" },
  { value: "bottom", label: "Bottom Only" },
];

export type DialogMaterialKind = "via" | "pad";

function isAboveZero(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value > 0;
}

/** The number at the start of a typed text ("1.6abc" reads 1.6); NaN when there is none. */
export function readTypedNumber(text: string): number {
  return Number.parseFloat(text);
}

/** The board's thickness as text while a file is imported and the thickness is above 0, else "". */
export function boardThicknessText(importedFileName: string | null, thicknessMm: unknown): string {
  if (!importedFileName) return "";
  const value = typeof thicknessMm === "number" ? thicknessMm : Number(thicknessMm);
  return isAboveZero(value) ? String(value) : "";
}

export interface ThicknessSources {
  userThicknessMm: number | null;
  boardThicknessMm: unknown;
  /** The store's thickness text. */
  thicknessText: string;
  boardThicknessText: string;
}

/** The thermal via dialog's PCB thickness when it opens. */
export function initialViaThicknessText(sources: ThicknessSources): string {
  if (isAboveZero(sources.userThicknessMm)) return String(sources.userThicknessMm);
  if (isAboveZero(sources.boardThicknessMm)) return String(sources.boardThicknessMm);
  const typed = readTypedNumber(sources.thicknessText || sources.boardThicknessText);
  return isAboveZero(typed) ? String(typed) : "";
}

/** The thermal pad dialog's PCB thickness when it opens. */
export function initialPadThicknessText(sources: ThicknessSources): string {
  return sources.thicknessText || sources.boardThicknessText || "";
}

function normalizedName(name: string): string {
  return name.trim().toLowerCase().replace(/[\s_-]+/g, "");
}

/** The preselected material: a via material ("Via-3810" first) or the "TIM-3" pad; else the first. */
export function defaultMaterialName(materials: readonly { name: string }[], kind: DialogMaterialKind): string {
  const names = materials.map((material) => ({ name: material.name, key: normalizedName(material.name) }));
  const preferred =
    kind === "via"
      ? (names.find((n) => n.key === "via3810") ?? names.find((n) => n.key === "via") ?? names.find((n) => n.key.includes("via")))
      : names.find((n) => n.key === "tim3");
  return (preferred ?? names[0])?.name ?? "";
}
