// Small projects for the model's tests.
import type { BoardOutlinePoint, ComponentInstance, PartDefinition, ProjectPayload } from "../../lib/model/types";

export function pt(x: number, y: number, extra: Partial<BoardOutlinePoint> = {}): BoardOutlinePoint {
  return { x, y, id: 0, ...extra };
}

export function testPart(partNumber: string, extra: Partial<PartDefinition> = {}): PartDefinition {
  return {
    partNumber,
    lengthMm: 1.6,
    widthMm: 0.8,
    thermal: { tim: { enabled: false, thicknessMm: 1, materialName: "TIM-3" }, via: { enabled: false, materialName: "Via-3810" } },
    ...extra,
  };
}

export function testInstance(refDes: string, partId: string, extra: Partial<ComponentInstance> = {}): ComponentInstance {
  return { refDes, partId, x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true, ...extra };
}

/** A 50 × 40 board with three resistors, already in normal form. */
export function testProject(): ProjectPayload {
  return {
    parts: { "R0603::RES": testPart("R0603") },
    instances: {
      R1: testInstance("R1", "R0603::RES", { x: 10, y: 10 }),
      R2: testInstance("R2", "R0603::RES", { x: 20, y: 10 }),
      R3: testInstance("R3", "R0603::RES", { x: 30, y: 10, side: "BOTTOM" }),
    },
    board: {
      outlineLoops: [[pt(0, 0), pt(50, 0, { angle: 0 }), pt(50, 40, { angle: 0 }), pt(0, 40, { angle: 0 })]],
      drilledHoles: [{ dia: 0.8, x: 5, y: 5, plating: "PTH", assoc: "BOARD", type: "MTG", owner: "UNOWNED" }],
      thicknessMm: 1.6,
      stats: { width: 50, height: 40 },
      sections: [],
    },
    metadata: { sourceFormat: "idf", sourceFileName: "demo.emn" },
  };
}
