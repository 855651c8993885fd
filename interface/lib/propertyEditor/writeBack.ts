// "Update Part Library": a project part written back to the part library. The library's
// answer goes into the part, which is then marked as matched by hand, so later library
// syncs leave its values alone; the stored record then reaches at once every instance a sync
// would reach (each part of that part number, in any package), so the project is the same
// whether a sync runs after the write-back or not.
//
// The editor shows only some of a record's values. Those it does not show (Rja) are read
// from the stored record first and sent along, so an upsert, which replaces the whole row,
// never erases them.
import type { PartRecord, PartRecordInput } from "../bridge/types";
import type { PartDefinition, ProjectPayload } from "../model/types";
import { getOwn, keyedValues } from "../model/types";
import { partRecordProblem } from "../library/partTextBounds";
import { toLibraryPartRecord } from "../matching/libraryRecord";
import { matchProjectToLibraryRecord } from "../matching/matchParts";
import { createManualPartMatch } from "../matching/partThermal";
import { replacePart, updatePart, type PartPatch } from "./partEdits";

/** The part's default power, else the first finite power among its instances, else none. */
export function powerToStore(project: ProjectPayload, partKey: string, part: PartDefinition): number | undefined {
  if (typeof part.defaultPowerW === "number") return part.defaultPowerW;
  for (const instance of keyedValues(project.instances)) {
    const power = instance.powerDissipationW;
    if (instance.partId === partKey && typeof power === "number" && Number.isFinite(power)) return power;
  }
  return undefined;
}

/** The row to upsert; absent values are left out. `rja` is the stored record's, when it has one. */
export function buildPartRecordInput(part: PartDefinition, power: number | undefined, rja: number | undefined): PartRecordInput {
  const input: PartRecordInput = { partNumber: part.partNumber };
  const values: [keyof PartRecordInput, unknown][] = [
    ["vendorCode", part.vendorCode],
    ["description", part.description],
    ["power", power],
    ["rja", rja],
    ["rjb", part.rjbKPerW],
    ["rjc", part.rjcKPerW],
    ["tjLimit", part.tjLimitC],
    ["tcLimit", part.tcLimitC],
    ["packageType", part.packageType],
    ["footprint", part.footprint],
    ["height", part.heightMm],
    ["thermalModelPath", part.thermalModelPath],
    ["materialName", part.materialName],
  ];
  for (const [key, value] of values) if (value !== undefined && value !== null) (input as unknown as Record<string, unknown>)[key] = value;
  return input;
}

/** The stored Rja of the record with exactly this part number, if any. */
export function storedRja(records: readonly PartRecord[], partNumber: string): number | undefined {
  const record = records.find((candidate) => candidate.partNumber === partNumber);
  return typeof record?.rja === "number" ? record.rja : undefined;
}

const orAbsent = <T>(value: T | null | undefined): T | undefined => (value === null ? undefined : value);

/** The part's fields as the library answered them; every key is present, empty ones clear. */
export function recordPatch(record: PartRecord): PartPatch {
  return {
    defaultPowerW: orAbsent(record.power),
    materialName: orAbsent(record.materialName),
    rjbKPerW: orAbsent(record.rjb),
    rjcKPerW: orAbsent(record.rjc),
    tjLimitC: orAbsent(record.tjLimit),
    tcLimitC: orAbsent(record.tcLimit),
    heightMm: orAbsent(record.height),
    description: orAbsent(record.description),
    thermalModelPath: orAbsent(record.thermalModelPath),
  };
}

/**
 * The library's answer laid into the project as it is now. `sent` is the part as it was
 * written: a field the user has changed since keeps the user's value. Then the stored record
 * reaches what a sync reaches (`matchProjectToLibraryRecord`): the part's instances whose
 * power was not typed by hand take the part's power, and the other parts of its part number
 * the record's values and their instances its power, as at every sync after. Without the
 * part the project stays as it is.
 */
export function applyWrittenRecord(project: ProjectPayload, partKey: string, sent: PartDefinition, record: PartRecord): ProjectPayload {
  const current = getOwn(project.parts, partKey);
  if (!current) return project;
  const patch: PartPatch = {};
  for (const [field, value] of Object.entries(recordPatch(record)) as [keyof PartPatch, PartPatch[keyof PartPatch]][]) {
    if (Object.is(current[field], sent[field])) (patch as Record<string, unknown>)[field] = value;
  }
  const updated = updatePart(project, partKey, patch);
  const part = getOwn(updated.parts, partKey) ?? current;
  return matchProjectToLibraryRecord(replacePart(updated, partKey, { ...part, match: createManualPartMatch(part.partNumber) }), toLibraryPartRecord(record));
}

export interface WriteBackDeps {
  /** The open project as the store holds it now. */
  getProject: () => ProjectPayload | null;
  setProject: (project: ProjectPayload) => void;
  batchGetParts: (partNumbers: string[]) => Promise<PartRecord[]>;
  upsertPart: (part: PartRecordInput) => Promise<PartRecord>;
}

export type WriteBackResult = { written: false } | { written: true; partNumber: string; record: PartRecord };

/**
 * Writes the part under `partKey` to the library and takes the stored values back. Rejects
 * when a library command fails, or with the library's refusal of a text over its bound or a
 * number outside its range before any is sent; the project is then unchanged.
 */
export async function writePartToLibrary(deps: WriteBackDeps, partKey: string | null | undefined): Promise<WriteBackResult> {
  const project = deps.getProject();
  if (!project || !partKey) return { written: false };
  const part = getOwn(project.parts, partKey);
  if (!part) return { written: false };
  const power = powerToStore(project, partKey, part);
  // A part the library would refuse is refused here in its words, before anything is sent.
  const refused = partRecordProblem(buildPartRecordInput(part, power, undefined));
  if (refused) throw new Error(refused);
  const rja = storedRja(await deps.batchGetParts([part.partNumber]), part.partNumber);
  const record = await deps.upsertPart(buildPartRecordInput(part, power, rja));
  const now = deps.getProject();
  if (now) {
    const next = applyWrittenRecord(now, partKey, part, record);
    if (next !== now) deps.setProject(next);
  }
  return { written: true, partNumber: part.partNumber, record };
}
