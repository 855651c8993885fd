// What the thermal via and thermal pad dialogs decide before they run an export: the
// preset thicknesses and the preselected library material. Typed numbers are read by the
// interface's one rule (lib/core/numberText).
import { typedNumberProblem, typedNumberValue } from "../../lib/core/numberText";
import type { ExportSideFilter } from "../../lib/export";
import { effectiveBoardThickness, thicknessSourceNote, thicknessText } from "../../lib/model/thickness";
import type { ProjectPayload } from "../../lib/model/types";

export const SIDE_FILTER_LABELS: readonly { value: ExportSideFilter; label: string }[] = [
  { value: "both", label: "Top + Bottom" },
  { value: "top", label: "Top Only" },
  { value: "bottom", label: "Bottom Only" },
];

export type DialogMaterialKind = "via" | "pad";

/**
 * The board's thickness as the dialogs show it: the effective thickness every view and
 * export takes (`effectiveBoardThickness`), rounded for showing; empty without a file.
 */
export function boardThicknessText(importedFileName: string | null, project: ProjectPayload | null, userThicknessMm: number | null): string {
  if (!importedFileName) return "";
  return thicknessText(effectiveBoardThickness(project, userThicknessMm).mm);
}

/** The thermal dialogs' PCB thickness when they open: the board's effective thickness, shown rounded. */
export function initialThicknessText(project: ProjectPayload | null, userThicknessMm: number | null): string {
  return thicknessText(effectiveBoardThickness(project, userThicknessMm).mm);
}

/** The note under the pad dialog's PCB thickness: where its preset came from. */
export function padThicknessNote(project: ProjectPayload | null, userThicknessMm: number | null, boardText: string): string {
  if (!boardText) return "Required for Top or Top + Bottom export";
  const note = thicknessSourceNote(effectiveBoardThickness(project, userThicknessMm).source);
  return `Default from imported PCB: ${boardText} mm${note ? ` (${note})` : ""}`;
}

/**
 * A typed thickness: its number when it reads as one above 0, else the refusal the dialog
 * shows (the reading's own reason first, then what it asks for).
 */
export function readDialogThickness(text: string, asks: string): { value: number } | { problem: string } {
  const value = typedNumberValue(text);
  if (Number.isFinite(value) && value > 0) return { value };
  const reason = typedNumberProblem(text);
  return { problem: reason ? `${reason} ${asks}` : asks };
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
