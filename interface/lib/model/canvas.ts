// What the board canvas shows, one rule for the 2D view, the 3D view, the STEP dialog's
// count and the STEP export: the active flag (while "Show active only" is on), and in 2D the
// visible flag and the side filter. The active flag's reading (`isInstanceActive`) is also
// the one every model export takes its instances by (`collectActiveComponents`, the ODB++
// re-export, the status bar's heat). Flags are read as stored: old project files may hold
// texts or numbers in them; sides through `isTopBoardSide`.
import { isTopBoardSide } from "./placement";
import type { ComponentInstance, ProjectPayload, ResolvedComponent } from "./types";
import { hasOwn, keyedKeys, keyedValues } from "./types";

export type ViewMode = "2d" | "3d";
export type SideFilter = "all" | "top" | "bottom";

/** The board point under the pointer in the 2D view, in millimetres. */
export interface ViewerCoords {
  x: number;
  y: number;
}

/** What the canvas is showing at the moment. */
export interface CanvasFilter {
  showActiveOnly: boolean;
  viewMode: ViewMode;
  /** The 2D side filter; null (while the 3D view is shown) counts as "all". */
  sideFilter: SideFilter | null;
}

/**
 * A stored flag: a boolean is itself, a number is true unless 0, the texts "false", "0" and
 * "no" (trimmed, any case) are false; anything else, absent included, is true.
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

/** The one active rule of the views and the exports. */
export function isInstanceActive(instance: { readonly active?: unknown }): boolean {
  return readFlag(instance.active);
}

/** The one visible rule of the 2D view and the canvas count. */
export function isInstanceVisible(instance: { readonly visible?: unknown }): boolean {
  return readFlag(instance.visible);
}

/** Whether a side filter lets a component through, by whether it sits on top (`isTopBoardSide`). */
export function sideFilterKeeps(sideFilter: SideFilter | null | undefined, isTop: boolean): boolean {
  if (sideFilter === "top") return isTop;
  if (sideFilter === "bottom") return !isTop;
  return true;
}

/** Drawn by the 2D view out of the list it is handed: visible, on a side the filter lets through. */
export function isShownIn2d(instance: Pick<ComponentInstance, "side"> & { readonly visible?: unknown }, sideFilter: SideFilter | null | undefined): boolean {
  return isInstanceVisible(instance) && sideFilterKeeps(sideFilter, isTopBoardSide(instance.side));
}

/** Handed to the board views: every instance, or the active ones while "Show active only" is on. */
export function isViewInstance(instance: { readonly active?: unknown }, showActiveOnly: boolean): boolean {
  return !showActiveOnly || isInstanceActive(instance);
}

/** On the canvas: handed to the view and, in 2D, drawn there too. */
export function isCanvasInstance(instance: ComponentInstance, canvas: CanvasFilter): boolean {
  if (!isViewInstance(instance, canvas.showActiveOnly)) return false;
  return canvas.viewMode !== "2d" || isShownIn2d(instance, canvas.sideFilter);
}

/**
 * The components the board views are handed. The 3D view draws each of them; the 2D view
 * keeps them all in its scene, so that its side filter and visible flags (`isShownIn2d`)
 * change what it draws without a rebuild. A list that loses nothing is returned as given.
 */
export function selectViewComponents(components: readonly ResolvedComponent[], showActiveOnly: boolean): readonly ResolvedComponent[] {
  if (!showActiveOnly) return components;
  const kept = components.filter((component) => isViewInstance(component.instance, showActiveOnly));
  return kept.length === components.length ? components : kept;
}

/**
 * The project's instances the canvas shows, in instance-map order, keyed as in the project:
 * those with a part (the views draw no other) that `isCanvasInstance` lets through.
 */
export function selectCanvasInstances(project: ProjectPayload, canvas: CanvasFilter): Record<string, ComponentInstance> {
  const instances: Record<string, ComponentInstance> = {};
  const keys = keyedKeys(project.instances);
  const values = keyedValues(project.instances);
  for (let index = 0; index < keys.length; index += 1) {
    const instance = values[index];
    if (isOnCanvas(project, instance, canvas)) instances[keys[index]] = instance;
  }
  return instances;
}

function isOnCanvas(project: ProjectPayload, instance: ComponentInstance, canvas: CanvasFilter): boolean {
  return hasOwn(project.parts, instance.partId) && isCanvasInstance(instance, canvas);
}

/** How many of the project's instances the canvas shows (the STEP dialog's canvas count). */
export function countCanvasInstances(project: ProjectPayload, canvas: CanvasFilter): number {
  let count = 0;
  for (const instance of keyedValues(project.instances)) if (isOnCanvas(project, instance, canvas)) count += 1;
  return count;
}
