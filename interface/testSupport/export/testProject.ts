// A small board for the export tests: an outline without its closing point, a round
// cut-out, a keep-out, holes with a repeat and an unreadable one, and parts with and
// without outlines on both sides, one of them inactive.
import type { ComponentInstance, PartDefinition, ProjectPayload } from "../../lib/model/types";
import type { ExportMaterial } from "../../lib/export/common";

const NO_THERMAL = { tim: { enabled: false, thicknessMm: 0, materialName: "" }, via: { enabled: false, materialName: "" } };

export function exportPart(more: Partial<PartDefinition> = {}): PartDefinition {
  return { partNumber: "PN", thermal: NO_THERMAL, ...more };
}

export function exportInstance(refDes: string, more: Partial<ComponentInstance> = {}): ComponentInstance {
  return { refDes, partId: "R0603::RC0603", x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true, ...more };
}

export function smallExportProject(): ProjectPayload {
  return {
    parts: {
      "R0603::RC0603": exportPart({
        partNumber: "RC0603",
        packageType: "R0603",
        heightMm: 0.5,
        geometry: [
          [
            { x: -0.8, y: -0.4 },
            { x: 0.8, y: -0.4 },
            { x: 0.8, y: 0.4 },
            { x: -0.8, y: 0.4 },
          ],
        ],
        rjbKPerW: 12,
        rjcKPerW: 3.5,
        tjLimitC: 125,
      }),
      'SOT&23::Q"7': exportPart({ partNumber: 'Q"7', packageType: "SOT&23", lengthMm: 3, widthMm: 1.4 }),
    },
    instances: {
      R1: exportInstance("R1", { x: 10, y: 20, powerDissipationW: 0.25 }),
      R2: exportInstance("R2", { x: 20, y: 10, rotation: 90, side: "BOTTOM", placementStatus: "MCAD", powerDissipationW: 0.1 }),
      "Q<1>": exportInstance("Q<1>", { partId: 'SOT&23::Q"7', x: 30, y: 15, z: 0.2, rotation: 45, powerDissipationW: 1.5 }),
      R9: exportInstance("R9", { x: 5, y: 5, active: false }),
    },
    board: {
      outlineLoops: [
        [
          { id: 0, x: 0, y: 0 },
          { id: 0, x: 40, y: 0 },
          { id: 0, x: 40, y: 30 },
          { id: 0, x: 0, y: 30 },
        ],
        [
          { id: 1, x: 35, y: 25 },
          { id: 1, x: 36, y: 25, angle: 360 },
        ],
      ],
      drilledHoles: [
        { dia: 3, x: 3, y: 3, plating: "NPTH", assoc: "BOARD", type: "MTG", owner: "UNOWNED" },
        { dia: 3, x: 3, y: 3, plating: "NPTH", assoc: "board", type: "MTG", owner: "UNOWNED" },
        { dia: 0.4, x: 12, y: 20, plating: "PTH", assoc: "R1", type: "PIN", owner: "ECAD" },
        { dia: Number.NaN, x: 1, y: 1, plating: "PTH", assoc: "BOARD", type: "VIA", owner: "ECAD" },
      ],
      thicknessMm: 1.6,
      sections: [
        {
          kind: "routeKeepout",
          owner: "ECAD",
          lines: ["ALL", "0 1.000000 1.000000 0.000000", "0 5.000000 1.000000 0.000000", "0 5.000000 4.000000 0.000000", "0 1.000000 1.000000 0.000000"],
        },
        { kind: "routeOutline", owner: "UNOWNED", lines: ["ALL", "0 0 0 0"] },
      ],
    },
    metadata: { sourceFormat: "idf", sourceFileName: "small_board.emn", units: "MM" },
  };
}

export const VIA_MATERIAL: ExportMaterial = {
  name: "Via-3810 <Cu&Fill>",
  thermalConductivity: 30,
  thermalConductivityHorizontal: 20,
  thermalConductivityVertical: 40,
  density: 8900,
  specificHeat: 385,
  emissivity: 0.05,
};

export const TIM_MATERIAL: ExportMaterial = {
  name: "TIM-3",
  thermalConductivity: 3,
  thermalConductivityHorizontal: null,
  thermalConductivityVertical: null,
  density: 2500,
  specificHeat: 1000,
  emissivity: 0.9,
};

/** 7 March 2026, 09:05:01 local time. */
export const FIXED_TIME = (): Date => new Date(2026, 2, 7, 9, 5, 1);
