// What every model export shares: reading numbers and names from the project, the list of
// exported components, the side test of the ECXML models and the number and time forms.
// Every builder is a pure function of the project; only the page-side handlers show notices.
import type { ComponentInstance, PartDefinition, ProjectPayload } from "../model/types";
import { isInstanceActive } from "../model/canvas";
import { isTopBoardSide } from "../model/placement";
import { getOwn } from "../model/types";
import { outlineCrossingProblem } from "../model/boardPlan";

/** One file made by an export. */
export interface ExportFileResult {
  blob: Blob;
  filename: string;
  /** The number of component instances written (exports that write instances). */
  exportedComponentCount?: number;
  /** What the file leaves out or could not read, for the log (layer map only). */
  warnings?: string[];
  /**
   * What of the board the file cannot hold (the cleaned IDF pair's pieces beyond its one
   * outline), or what is wrong with the board it holds (outline loops that cross): the
   * export is then announced as incomplete, with this text, never as a success.
   */
  leftOut?: string;
  /**
   * What the file writes otherwise than the project names it (the cleaned IDF pair's library
   * entries named apart): the export is whole, and its notice and log say this.
   */
  note?: string;
}

export interface ExportedComponent {
  instance: ComponentInstance;
  part: PartDefinition | undefined;
}

/** "top", "bottom" or "both"; any other value keeps every side. */
export type ExportSideFilter = "top" | "bottom" | "both";

/** The fields of a library material the thermal via and pad models read. */
export interface ExportMaterial {
  name: string;
  thermalConductivity: number | string | null;
  thermalConductivityHorizontal: number | string | null;
  thermalConductivityVertical: number | string | null;
  density: number | string | null;
  specificHeat: number | string | null;
  emissivity: number | string | null;
}

/** The messages of the builders' own failures. */
export const EXPORT_FAILURE = {
  cleanedEcxml: "Unable to generate cleaned ECXML from current project data.",
  thermalViaEcxml: "Unable to generate ECXML from current project data.",
  thermalPadEcxml: "Unable to generate thermal pad ECXML from current project data.",
  padBoardThickness: "Top-side thermal pad export requires a valid PCB thickness.",
} as const;

/**
 * A number unchanged; a text read as one whole numeric literal (blanks around it allowed,
 * a blank text reads 0); null reads 0; anything else is no number. A result that is not
 * finite gives `fallback` (NaN when none is given).
 */
export function readExportNumber(value: unknown, fallback = Number.NaN): number {
  let read: number;
  if (typeof value === "number") read = value;
  else if (value === null) read = 0;
  else if (typeof value === "string") read = Number(value);
  else read = Number.NaN;
  return Number.isFinite(read) ? read : fallback;
}

/** The value as trimmed text, or `fallback` when empty; double quotes become underscores. */
export function cleanExportName(value: unknown, fallback: string): string {
  const text = String(value ?? "").trim();
  if (text.length === 0) return fallback;
  return text.replace(/"/g, "_");
}

const XML_ENTITIES: Record<string, string> = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "'": "&apos;",
};

