// The editor page's part updates behind the property editor's Part and Thermal tabs, and
// the patches each control sends. Copy on write: an update that changes nothing answers
// the same project.
import type { PartDefinition, PartTimSettings, PartViaSettings, ProjectPayload } from "../model/types";
import { getOwn, mapKeyedValues } from "../model/types";
import { DEFAULT_TIM_MATERIAL, DEFAULT_TIM_THICKNESS_MM, DEFAULT_VIA_MATERIAL } from "../matching/partThermal";
import { typedNumberProblem } from "../core/numberText";
import { PART_VALUE_RANGES, typedValueProblem, type PartValueField } from "../core/fieldRange";
import { parseOptionalNumber, trimToOptional } from "./fields";

/** The part fields the Part tab edits; a key without a value clears that field. */
export type PartPatch = Partial<
  Pick<
    PartDefinition,
    | "description"
    | "defaultPowerW"
    | "materialName"
    | "heightMm"
    | "rjbKPerW"
    | "rjcKPerW"
    | "tjLimitC"
    | "tcLimitC"
    | "thermalModelPath"
  >
>;

export interface PartThermalPatch {
  tim?: Partial<PartTimSettings>;
  via?: Partial<PartViaSettings>;
}

/** The value of the selectors' "None" entry; no material name can be this text. */
export const MATERIAL_NONE = "\u0000none";

/** The project with the part under `partKey` replaced, other parts kept as they are. */
export function replacePart(project: ProjectPayload, partKey: string, part: PartDefinition): ProjectPayload {
  const parts = mapKeyedValues(project.parts, (value, key) => (key === partKey ? part : value));
  return { ...project, parts };
}

/** The patch laid over the part, its part number kept; absent patch values clear fields. */
export function updatePart(project: ProjectPayload, partKey: string, patch: PartPatch): ProjectPayload {
  const part = getOwn(project.parts, partKey);
  if (!part) return project;
  const next: PartDefinition = { ...part };
  let changed = false;
  for (const [field, value] of Object.entries(patch) as [keyof PartPatch, PartPatch[keyof PartPatch]][]) {
    if (value === undefined) {
      if (field in next) {
        delete next[field];
        changed = true;
      }
    } else if (!Object.is(next[field], value)) {
      (next as unknown as Record<string, unknown>)[field] = value;
      changed = true;
    }
  }
  next.partNumber = part.partNumber;
  return changed ? replacePart(project, partKey, next) : project;
}

/** The part's interface-material block, defaults filled in. */
export function currentTim(part: PartDefinition | null | undefined): PartTimSettings {
  const tim = part?.thermal?.tim;
  return {
    enabled: typeof tim?.enabled === "boolean" ? tim.enabled : false,
    thicknessMm: typeof tim?.thicknessMm === "number" ? tim.thicknessMm : DEFAULT_TIM_THICKNESS_MM,
    materialName: typeof tim?.materialName === "string" ? tim.materialName : DEFAULT_TIM_MATERIAL,
  };
}

/** The part's thermal-via block, defaults filled in. */
export function currentVia(part: PartDefinition | null | undefined): PartViaSettings {
  const via = part?.thermal?.via;
  return {
    enabled: typeof via?.enabled === "boolean" ? via.enabled : false,
    materialName: typeof via?.materialName === "string" ? via.materialName : DEFAULT_VIA_MATERIAL,
  };
}

/** Each block the patch carries is laid over the part's block; fields it lacks stay. */
export function updatePartThermal(project: ProjectPayload, partKey: string, patch: PartThermalPatch): ProjectPayload {
  const part = getOwn(project.parts, partKey);
  if (!part) return project;
  const tim = patch.tim ? { ...currentTim(part), ...patch.tim } : part.thermal?.tim ?? currentTim(part);
  const via = patch.via ? { ...currentVia(part), ...patch.via } : part.thermal?.via ?? currentVia(part);
  const same = (a: object, b: object | undefined) =>
    b !== undefined && Object.entries(a).every(([key, value]) => Object.is((b as Record<string, unknown>)[key], value));
  if (same(tim, part.thermal?.tim) && same(via, part.thermal?.via)) return project;
  return replacePart(project, partKey, { ...part, thermal: { ...part.thermal, tim, via } });
}

export type PartTextField = "description" | "thermalModelPath";
export type PartNumberField = "defaultPowerW" | "heightMm" | "rjbKPerW" | "rjcKPerW" | "tjLimitC" | "tcLimitC";

/** The Part tab's text fields: trimmed, empty clears. */
export function partTextPatch(field: PartTextField, text: string): PartPatch {
  return { [field]: trimToOptional(text) };
}

/** The library's range of each of the Part tab's number fields, which the field holds it to. */
const PART_NUMBER_RANGES: Readonly<Record<PartNumberField, PartValueField>> = {
  defaultPowerW: "power",
  heightMm: "height",
  rjbKPerW: "rjb",
  rjcKPerW: "rjc",
  tjLimitC: "tjLimit",
  tcLimitC: "tcLimit",
};

/**
 * Why the Part tab's number field refuses a text: it does not read as a typed number, or its
 * number is outside the range the library keeps (and the project file holds the height to);
 * null when it is taken.
 */
export function partNumberProblem(field: PartNumberField, text: string): string | null {
  const range = PART_VALUE_RANGES.find((candidate) => candidate.field === PART_NUMBER_RANGES[field]);
  return range ? typedValueProblem(text, range) : typedNumberProblem(text);
}

/**
 * The Part tab's number fields, by the interface's one reading of typed numbers: an empty
 * field clears, a number within its range is stored, any other text changes nothing (the
 * field says why, `partNumberProblem`).
 */
export function partNumberPatch(field: PartNumberField, text: string): PartPatch {
  if (partNumberProblem(field, text)) return {};
  return { [field]: parseOptionalNumber(text) };
}

/** The Part tab's material selector: "None" clears. */
export function partMaterialPatch(choice: string): PartPatch {
  return { materialName: choice === MATERIAL_NONE || choice === "" ? undefined : choice };
}

export function timEnabledPatch(part: PartDefinition, enabled: boolean): PartThermalPatch {
  return { tim: { ...currentTim(part), enabled } };
}

/** Unreadable or empty thickness stores the default 1 mm. */
export function timThicknessPatch(part: PartDefinition, text: string): PartThermalPatch {
  return { tim: { ...currentTim(part), thicknessMm: parseOptionalNumber(text) ?? DEFAULT_TIM_THICKNESS_MM } };
}

/** "None" stores the default interface material. */
export function timMaterialPatch(part: PartDefinition, choice: string): PartThermalPatch {
  return { tim: { ...currentTim(part), materialName: choice === MATERIAL_NONE ? DEFAULT_TIM_MATERIAL : choice } };
}

export function viaEnabledPatch(part: PartDefinition, enabled: boolean): PartThermalPatch {
  return { via: { ...currentVia(part), enabled } };
}

/** "None" stores the default via material. */
export function viaMaterialPatch(part: PartDefinition, choice: string): PartThermalPatch {
  return { via: { ...currentVia(part), materialName: choice === MATERIAL_NONE ? DEFAULT_VIA_MATERIAL : choice } };
}
