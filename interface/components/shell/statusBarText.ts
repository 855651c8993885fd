// The status bar's derived texts, as pure functions of the store's values.

import { basename } from "../../lib/core/basename";
import { typedNumberValue } from "../../lib/core/numberText";
import { getOwn, isBoardThicknessMm, isInstanceActive, keyedKeys, keyedValues, thicknessText } from "../../lib/model";
import type { ComponentInstance, ProjectPayload } from "../../lib/model";
import type { SideFilter, ViewerCoords, ViewMode } from "../../lib/model";

const SEPARATOR = /[\\/]/;

/** Counts with the default locale's digit grouping ("1,234"). */
export function formatCount(count: number): string {
  return count.toLocaleString();
}

/** A count with its noun, singular for exactly one ("1 part", "2,000 parts"). */
export function countedText(count: number, singular: string, plural: string): string {
  return `${formatCount(count)} ${count === 1 ? singular : plural}`;
}

/** Where the open project came from; null shows no label. */
export function sourceLabel(project: ProjectPayload | null, importedFileName: string | null): string | null {
  const metadata = project?.metadata;
  const odbPath = metadata?.odbSourcePath?.trim();
  if (odbPath) return odbPath;
  if (importedFileName != null && SEPARATOR.test(importedFileName)) return importedFileName;
  const sourceFileName = metadata?.sourceFileName?.trim();
  if (sourceFileName && SEPARATOR.test(sourceFileName)) return sourceFileName;
  if (importedFileName != null) return importedFileName || null;
  if (metadata?.sourceFileName != null) return sourceFileName || null;
  return project && keyedKeys(project.instances).length > 0 ? "Project loaded" : "No project loaded";
}

/**
 * The source label as the status bar shows it: the file's name, the same for a board file,
 * an archive and a path to either; the whole label is the hover text.
 */
export function sourceLabelShown(label: string): { name: string; whole: string } {
  const name = basename(label.replace(/[\\/]+$/, ""));
  return { name: name || label, whole: label };
}

export interface MappingCounts {
  total: number;
  mapped: number;
  unmapped: number;
}

const MAPPED_STATUSES = new Set(["matched", "partial", "manual"]);

export function mappingCounts(project: ProjectPayload): MappingCounts {
  const instances = keyedValues(project.instances);
  let mapped = 0;
  for (const instance of instances) {
    const status = getOwn(project.parts, instance.partId)?.match?.status;
    if (status && MAPPED_STATUSES.has(status)) mapped += 1;
  }
  return { total: instances.length, mapped, unmapped: instances.length - mapped };
}

/** "Mapped n" and "Unmapped m" while the rounded share is below 100 %, else "Mapped 100%". */
export function mappingTexts({ total, mapped, unmapped }: MappingCounts): string[] {
  if (total === 0) return [];
  const percent = Math.round((mapped / total) * 100);
  if (unmapped > 0 && percent < 100) return [`Mapped ${formatCount(mapped)}`, `Unmapped ${formatCount(unmapped)}`];
  return [`Mapped ${percent}%`];
}

/**
 * Sum of the active instances' power; a missing or non-finite power counts as 0. Powers so
 * large that they add up past any number (two of 1e308 W) are said so, never shown as a sum.
 */
export function totalHeatText(instances: readonly ComponentInstance[]): string {
  let sum = 0;
  for (const instance of instances) {
    if (!isInstanceActive(instance)) continue;
    const power = instance.powerDissipationW;
    if (typeof power === "number" && Number.isFinite(power)) sum += power;
  }
  return Number.isFinite(sum) ? `Total Heat: ${sum.toFixed(3)} W` : "Total Heat: too large to add up (check the parts' powers)";
}

/** The thickness field's text: the thickness as every place shows it (`thicknessText`), empty for none. */
export function formatThickness(thicknessMm: number): string {
  return thicknessMm > 0 ? thicknessText(thicknessMm) : "";
}

/** A committed thickness text, by the interface's one reading of typed numbers: a board's thickness, else null. */
export function parseThickness(text: string): number | null {
  const value = typedNumberValue(text);
  return isBoardThicknessMm(value) ? value : null;
}

export function sideText(viewMode: ViewMode, currentSide: SideFilter | null): string | null {
  if (viewMode !== "2d") return null;
  if (currentSide === "top") return "Top";
  if (currentSide === "bottom") return "Bottom";
  return null;
}

export function cursorText(viewMode: ViewMode, coords: ViewerCoords | null): string | null {
  if (viewMode !== "2d" || !coords) return null;
  return `X ${coords.x.toFixed(1)} Y ${coords.y.toFixed(1)} mm`;
}

/** What the status bar says while another program holds the library locked, as the library page says it. */
export const LIBRARY_BUSY_TEXT = "The library is busy…";

/** What the status bar says of a library that cannot be read, as the library page says it. */
export function libraryFailureText(reason: string): string {
  return `The library could not be read: ${reason}`;
}

export function libraryText(libraryCount: number | null): string | null {
  if (libraryCount == null) return null;
  if (libraryCount <= 0) return "Library empty";
  return `Library: ${countedText(libraryCount, "part", "parts")}`;
}
