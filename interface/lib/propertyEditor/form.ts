// The property editor's form: what it loads from the primary instance and its part, and
// when it loads again. While the load key stays the same the form keeps what was typed.
import type { ComponentInstance, PartDefinition } from "../model/types";
import { DEFAULT_TIM_MATERIAL, DEFAULT_TIM_THICKNESS_MM, DEFAULT_VIA_MATERIAL } from "../matching/partThermal";
import { numberText } from "../core/numberText";
import { isInstanceActive, isInstanceVisible } from "../model/canvas";

export interface PropertyForm {
  power: string;
  active: boolean;
  visible: boolean;
  description: string;
  partPower: string;
  materialName: string;
  height: string;
  rjb: string;
  rjc: string;
  tjLimit: string;
  tcLimit: string;
  thermalModelPath: string;
  timEnabled: boolean;
  timThicknessMm: string;
  timMaterialName: string;
  viaEnabled: boolean;
  viaMaterialName: string;
}

export const INITIAL_PROPERTY_FORM: Readonly<PropertyForm> = Object.freeze({
  power: "",
  active: true,
  visible: true,
  description: "",
  partPower: "",
  materialName: "",
  height: "",
  rjb: "",
  rjc: "",
  tjLimit: "",
  tcLimit: "",
  thermalModelPath: "",
  timEnabled: false,
  timThicknessMm: String(DEFAULT_TIM_THICKNESS_MM),
  timMaterialName: DEFAULT_TIM_MATERIAL,
  viaEnabled: false,
  viaMaterialName: DEFAULT_VIA_MATERIAL,
});

/** The primary's reference designator, the part number and the selection's size. */
export function formLoadKey(
  primary: Pick<ComponentInstance, "refDes"> | null | undefined,
  part: Pick<PartDefinition, "partNumber"> | null | undefined,
  selectedCount: number,
): string {
  return `${primary?.refDes ?? "none"}|||${part?.partNumber ?? "none"}|||${selectedCount}`;
}

export interface SelectionPower {
  /** At least two finite powers that are not all equal. */
  mixed: boolean;
  /** The first finite power as text, empty when mixed or when there is none. */
  text: string;
}

export function selectionPower(instances: readonly Pick<ComponentInstance, "powerDissipationW">[]): SelectionPower {
  const powers: number[] = [];
  for (const instance of instances) {
    const power = instance.powerDissipationW;
    if (typeof power === "number" && Number.isFinite(power)) powers.push(power);
  }
  const mixed = powers.length >= 2 && powers.some((power) => power !== powers[0]);
  return { mixed, text: mixed || powers.length === 0 ? "" : numberText(powers[0]) };
}

function flagOr(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

/** Every field from the primary instance, its part and the selection. */
export function loadPropertyForm(
  primary: ComponentInstance | null | undefined,
  part: PartDefinition | null | undefined,
  selected: readonly ComponentInstance[],
): PropertyForm {
  const tim = part?.thermal?.tim;
  const via = part?.thermal?.via;
  return {
    power: selectionPower(selected).text,
    // The flags as the list and the views read them (an absent primary reads as both).
    active: isInstanceActive(primary ?? {}),
    visible: isInstanceVisible(primary ?? {}),
    description: part?.description ?? "",
    partPower: numberText(part?.defaultPowerW),
    materialName: part?.materialName ?? "",
    height: typeof part?.heightMm === "number" && Number.isFinite(part.heightMm) ? part.heightMm.toFixed(3) : "",
    rjb: numberText(part?.rjbKPerW),
    rjc: numberText(part?.rjcKPerW),
    tjLimit: numberText(part?.tjLimitC),
    tcLimit: numberText(part?.tcLimitC),
    thermalModelPath: part?.thermalModelPath ?? "",
    timEnabled: flagOr(tim?.enabled, false),
    timThicknessMm: typeof tim?.thicknessMm === "number" ? numberText(tim.thicknessMm) : String(DEFAULT_TIM_THICKNESS_MM),
    timMaterialName: tim?.materialName ?? DEFAULT_TIM_MATERIAL,
    viaEnabled: flagOr(via?.enabled, false),
    viaMaterialName: via?.materialName ?? DEFAULT_VIA_MATERIAL,
  };
}
