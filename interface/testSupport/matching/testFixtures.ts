// Small projects and library records for the matching tests.

import type { ComponentInstance, PartDefinition, ProjectPayload } from "../../lib/model/types";
import { createEmptyProject, setOwn } from "../../lib/model/types";
import type { PartRecord } from "../../lib/bridge/types";
import type { LibraryPartRecord } from "../../lib/matching/libraryRecord";
import { createDefaultPartThermal } from "../../lib/matching/partThermal";

export function part(partNumber: string, extra: Partial<PartDefinition> = {}): PartDefinition {
  return { partNumber, materialName: "Typical Plastic Package", thermal: createDefaultPartThermal(), ...extra };
}

export function instance(refDes: string, partId: string, extra: Partial<ComponentInstance> = {}): ComponentInstance {
  return { refDes, partId, x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true, ...extra };
}

/** A project from [key, part] pairs and instances; keys are set as own properties, "__proto__" included. */
export function project(parts: [string, PartDefinition][], instances: ComponentInstance[]): ProjectPayload {
  const p = createEmptyProject();
  for (const [key, value] of parts) setOwn(p.parts, key, value);
  for (const inst of instances) setOwn(p.instances, inst.refDes, inst);
  p.metadata = { sourceFormat: "idf", sourceFileName: "board.emn" };
  return p;
}

export function record(partNumber: string, extra: Partial<LibraryPartRecord> = {}): LibraryPartRecord {
  return { partNumber, ...extra };
}

/** Freezes the value and everything in it, so a test fails when matching writes to its input. */
export function deepFreeze<T>(value: T): T {
  if (value !== null && typeof value === "object" && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const key of Reflect.ownKeys(value as object)) deepFreeze((value as Record<PropertyKey, unknown>)[key]);
  }
  return value;
}

/** A part-library row as the library commands answer it: every value empty unless given. */
export function partRecordRow(extra: Partial<PartRecord> = {}): PartRecord {
  return {
    id: 1,
    partNumber: "",
    vendorCode: null,
    description: null,
    power: null,
    rja: null,
    rjb: null,
    rjc: null,
    tjLimit: null,
    tcLimit: null,
    packageType: null,
    footprint: null,
    height: null,
    thermalModelPath: null,
    materialName: null,
    createdAt: "",
    updatedAt: "",
    ...extra,
  };
}
