// What the 2D view's context menu does to the selection and to the instances' flags.
// Every edit copies what it changes and answers the very same project when nothing does.
import type { ComponentInstance, ProjectPayload } from "../model/types";
import { getOwn, hasOwn, keyedValues, mapKeyedValues } from "../model/types";

/** Label of a part number in the "same part number" rule: empty counts as "Unknown". */
export function partNumberKey(partNumber: string | null | undefined): string {
  const text = String(partNumber ?? "").trim();
  return text === "" ? "Unknown" : text;
}

function partNumberOf(project: ProjectPayload, instance: ComponentInstance): string | null {
  const part = getOwn(project.parts, instance.partId);
  return part ? partNumberKey(part.partNumber) : null;
}

export interface SelectionChange {
  selectedRefDes: string[];
  primaryRefDes: string | null;
}

/**
 * Every instance with a part (hidden, inactive and other-side ones too) whose part number is
 * that of `pickedRefDes`, or, without a pick, one of those of the current selection. The
 * primary stays when it is among them, else the first.
 */
export function selectSamePartNumber(
  project: ProjectPayload,
  pickedRefDes: string | null,
  selectedRefDes: readonly string[],
  primaryRefDes: string | null,
): SelectionChange {
  const wanted = new Set<string>();
  const sources = pickedRefDes !== null ? [pickedRefDes] : selectedRefDes;
  for (const refDes of sources) {
    const instance = getOwn(project.instances, refDes);
    const partNumber = instance ? partNumberOf(project, instance) : null;
    if (partNumber !== null) wanted.add(partNumber);
  }
  const taken: string[] = [];
  if (wanted.size > 0) {
    for (const instance of keyedValues(project.instances)) {
      const partNumber = partNumberOf(project, instance);
      if (partNumber !== null && wanted.has(partNumber)) taken.push(instance.refDes);
    }
  }
  const primary = primaryRefDes !== null && taken.includes(primaryRefDes) ? primaryRefDes : (taken[0] ?? null);
  return { selectedRefDes: taken, primaryRefDes: primary };
}

function withInstances(project: ProjectPayload, change: (instance: ComponentInstance, refDes: string) => ComponentInstance): ProjectPayload {
  const instances = mapKeyedValues(project.instances, change);
  return instances === project.instances ? project : { ...project, instances };
}

/** Sets `active` on the listed instances. */
export function setActiveFlag(project: ProjectPayload, refDes: readonly string[], active: boolean): ProjectPayload {
  const wanted = new Set(refDes);
  return withInstances(project, (instance, key) => (wanted.has(key) && instance.active !== active ? { ...instance, active } : instance));
}

/** Hides the listed instances. */
export function hideInstances(project: ProjectPayload, refDes: readonly string[]): ProjectPayload {
  const wanted = new Set(refDes);
  return withInstances(project, (instance, key) => (wanted.has(key) && instance.visible !== false ? { ...instance, visible: false } : instance));
}

/** Shows the listed instances and hides every other instance that has a part. */
export function hideOtherInstances(project: ProjectPayload, refDes: readonly string[]): ProjectPayload {
  const wanted = new Set(refDes);
  return withInstances(project, (instance, key) => {
    if (wanted.has(key)) return instance.visible === true ? instance : { ...instance, visible: true };
    if (!hasOwn(project.parts, instance.partId)) return instance;
    return instance.visible === false ? instance : { ...instance, visible: false };
  });
}
