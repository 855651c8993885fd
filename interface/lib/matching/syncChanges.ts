// What a library sync changed in the open project, in the words the user reads: which
// components it set inactive or active, which took a new power, which part numbers took new
// values. A sync rewrites the project (and its file, through the autosave) when the library
// differs from the one the project was matched with; the user must be told.

import type { ComponentInstance, PartDefinition, ProjectPayload } from "../model/types";
import { getOwn, keyedKeys } from "../model/types";

/** How many names a line lists before it says how many more there are. */
export const SYNC_CHANGE_NAMES_SHOWN = 10;

export const SYNC_CHANGES_TITLE = "The part library changed this project";

export interface LibrarySyncChanges {
  /** Designators set inactive: their part number is not in the library. */
  deactivated: string[];
  /** Designators set active: their part number is in the library. */
  activated: string[];
  /** Designators whose power changed. */
  repowered: string[];
  /** Part numbers whose values (other than their match) changed. */
  revalued: string[];
  /** The part number of each designator the three lists above name: how many parts they are. */
  partNumberOf: Map<string, string>;
}

/** The part's fields apart from its match block: what the user sees of a part. */
function sameValues(a: PartDefinition, b: PartDefinition): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  keys.delete("match");
  for (const key of keys) {
    if (!Object.is((a as unknown as Record<string, unknown>)[key], (b as unknown as Record<string, unknown>)[key])) return false;
  }
  return true;
}

/**
 * The changes from `before` to `after`, the sync's result for it (same keys). Walks the maps
 * only when the sync made new ones; `after === before` gives no change.
 */
export function librarySyncChanges(before: ProjectPayload, after: ProjectPayload): LibrarySyncChanges {
  const changes: LibrarySyncChanges = { deactivated: [], activated: [], repowered: [], revalued: [], partNumberOf: new Map() };
  if (after.instances !== before.instances) {
    for (const refDes of keyedKeys(before.instances)) {
      const was: ComponentInstance | undefined = getOwn(before.instances, refDes);
      const now: ComponentInstance | undefined = getOwn(after.instances, refDes);
      if (was == null || now == null || was === now) continue;
      const flagChanged = was.active !== now.active;
      const powerChanged = !Object.is(was.powerDissipationW, now.powerDissipationW);
      if (flagChanged) (now.active ? changes.activated : changes.deactivated).push(refDes);
      if (powerChanged) changes.repowered.push(refDes);
      if (flagChanged || powerChanged) changes.partNumberOf.set(refDes, getOwn(after.parts, now.partId)?.partNumber ?? now.partId);
    }
  }
  if (after.parts !== before.parts) {
    const seen = new Set<string>();
    for (const key of keyedKeys(before.parts)) {
      const was = getOwn(before.parts, key);
      const now = getOwn(after.parts, key);
      if (was == null || now == null || was === now || sameValues(was, now)) continue;
      if (!seen.has(now.partNumber)) {
        seen.add(now.partNumber);
        changes.revalued.push(now.partNumber);
      }
    }
  }
  return changes;
}

export function hasLibrarySyncChanges(changes: LibrarySyncChanges): boolean {
  return changes.deactivated.length + changes.activated.length + changes.repowered.length + changes.revalued.length > 0;
}

function nameList(names: readonly string[]): string {
  const shown = names.slice(0, SYNC_CHANGE_NAMES_SHOWN).join(", ");
  const more = names.length - SYNC_CHANGE_NAMES_SHOWN;
  return more > 0 ? `${shown} and ${more} more` : shown;
}

function partsLine(names: readonly string[], many: string, one: string): string | null {
  if (names.length === 0) return null;
  return `${names.length} ${names.length === 1 ? one : many}: ${nameList(names)}.`;
}

/** A line of designators: how many instances of how many parts (part numbers) they are. */
function instancesLine(refDes: readonly string[], partNumberOf: ReadonlyMap<string, string>, many: string, one: string): string | null {
  if (refDes.length === 0) return null;
  const parts = new Set(refDes.map((name) => partNumberOf.get(name) ?? name)).size;
  const instances = refDes.length === 1 ? "1 instance" : `${refDes.length} instances`;
  return `${instances} of ${parts} ${parts === 1 ? "part" : "parts"} ${refDes.length === 1 ? one : many}: ${nameList(refDes)}.`;
}

/**
 * The sentences of the notice, one per kind of change, in the order the user meets them
 * ("4 instances of 1 part are not in this library and were set inactive: TUB6, TUB7, TUB8, BUZ1.").
 */
export function describeLibrarySyncChanges(changes: LibrarySyncChanges): string[] {
  const { partNumberOf } = changes;
  return [
    instancesLine(changes.deactivated, partNumberOf, "are not in this library and were set inactive", "is not in this library and was set inactive"),
    instancesLine(changes.activated, partNumberOf, "are in this library and were set active", "is in this library and was set active"),
    instancesLine(changes.repowered, partNumberOf, "took a new power from the library", "took a new power from the library"),
    partsLine(changes.revalued, "part numbers took new values from the library", "part number took new values from the library"),
  ].filter((line): line is string => line !== null);
}
