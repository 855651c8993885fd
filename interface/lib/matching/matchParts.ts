import type {
  ComponentInstance,
  KeyedRecord,
  PartDefinition,
  PartMatch,
  PartMatchSource,
  PartMatchStatus,
  ProjectPayload,
} from "../model/types";
import { getOwn, keyedKeys, keyedValues, mapKeyedValues, rememberBuiltEntries, setOwn } from "../model/types";
import { buildLibraryIndex, isMatchKey, lookupLibraryRecord, MATCH_KEY_RULES, type LibraryIndex, type MatchKey } from "./libraryIndex";
import type { LibraryPartRecord } from "./libraryRecord";
import { normalizeMatchKey } from "./matchKey";
import { PartNumberTable } from "./partNumberTable";
import { ReplacedParts } from "./replacedParts";
import { createUnmatchedPartMatch } from "./partThermal";

export interface MatchSettings {
  /** Keys tried in order; the first that finds a record decides. */
  priority: readonly (MatchKey | string)[];
  matchedThreshold: number;
  partialThreshold: number;
}

export const DEFAULT_MATCH_SETTINGS: Readonly<MatchSettings> = Object.freeze({
  priority: Object.freeze(["partNumber"]) as readonly MatchKey[],
  matchedThreshold: 100,
  partialThreshold: 100,
});

/** Fills what a partial settings value lacks from the defaults. */
export function resolveMatchSettings(settings?: Partial<MatchSettings> | null): MatchSettings {
  const threshold = (value: unknown, fallback: number) =>
    typeof value === "number" && Number.isFinite(value) ? value : fallback;
  return {
    priority: Array.isArray(settings?.priority) ? settings.priority : DEFAULT_MATCH_SETTINGS.priority,
    matchedThreshold: threshold(settings?.matchedThreshold, DEFAULT_MATCH_SETTINGS.matchedThreshold),
    partialThreshold: threshold(settings?.partialThreshold, DEFAULT_MATCH_SETTINGS.partialThreshold),
  };
}

export function matchStatusFromScore(score: number, settings: Pick<MatchSettings, "matchedThreshold" | "partialThreshold">): PartMatchStatus {
  if (score >= settings.matchedThreshold) return "matched";
  if (score >= settings.partialThreshold) return "partial";
  return "unmatched";
}

function sameMatch(a: PartMatch | undefined, b: PartMatch): boolean {
  return (
    a !== undefined &&
    a.status === b.status &&
    Object.is(a.confidence, b.confidence) &&
    a.source === b.source &&
    a.matchedRecordId === b.matchedRecordId &&
    // An unmatched block has no record id at all, not an undefined one.
    ("matchedRecordId" in a) === ("matchedRecordId" in b)
  );
}

/** The record has a value for the field and the part holds another. */
function differs(own: unknown, value: unknown): boolean {
  return value !== undefined && !Object.is(own, value);
}

function isUsableHeight(height: number | undefined): height is number {
  return height !== undefined && Number.isFinite(height) && height > 0;
}

/**
 * The part with the record's values and the match; the part itself when that changes nothing.
 * Each field is copied only when the record has a value (0 and "" are values); the height
 * only when it is a positive number. The fields are spelt out, not looped over, because this
 * runs once per instance on boards with tens of thousands of them.
 */
