import type { PartMatch, PartThermalSettings } from "../model/types";

export const DEFAULT_TIM_THICKNESS_MM = 1;
export const DEFAULT_TIM_MATERIAL = "TIM-3";
export const DEFAULT_VIA_MATERIAL = "Via-3810";

/** A new thermal block with no interface material and no thermal via; every import part gets one. */
export function createDefaultPartThermal(): PartThermalSettings {
  return {
    tim: { enabled: false, thicknessMm: DEFAULT_TIM_THICKNESS_MM, materialName: DEFAULT_TIM_MATERIAL },
    via: { enabled: false, materialName: DEFAULT_VIA_MATERIAL },
  };
}

/**
 * The match of a part the user wrote back to the library: later syncs leave such a part alone.
 */
export function createManualPartMatch(partNumber: string): PartMatch {
  return { status: "manual", confidence: 100, source: "manual", matchedRecordId: partNumber };
}

/** The match of a part that no library record was found for. */
export function createUnmatchedPartMatch(): PartMatch {
  return { status: "unmatched", confidence: 0, source: "none" };
}
