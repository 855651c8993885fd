// The component list's items: one per placed instance, read from the open project, and the
// flag, power and visibility rules every row, sum and view filter uses.
import type { ProjectPayload, ResolvedComponent } from "../model/types";
import { getOwn } from "../model/types";

/** One instance as the component list shows it. */
export interface ComponentListItem {
  refDes: string;
  /** "" when the instance has no part. */
  partNumber: string;
  description?: string;
  packageType?: string;
  powerDissipationW?: number;
  /** Read with `readFlag`: old project files may hold texts or numbers here. */
  active: unknown;
  visible: unknown;
}

export const UNKNOWN_GROUP = "Unknown";

const EMPTY_ITEMS: readonly ComponentListItem[] = Object.freeze([]);

/** The items of the project, in the order of its instance map; none without a project. */
export function buildComponentListItems(project: ProjectPayload | null | undefined): readonly ComponentListItem[] {
  if (!project) return EMPTY_ITEMS;
  const items: ComponentListItem[] = [];
  for (const instance of Object.values(project.instances)) {
    const part = getOwn(project.parts, instance.partId);
    // One shape for every item: absent values are undefined keys.
    items.push({
      refDes: instance.refDes,
      partNumber: part?.partNumber ?? "",
      description: part?.description,
      packageType: part?.packageType,
      powerDissipationW: instance.powerDissipationW,
      active: instance.active,
      visible: instance.visible,
    });
  }
  return items;
}

/** The group an item is listed under: its part number, or "Unknown" without one. */
export function groupKeyOf(item: Pick<ComponentListItem, "partNumber">): string {
  return item.partNumber === "" ? UNKNOWN_GROUP : item.partNumber;
}

/**
 * A flag as stored: a boolean is itself, a number is true unless 0, the texts "false", "0"
 * and "no" (trimmed, any case) are false, "true", "1" and "yes" true; anything else,
 * absent included, is true.
 */
export function readFlag(value: unknown): boolean {
  if (typeof value === "boolean") return value;
  if (typeof value === "number") return value !== 0;
  if (typeof value === "string") {
    const text = value.trim().toLowerCase();
    return !(text === "false" || text === "0" || text === "no");
  }
  return true;
}

export function isItemActive(item: Pick<ComponentListItem, "active">): boolean {
  return readFlag(item.active);
}

/** Visible and, while the active-only switch is on, active too. */
export function isItemShown(item: Pick<ComponentListItem, "active" | "visible">, activeOnly: boolean): boolean {
  return readFlag(item.visible) && (!activeOnly || readFlag(item.active));
}

/** The power that sums and sorts: a finite number, else 0. */
export function powerValue(power: unknown): number {
  return typeof power === "number" && Number.isFinite(power) ? power : 0;
}

/** The power as a row shows it: 3 decimals, "-" when absent or not finite. */
export function formatPower(power: unknown): string {
  return typeof power === "number" && Number.isFinite(power) ? power.toFixed(3) : "-";
}

/** What the board views draw: every component, or with the switch on the active ones. */
export function filterShownComponents(components: readonly ResolvedComponent[], activeOnly: boolean): readonly ResolvedComponent[] {
  if (!activeOnly) return components;
  return components.filter((component) => readFlag(component.instance.active));
}