function applyRecord(
  part: PartDefinition,
  r: LibraryPartRecord,
  status: PartMatchStatus,
  confidence: number,
  source: PartMatchSource,
  writable: Writable,
): PartDefinition {
  const old = part.match;
  const sameBlock =
    old !== undefined &&
    old.status === status &&
    Object.is(old.confidence, confidence) &&
    old.source === source &&
    old.matchedRecordId === r.partNumber;
  const heightChanges = isUsableHeight(r.height) && !Object.is(part.heightMm, r.height);
  const changed =
    heightChanges ||
    differs(part.vendorCode, r.vendorCode) ||
    differs(part.description, r.description) ||
    differs(part.packageType, r.packageType) ||
    differs(part.footprint, r.footprint) ||
    differs(part.defaultPowerW, r.power) ||
    differs(part.materialName, r.material) ||
    differs(part.rjbKPerW, r.rjb) ||
    differs(part.rjcKPerW, r.rjc) ||
    differs(part.tjLimitC, r.tjLimit) ||
    differs(part.tcLimitC, r.tcLimit) ||
    differs(part.thermalModelPath, r.thermalModelPath) ||
    !sameBlock;
  if (!changed) return part;

  const out = writable(part);
  if (r.vendorCode !== undefined) out.vendorCode = r.vendorCode;
  if (r.description !== undefined) out.description = r.description;
  if (r.packageType !== undefined) out.packageType = r.packageType;
  if (r.footprint !== undefined) out.footprint = r.footprint;
  if (r.power !== undefined) out.defaultPowerW = r.power;
  if (r.material !== undefined) out.materialName = r.material;
  if (r.rjb !== undefined) out.rjbKPerW = r.rjb;
  if (r.rjc !== undefined) out.rjcKPerW = r.rjc;
  if (r.tjLimit !== undefined) out.tjLimitC = r.tjLimit;
  if (r.tcLimit !== undefined) out.tcLimitC = r.tcLimit;
  if (r.thermalModelPath !== undefined) out.thermalModelPath = r.thermalModelPath;
  if (heightChanges) out.heightMm = r.height;
  if (!sameBlock) out.match = { status, confidence, source, matchedRecordId: r.partNumber };
  return out;
}

/**
 * Whether an instance takes its part's power: when it has none (or one that is not a finite
 * number), or when the power it has is one its part gave before (`powerFromLibrary`) and the
 * part's is now another. A power typed by hand, or one a file written before the flag holds,
 * stays.
 */
export function takesPartPower(inst: ComponentInstance, power: number | undefined): power is number {
  if (power === undefined || !Number.isFinite(power)) return false;
  const own = inst.powerDissipationW;
  // A power that is not a number is none: every view shows "-" for it.
  if (typeof own !== "number" || !Number.isFinite(own)) return true;
  return inst.powerFromLibrary === true && !Object.is(own, power);
}

/** The instance with its part's power, marked as given by the part. Written through `writable`. */
function withPartPower(inst: ComponentInstance, power: number, writable: Writable): ComponentInstance {
  const next = writable(inst);
  next.powerDissipationW = power;
  next.powerFromLibrary = true;
  return next;
}

/** Compared against only; each part that becomes unmatched gets a block of its own. */
const UNMATCHED: Readonly<PartMatch> = Object.freeze(createUnmatchedPartMatch());

function markUnmatched(part: PartDefinition, writable: Writable): PartDefinition {
  if (sameMatch(part.match, UNMATCHED)) return part;
  const out = writable(part);
  out.match = createUnmatchedPartMatch();
  return out;
}

/** The key that found the record; reused across instances of one call to spare an object each. */
interface Found {
  record: LibraryPartRecord | undefined;
  key: MatchKey;
}

/** Tries the keys in order; the first that finds a record decides. Fills `found` and answers whether one did. */
function findRecord(
  index: LibraryIndex,
  part: PartDefinition,
  keys: readonly MatchKey[],
  partNumberRecord: LibraryPartRecord | undefined,
  found: Found,
): boolean {
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i];
    const record = key === "partNumber" ? partNumberRecord : lookupLibraryRecord(index, part, key);
    if (record !== undefined) {
      found.record = record;
      found.key = key;
      return true;
    }
  }
  return false;
}

/** `record[key] = value` as an own property, even for "__proto__"; `record` is one this module made. */
function putOwn<T>(record: KeyedRecord<T>, key: string, value: T): void {
  if (key === "__proto__") setOwn(record, key, value);
  else record[key] = value;
}

/**
 * A shallow copy of a part or instance. `Object.assign` onto a fresh object is the fastest copy
 * the script engines in use offer (object spread is many times slower on large boards), but it
 * assigns, so a value read from a project file with an own "__proto__" key would replace the
 * copy's prototype: such a value is copied key by key instead.
 */
function copyObject<T extends object>(source: T): T {
  if (!Object.prototype.hasOwnProperty.call(source, "__proto__")) return Object.assign({}, source);
  const out = {} as Record<string, unknown>;
  for (const key in source) {
    if (!Object.prototype.hasOwnProperty.call(source, key)) continue;
    putOwn(out, key, (source as Record<string, unknown>)[key]);
  }
  return out as T;
}