/** Escapes the five characters XML reserves, in element text and attribute values alike. */
export function escapeXml(text: string): string {
  return String(text).replace(/[&<>"']/g, (ch) => XML_ENTITIES[ch] ?? ch);
}

/** Fixed notation with 12 decimals; a value that is not finite is written as zero. */
export function formatEcxmlNumber(value: number): string {
  return Number.isFinite(value) ? value.toFixed(12) : "0.000000000000";
}

/** Millimetres as metres in the 12-decimal ECXML form. */
export function formatEcxmlLengthMm(valueMm: number): string {
  return formatEcxmlNumber(valueMm * 0.001);
}

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

/** Local time as 2026/03/07.09:05:01. */
export function formatIdfTimestamp(time: Date): string {
  const date = [String(time.getFullYear()).padStart(4, "0"), twoDigits(time.getMonth() + 1), twoDigits(time.getDate())].join("/");
  const clock = [twoDigits(time.getHours()), twoDigits(time.getMinutes()), twoDigits(time.getSeconds())].join(":");
  return `${date}.${clock}`;
}

/**
 * Every active instance (`isInstanceActive`, the views' rule), in the instance map's order,
 * with the part stored under its `partId` (none when that part is missing).
 */
export function collectActiveComponents(project: ProjectPayload): ExportedComponent[] {
  const components: ExportedComponent[] = [];
  for (const instance of Object.values(project.instances ?? {})) {
    if (!instance || !isInstanceActive(instance)) continue;
    components.push({ instance, part: getOwn(project.parts, instance.partId) });
  }
  return components;
}

/**
 * Why each export has nothing to write when no project (or, for the IDF pair and the cleaned
 * ECXML, no board) is open: the reason "Nothing to export" gives, whichever menu entry,
 * dialog or handler finds it.
 */
export const NO_PROJECT_REASON = {
  floTherm: "No project data available for FloTHERM export.",
  cleanedEcxml: "No project data available for cleaned ECXML export.",
  thermalViaEcxml: "No project data available for thermal via ECXML export.",
  thermalPadEcxml: "No project data available for thermal pad ECXML export.",
  materialMap: "No project data available for layer material map export.",
  odb: "No project data available for ODB++ export.",
  excel: "No project data available for Excel export.",
  step: "No project data available for STEP export.",
} as const;

/**
 * An export that has nothing to write: the handlers say "Nothing to export" with this
 * message as the reason, and write no file.
 */
export class NothingToExportError extends Error {
  constructor(reason: string) {
    super(reason);
    this.name = "NothingToExportError";
  }
}

/** The reason an export of the given components has nothing to write, or null. */
export function noActiveComponentsReason(project: ProjectPayload, components: readonly unknown[]): string | null {
  if (components.length > 0) return null;
  const count = Object.keys(project.instances ?? {}).length;
  return count === 0
    ? "The project has no component instances."
    : `None of the project's ${count} component instances is active (activate them in the component list, or match them against the part library).`;
}

/**
 * Throws, with the board plan's reason and where, when the board's outline loops cross
 * themselves or each other: an export that draws the board's shape has no board to draw.
 */
export function requireUncrossedOutline(project: ProjectPayload): void {
  const problem = outlineCrossingProblem(project.board?.outlineLoops);
  if (problem) throw new Error(problem);
}

/** Throws `NothingToExportError` when the export's component list is empty. */
export function requireActiveComponents(project: ProjectPayload, components: readonly unknown[]): void {
  const reason = noActiveComponentsReason(project, components);
  if (reason) throw new NothingToExportError(reason);
}

/** The thermal values every export writes for a component: those of the project's part it is matched to. */
export interface ComponentThermal {
  rjb?: number;
  rjc?: number;
}

function finiteNumber(value: unknown): number | undefined {
  const number = readExportNumber(value);
  return Number.isFinite(number) ? number : undefined;
}

/** θJB and θJC of the instance's part in the project (empty when it has none). */
export function componentThermal(part: PartDefinition | undefined): ComponentThermal {
  const thermal: ComponentThermal = {};
  const rjb = finiteNumber(part?.rjbKPerW);
  const rjc = finiteNumber(part?.rjcKPerW);
  if (rjb !== undefined) thermal.rjb = rjb;
  if (rjc !== undefined) thermal.rjc = rjc;
  return thermal;
}

/**
 * The thermal values of the project's instances by designator, as plain maps that can be
 * handed to a worker: by the instance map's key, and by the instance's designator upper-cased
 * (the first instance of a designator counts).
 */
export interface ProjectThermalTable {
  byKey: Map<string, ComponentThermal>;
  byUpper: Map<string, ComponentThermal>;
}

export function projectThermalTable(project: ProjectPayload): ProjectThermalTable {
  const table: ProjectThermalTable = { byKey: new Map(), byUpper: new Map() };
  for (const [key, instance] of Object.entries(project.instances ?? {})) {
    if (!instance) continue;
    const thermal = componentThermal(getOwn(project.parts, instance.partId));
    table.byKey.set(key, thermal);
    const upper = instance.refDes.toUpperCase();
    if (!table.byUpper.has(upper)) table.byUpper.set(upper, thermal);
  }
  return table;
}

/**
 * The thermal values of a component record named by its designator: the part of the
 * instance with that designator (exactly, else ignoring case). None for a record the table
 * does not hold.
 */
export function thermalTableLookup(table: ProjectThermalTable): (record: { refDes: string }) => ComponentThermal | undefined {
  return (record) => table.byKey.get(record.refDes) ?? table.byUpper.get(record.refDes.toUpperCase());
}

/**
 * Keeps the components of one side ("top" or "bottom"), or all. Sides are read as the views
 * read them (`isTopBoardSide`), so a filtered export holds what the user sees on that side.
 */
export function filterComponentsBySide(components: readonly ExportedComponent[], sideFilter: string | null | undefined): ExportedComponent[] {
  if (sideFilter === "top") return components.filter((c) => isTopBoardSide(c.instance.side));
  if (sideFilter === "bottom") return components.filter((c) => !isTopBoardSide(c.instance.side));
  return [...components];
}

/** The file-name suffix of a side filter: "_top", "_bottom", else "_both". */
export function sideFilterSuffix(sideFilter: string | null | undefined): string {
  if (sideFilter === "top") return "_top";
  if (sideFilter === "bottom") return "_bottom";
  return "_both";
}

/** A success notice's title: what it did and, where it writes instances, how many. */
export function exportNoticeTitle(title: string, instanceCount: number | undefined): string {
  if (instanceCount === undefined) return title;
  return `${title}: ${instanceCount} ${instanceCount === 1 ? "instance" : "instances"} written`;
}

/** The error text a handler logs and shows: "Error: " and the message for the engine's own errors. */
export function exportErrorText(error: unknown): string {
  if (error instanceof Error) return `Error: ${error.message}`;
  if (typeof error === "string") return error;
  return String(error);
}
