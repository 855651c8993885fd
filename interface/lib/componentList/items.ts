// The component list's items: one per placed instance, read from the open project, and the
// power rules every row and sum uses; flags are read by the canvas's rules (lib/model/canvas).
import { isInstanceActive, isInstanceVisible, isViewInstance, readFlag } from "../model/canvas";
import type { ProjectPayload } from "../model/types";
import { getOwn, keyedValues } from "../model/types";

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
  for (const instance of keyedValues(project.instances)) {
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

/** Flags are read by the canvas's one rule (`readFlag`), so the list and the views agree. */
export { readFlag };

export function isItemActive(item: Pick<ComponentListItem, "active">): boolean {
  return isInstanceActive(item);
}

/** Visible and, while the active-only switch is on, active too. */
export function isItemShown(item: Pick<ComponentListItem, "active" | "visible">, activeOnly: boolean): boolean {
  return isInstanceVisible(item) && isViewInstance(item, activeOnly);
}

/** The power that sums and sorts: a finite number, else 0. */
export function powerValue(power: unknown): number {
  return typeof power === "number" && Number.isFinite(power) ? power : 0;
}

/** The power as a row shows it: 3 decimals, "-" when absent or not finite. */
export function formatPower(power: unknown): string {
  return typeof power === "number" && Number.isFinite(power) ? power.toFixed(3) : "-";
}