/**
 * The object a match writes a changed part or instance into: a copy (`copyObject`) for a
 * project others may hold, the object itself (`itself`) for a fresh import's project.
 */
type Writable = <T extends object>(source: T) => T;

const itself: Writable = (source) => source;

/** A copy of a keyed map's first `end` keys; built key by key, which is faster than a spread for large maps. */
function copyKeyed<T>(source: Readonly<KeyedRecord<T>>, keys: readonly string[], end: number): KeyedRecord<T> {
  const out: KeyedRecord<T> = {};
  for (let i = 0; i < end; i++) putOwn(out, keys[i], source[keys[i]]);
  return out;
}

/**
 * A copy of the parts map in its own order with the replaced parts under their keys. A key's
 * slot is that of its part's number, as the match used it; `partNumbers` is null when the
 * match used no slots.
 */
function replaceParts(
  source: Readonly<KeyedRecord<PartDefinition>>,
  replaced: ReplacedParts<PartDefinition>,
  partNumbers: PartNumberTable | null,
): KeyedRecord<PartDefinition> {
  return mapKeyedValues(source, (part, key) => {
    const slot = partNumbers !== null && part != null ? partNumbers.find(part.partNumber) : -1;
    return replaced.get(key, slot) ?? part;
  });
}

/** What matching reads from a project's maps before it looks at any record. */
interface ProjectMaps {
  parts: ProjectPayload["parts"];
  refs: string[];
  /** Each instance and its part as the project holds them. */
  instanceList: ComponentInstance[];
  partList: (PartDefinition | undefined)[];
  /** The part numbers in use, and each instance's slot among them (-1 for none). */
  partNumbers: PartNumberTable;
  slots: Int32Array;
  withPartNumbers: boolean;
}

/**
 * Maps already read, by instance map. A map in a project is never changed in place (a changed
 * project gets new maps), so while its instance and part maps are the same objects what was
 * read from them still holds; a sync of an unchanged project then skips walking 50k keys.
 */
const projectMaps = new WeakMap<object, ProjectMaps>();

function readProjectMaps(project: ProjectPayload, withPartNumbers: boolean): ProjectMaps {
  const sourceParts = project.parts;
  const instances = project.instances;
  const known = projectMaps.get(instances);
  if (known && known.parts === sourceParts && known.withPartNumbers === withPartNumbers) return known;
  // An import's or an edit's instance map comes with its designators and instances.
  const refs = keyedKeys(instances).slice();
  // Matching never changes a part's number, so these parts give the same slots as the
  // parts in mid-match.
  const instanceList = keyedValues(instances).slice();
  const partList = new Array<PartDefinition | undefined>(refs.length);
  const partNumbers = new PartNumberTable();
  const slots = new Int32Array(withPartNumbers ? refs.length : 0).fill(-1);
  let lastPart: PartDefinition | undefined;
  let lastSlot = -1;
  for (let i = 0; i < refs.length; i++) {
    const inst = instanceList[i];
    if (inst == null) continue;
    const partId = inst.partId;
    const part = typeof partId === "string" ? getOwn(sourceParts, partId) : undefined;
    partList[i] = part;
    if (part == null || !withPartNumbers) continue;
    if (part !== lastPart) {
      lastPart = part;
      lastSlot = partNumbers.add(part.partNumber);
    }
    slots[i] = lastSlot;
  }
  const maps: ProjectMaps = { parts: sourceParts, refs, instanceList, partList, partNumbers, slots, withPartNumbers };
  projectMaps.set(instances, maps);
  return maps;
}

/**
 * One pass over the instances: match each instance's part, fill its power and, with
 * `setActive`, set its active flag from the part number. A part's number never changes in a
 * match, so deciding the flag in the same pass gives what a separate pass over the finished
 * parts would.
 *
 * A record reaches an instance when the instance's part has the record's part number (as
 * `normalizeMatchKey` compares them), whatever the part's package: the one rule of which
 * instances a library part reaches. With `reachedOnly` the instances no record reaches are
 * left as they are, instead of being matched against a library without their number.
 */
