import { describe, expect, it } from "vitest";
import { testInstance, testPart } from "../model/testProjects";
import type { ComponentInstance, PartDefinition, ResolvedComponent } from "../model/types";
import { buildScene } from "./scene";

const R = testPart("R", { lengthMm: 2, widthMm: 1 });
const C = testPart("C", { lengthMm: 1, widthMm: 0.5 });

function component(refDes: string, part: PartDefinition, extra: Partial<ComponentInstance> = {}): ResolvedComponent {
  return { instance: testInstance(refDes, part.partNumber, extra), part };
}

describe("buildScene", () => {
  it("gives components of one part, turn and side one shape id, and any other difference another", () => {
    const scene = buildScene(
      [
        component("R1", R, { rotation: 90 }),
        component("R2", R, { rotation: 90, x: 40, y: -3 }),
        component("R4", R, { rotation: 180 }),
        component("R5", R, { rotation: 90, side: "BOTTOM" }),
        component("C1", C, { rotation: 90 }),
        component("C2", C, { rotation: 90 }),
      ],
      "idf",
    );
    const ids = Object.fromEntries(scene.items.map((item) => [item.refDes, item.shapeId]));
    expect(ids.R2).toBe(ids.R1);
    expect(ids.C2).toBe(ids.C1);
    expect(new Set([ids.R1, ids.R4, ids.R5, ids.C1]).size).toBe(4);
    expect(scene.shapeCount).toBe(4);
    expect(Math.max(...Object.values(ids))).toBe(scene.shapeCount - 1);
  });
});
