// The editor page's instance update: the component list and the property editor change the
// power and the active and visible flags of instances through it. Copy on write: what does
// not change keeps its identity, and a change that changes nothing answers the same project.
import type { ComponentInstance, ProjectPayload } from "../model/types";
import { mapKeyedValues } from "../model/types";

/** The fields to set; a `powerDissipationW` key without a value clears the power. */
export interface InstancePatch {
  powerDissipationW?: number | undefined;
  active?: boolean;
  visible?: boolean;
}

export interface InstanceChange {
  refDes: readonly string[];
  patch: InstancePatch;
}

function patched(instance: ComponentInstance, patch: InstancePatch): ComponentInstance {
  let next = instance;
  const copy = () => (next === instance ? (next = { ...instance }) : next);
  if ("powerDissipationW" in patch) {
    const power = patch.powerDissipationW;
    if (power === undefined) {
      if ("powerDissipationW" in instance) delete copy().powerDissipationW;
    } else if (!Object.is(instance.powerDissipationW, power)) {
      copy().powerDissipationW = power;
    }
    // Typed by hand: the library sync no longer replaces it.
    if ("powerFromLibrary" in instance) delete copy().powerFromLibrary;
  }
  if (patch.active !== undefined && instance.active !== patch.active) {
    // Set by hand: the library sync keeps it from now on.
    const next = copy();
    next.active = patch.active;
    next.activeSetByHand = true;
  }
  if (patch.visible !== undefined && instance.visible !== patch.visible) copy().visible = patch.visible;
  return next;
}

/** Applies the changes in order, as one new project; later changes win for the same instance. */
export function applyInstanceChanges(project: ProjectPayload, changes: readonly InstanceChange[]): ProjectPayload {
  const wanted = changes.map((change) => ({ refDes: new Set(change.refDes), patch: change.patch }));
  if (wanted.every((change) => change.refDes.size === 0)) return project;
  // One change (most edits) passes over the other instances on one lookup each.
  const [only] = wanted;
  const instances = mapKeyedValues(project.instances, (instance, key) => {
    if (wanted.length === 1) return only.refDes.has(key) ? patched(instance, only.patch) : instance;
    let next = instance;
    for (const change of wanted) if (change.refDes.has(key)) next = patched(next, change.patch);
    return next;
  });
  return instances === project.instances ? project : { ...project, instances };
}

/** One patch over the listed instances. */
export function updateInstances(project: ProjectPayload, refDes: readonly string[], patch: InstancePatch): ProjectPayload {
  return applyInstanceChanges(project, [{ refDes, patch }]);
}

/** "Hide others": the targets shown and every other instance of the list hidden. */
export function hideOthersChanges(targets: readonly string[], allRefDes: readonly string[]): InstanceChange[] {
  const keep = new Set(targets);
  return [
    { refDes: allRefDes.filter((refDes) => !keep.has(refDes)), patch: { visible: false } },
    { refDes: targets, patch: { visible: true } },
  ];
}