function matchInstances(
  project: ProjectPayload,
  records: readonly LibraryPartRecord[],
  settings: Partial<MatchSettings> | null | undefined,
  setActive: boolean,
  writable: Writable = copyObject,
  reachedOnly = false,
): ProjectPayload {
  const resolved = resolveMatchSettings(settings);
  // Unknown keys find nothing, so they can be dropped up front.
  const priority = resolved.priority.filter(isMatchKey);
  // Part numbers are looked up in a table of the project's own numbers instead of an index of
  // the whole library: each record then costs one probe and no new string.
  const indexed = priority.filter((key) => key !== "partNumber");
  const index = buildLibraryIndex(indexed.length === 0 ? [] : records, indexed);
  const needPartNumberKey = setActive || reachedOnly || priority.includes("partNumber");
  const found: Found = { record: undefined, key: "partNumber" };

  const sourceParts = project.parts;
  const instances = project.instances;
  const { refs, instanceList, partList, partNumbers, slots } = readProjectMaps(project, needPartNumberKey);
  // The record of each slot: the last record of that number, as in `buildLibraryIndex`.
  // Held as record index + 1 (0 for none): half the memory of a list of records, and made
  // zeroed rather than filled.
  const slotRecords = new Int32Array(partNumbers.size);
  if (partNumbers.size > 0) {
    for (let i = 0; i < records.length; i++) {
      const slot = partNumbers.find(records[i].partNumber);
      if (slot >= 0) slotRecords[slot] = i + 1;
    }
  }

  // Parts replaced so far, by key; the new parts map is built once at the end, which costs
  // less than copying the map up front and then writing into it per part.
  const replaced = new ReplacedParts<PartDefinition>(partNumbers.size);
  let newInstances: KeyedRecord<ComponentInstance> | null = null;
  let nextInstanceList: ComponentInstance[] | null = null;

  for (let i = 0; i < refs.length; i++) {
    const refDes = refs[i];
    const inst = instanceList[i];
    let next = inst;
    if (inst != null && (!reachedOnly || (slots[i] >= 0 && slotRecords[slots[i]] !== 0))) {
      const partId = inst.partId;
      // A part is only ever replaced under a key it already had, so for a key the project
      // lacks, and until the key's part is replaced, the part read above is the current one.
      const sourcePart = partList[i];
      const slot = sourcePart != null && needPartNumberKey ? slots[i] : -1;
      const part = sourcePart == null || replaced.size === 0 ? sourcePart : (replaced.get(partId, slot) ?? sourcePart);
      const partNumberRecord = slot >= 0 && slotRecords[slot] !== 0 ? records[slotRecords[slot] - 1] : undefined;

      if (part != null && part.match?.source !== "manual") {
        const hit = findRecord(index, part, priority, partNumberRecord, found);
        const record = hit ? found.record! : undefined;
        let nextPart: PartDefinition;
        if (record === undefined) {
          nextPart = markUnmatched(part, writable);
        } else {
          const { score, source } = MATCH_KEY_RULES[found.key];
          nextPart = applyRecord(part, record, matchStatusFromScore(score, resolved), score, source, writable);
        }
        if (nextPart !== part) replaced.set(partId, slot, nextPart);
        // A matched part's power is the record's (or its own where the record has none).
        if (record !== undefined && takesPartPower(inst, nextPart.defaultPowerW)) {
          next = withPartPower(inst, nextPart.defaultPowerW, writable);
        }
      } else if (part != null && takesPartPower(inst, part.defaultPowerW)) {
        // A written-back part keeps its own values, and its instances take its power as the
        // instances of a matched part take theirs.
        next = withPartPower(inst, part.defaultPowerW, writable);
      }

      if (setActive && inst.activeSetByHand !== true) {
        const active = partNumberRecord !== undefined;
        if (next.active !== active) {
          if (next === inst) next = writable(inst);
          next.active = active;
        }
      }
    }
    if (next !== inst && newInstances === null) {
      newInstances = copyKeyed(instances, refs, i);
      nextInstanceList = instanceList.slice();
    }
    if (newInstances !== null) {
      putOwn(newInstances, refDes, next);
      nextInstanceList![i] = next;
    }
  }

  if (replaced.size === 0 && newInstances === null) return project;
  const parts = replaced.size === 0 ? sourceParts : replaceParts(sourceParts, replaced, needPartNumberKey ? partNumbers : null);
  const nextInstances = newInstances ?? instances;
  // The next sync of this very result (a re-sync once the library answers again) finds its
  // maps read already: same keys in the same order, same part numbers.
  const nextPartList =
    replaced.size === 0
      ? partList
      : partList.map((part, i) => (part == null ? part : (replaced.get(instanceList[i].partId, needPartNumberKey ? slots[i] : -1) ?? part)));
  if (newInstances !== null) rememberBuiltEntries(newInstances, refs, nextInstanceList!);
  projectMaps.set(nextInstances, { parts, refs, instanceList: nextInstanceList ?? instanceList, partList: nextPartList, partNumbers, slots, withPartNumbers: needPartNumberKey });
  return { ...project, parts, instances: nextInstances };
}

