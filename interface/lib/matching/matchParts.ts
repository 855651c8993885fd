import type {
  ComponentInstance,
  KeyedRecord,
  PartDefinition,
  PartMatch,
  PartMatchStatus,
  ProjectPayload,
} from "../model/types";
import { getOwn, setOwn } from "../model/types";
import { buildLibraryIndex, isMatchKey, lookupLibraryRecord, MATCH_KEY_RULES, type LibraryIndex, type MatchKey } from "./libraryIndex";
import type { LibraryPartRecord } from "./libraryRecord";
import { normalizeMatchKey } from "./matchKey";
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

type CopiedField =
  | "vendorCode"
  | "description"
  | "packageType"
  | "footprint"
  | "defaultPowerW"
  | "materialName"
  | "rjbKPerW"
  | "rjcKPerW"
  | "tjLimitC"
  | "tcLimitC"
  | "thermalModelPath";

/** Part field ← record field; each is copied only when the record has a value (0 and "" are values). */
const COPIED_FIELDS: readonly (readonly [CopiedField, keyof LibraryPartRecord])[] = [
  ["vendorCode", "vendorCode"],
  ["description", "description"],
  ["packageType", "packageType"],
  ["footprint", "footprint"],
  ["defaultPowerW", "power"],
  ["materialName", "material"],
  ["rjbKPerW", "rjb"],
  ["rjcKPerW", "rjc"],
  ["tjLimitC", "tjLimit"],
  ["tcLimitC", "tcLimit"],
  ["thermalModelPath", "thermalModelPath"],
];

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

/** The part with the record's values and the match; the part itself when that changes nothing. */
function applyRecord(part: PartDefinition, record: LibraryPartRecord, match: PartMatch): PartDefinition {
  let changes: Partial<Record<keyof PartDefinition, unknown>> | null = null;
  for (const [partField, recordField] of COPIED_FIELDS) {
    const value = record[recordField];
    if (value !== undefined && !Object.is(part[partField], value)) {
      (changes ??= {})[partField] = value;
    }
  }
  const height = record.height;
  if (height !== undefined && Number.isFinite(height) && height > 0 && !Object.is(part.heightMm, height)) {
    (changes ??= {}).heightMm = height;
  }
  if (!sameMatch(part.match, match)) (changes ??= {}).match = match;
  return changes === null ? part : ({ ...part, ...changes } as PartDefinition);
}

function markUnmatched(part: PartDefinition): PartDefinition {
  const match = createUnmatchedPartMatch();
  return sameMatch(part.match, match) ? part : { ...part, match };
}

interface Found {
  record: LibraryPartRecord;
  key: MatchKey;
}

function findRecord(index: LibraryIndex, part: PartDefinition, priority: readonly string[]): Found | undefined {
  for (const key of priority) {
    if (!isMatchKey(key)) continue;
    const record = lookupLibraryRecord(index, part, key);
    if (record !== undefined) return { record, key };
  }
  return undefined;
}

/**
 * Gives the parts that instances use the values of their library record and a `match` block,
 * and instances without any power the record's power. Instances are taken in map order, each
 * reading its part as earlier instances left it; parts no instance uses, and parts whose match
 * came from a write-back ("manual"), are not touched. The input is not changed; the project,
 * its maps and each part keep their identity when matching changes nothing in them.
 */
export function matchPartsToLibrary(
  project: ProjectPayload,
  records: readonly LibraryPartRecord[],
  settings?: Partial<MatchSettings> | null,
): ProjectPayload {
  const resolved = resolveMatchSettings(settings);
  const usedKeys = resolved.priority.filter(isMatchKey);
  const index = buildLibraryIndex(records, usedKeys);

  const sourceParts = project.parts;
  const instances = project.instances;
  let parts: KeyedRecord<PartDefinition> | null = null;
  let newInstances: KeyedRecord<ComponentInstance> | null = null;

  for (const refDes of Object.keys(instances)) {
    const instance = instances[refDes];
    if (instance == null || typeof instance.partId !== "string") continue;
    const partId = instance.partId;
    const part = getOwn(parts ?? sourceParts, partId);
    if (part == null || part.match?.source === "manual") continue;

    const found = findRecord(index, part, resolved.priority);
    let next: PartDefinition;
    if (found === undefined) {
      next = markUnmatched(part);
    } else {
      const { score, source } = MATCH_KEY_RULES[found.key];
      next = applyRecord(part, found.record, {
        status: matchStatusFromScore(score, resolved),
        confidence: score,
        source,
        matchedRecordId: found.record.partNumber,
      });
    }
    if (next !== part) {
      parts ??= { ...sourceParts };
      setOwn(parts, partId, next);
    }

    const power = found?.record.power;
    if (power !== undefined && instance.powerDissipationW == null) {
      newInstances ??= { ...instances };
      setOwn(newInstances, refDes, { ...instance, powerDissipationW: power });
    }
  }

  if (parts === null && newInstances === null) return project;
  return { ...project, parts: parts ?? sourceParts, instances: newInstances ?? instances };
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
 * without a part is inactive), manual parts included. Only instances whose flag changes are
 * replaced; the same project object comes back when none does.
 */
export function applyActiveByPartNumber(project: ProjectPayload, records: readonly LibraryPartRecord[]): ProjectPayload {
  const known = libraryPartNumberSet(records);
  const instances = project.instances;
  const parts = project.parts;
  // Parts are shared by many instances: normalise each part number once.
  const activeByPart = new Map<string, boolean>();
  let changed: KeyedRecord<ComponentInstance> | null = null;

  for (const refDes of Object.keys(instances)) {
    const instance = instances[refDes];
    if (instance == null) continue;
    const partId = instance.partId;
    let active = activeByPart.get(partId);
    if (active === undefined) {
      const part = typeof partId === "string" ? getOwn(parts, partId) : undefined;
      active = part != null && known.has(normalizeMatchKey(part.partNumber));
      activeByPart.set(partId, active);
    }
    if (instance.active !== active) {
      changed ??= { ...instances };
      setOwn(changed, refDes, { ...instance, active });
    }
  }
  return changed === null ? project : { ...project, instances: changed };
}

/** Matching followed by the active flags, as every caller runs them. */
export function matchProjectToLibrary(project: ProjectPayload, records: readonly LibraryPartRecord[]): ProjectPayload {
  return applyActiveByPartNumber(matchPartsToLibrary(project, records), records);
}