/**
 * Gives the parts that instances use the values of their library record and a `match` block,
 * and instances whose power was not typed by hand their part's power (`takesPartPower`).
 * Instances are taken in map order, each reading its part as earlier instances left it; parts
 * no instance uses, and parts whose match came from a write-back ("manual"), are not touched
 * (the instances of a manual part still take its power). The input is not changed; the
 * project, its maps and each part keep their identity when matching changes nothing in them.
 */
export function matchPartsToLibrary(
  project: ProjectPayload,
  records: readonly LibraryPartRecord[],
  settings?: Partial<MatchSettings> | null,
): ProjectPayload {
  return matchInstances(project, records, settings, false);
}

/** The normalised part numbers of the records, empty ones left out. */
export function libraryPartNumberSet(records: readonly LibraryPartRecord[]): Set<string> {
  const set = new Set<string>();
  for (const record of records) {
    const key = normalizeMatchKey(record.partNumber);
    if (key !== "") set.add(key);
  }
  return set;
}

/**
 * Makes each instance active exactly when its part's number is in the library (an instance
 * without a part is inactive), manual parts included; a flag the user set by hand
 * (`activeSetByHand`) stays as it is. Only instances whose flag changes are
 * replaced; the same project object comes back when none does.
 */
export function applyActiveByPartNumber(project: ProjectPayload, records: readonly LibraryPartRecord[]): ProjectPayload {
  const known = libraryPartNumberSet(records);
  const parts = project.parts;
  const instances = mapKeyedValues(project.instances, (inst) => {
    if (inst == null || inst.activeSetByHand === true) return inst;
    const part = typeof inst.partId === "string" ? getOwn(parts, inst.partId) : undefined;
    const active = part != null && known.has(normalizeMatchKey(part.partNumber));
    if (inst.active === active) return inst;
    const next = copyObject(inst);
    next.active = active;
    return next;
  });
  return instances === project.instances ? project : { ...project, instances };
}

/**
 * `matchPartsToLibrary` with the default settings followed by `applyActiveByPartNumber`, as
 * every caller runs them, in one pass and with one index.
 */
export function matchProjectToLibrary(project: ProjectPayload, records: readonly LibraryPartRecord[]): ProjectPayload {
  return matchInstances(project, records, undefined, true);
}

/**
 * What one library record does to the project at once, as every later sync does it: the
 * instances it reaches (those whose part has its part number, in any package) are matched
 * against it, take their part's power and become active, as `matchProjectToLibrary` makes
 * them; every other instance and part stays as it is. A write-back to the library runs it
 * with the record the library stored. The same project when nothing changes.
 */
export function matchProjectToLibraryRecord(project: ProjectPayload, record: LibraryPartRecord): ProjectPayload {
  return matchInstances(project, [record], undefined, true, copyObject, true);
}

/**
 * `matchProjectToLibrary` for a project that no one else holds yet (an import's, before it
 * goes into the store): each changed part and instance is written in place, once, instead of
 * into copies and new maps of tens of thousands of keys. Mutates `project` and answers it;
 * the values come out as `matchProjectToLibrary` gives them.
 */
export function matchFreshProjectToLibrary(project: ProjectPayload, records: readonly LibraryPartRecord[]): ProjectPayload {
  return matchInstances(project, records, undefined, true, itself);
}
