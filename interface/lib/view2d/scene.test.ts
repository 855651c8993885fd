import { describe, expect, it } from "vitest";
import { testInstance, testPart } from "../../testSupport/model/testProjects";
import type { ComponentInstance, PartDefinition, ResolvedComponent } from "../model/types";
import { buildScene, sceneFitBox } from "./scene";
import { fitBox } from "./viewState";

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
    expect([...scene.footprints.keys()].sort()).toEqual(["C", "R"]);
    expect(scene.footprintAt(3)).toBe(scene.footprintAt(0));
  });

  it("makes each item once, on first read, and agrees with the columns and lookups", () => {
    const L = testPart("L", { geometry: [[{ x: 0, y: 0 }, { x: 6, y: 0 }, { x: 6, y: 1 }, { x: 0, y: 1 }]] });
    const scene = buildScene(
      [component("R1", R, { rotation: 30, x: 2, y: 3 }), component("L1", L, { rotation: 90, side: "BOTTOM", x: -4, y: 1, visible: false }), component("C1", C)],
      "odb",
    );
    const second = scene.item(1);
    expect(scene.items[1]).toBe(second);
    expect(scene.items).toBe(scene.items);
    scene.items.forEach((item, index) => {
      expect(item).toBe(scene.item(index));
      expect(item.index).toBe(index);
      expect(item.footprint).toBe(scene.footprintAt(index));
      expect(item.footprint).toBe(scene.footprints.get(item.partId));
      expect({ isTop: item.isTop, ux: item.ux, uy: item.uy, vx: item.vx, vy: item.vy }).toEqual(scene.turnAt(index));
      expect([scene.columns.x[index], scene.columns.y[index], scene.columns.shapeId[index], scene.columns.reach[index]]).toEqual([item.x, item.y, item.shapeId, item.reach]);
    });
    expect(second).toMatchObject({ refDes: "L1", isTop: false, x: -4, y: 1 });
    expect(second.reach).toBeCloseTo(6 * Math.SQRT2, 12);
    expect(scene.columns.flags[1]).toBe(1);
  });
});

describe("sceneFitBox", () => {
  const outline = [[{ x: -1, y: -1 }, { x: 5, y: -1 }, { x: 5, y: 2 }]];
  it.each([
    ["origins inside the outline", [component("R1", R, { x: 1, y: 1 })]],
    ["origins beyond it", [component("R1", R, { x: -8, y: 1 }), component("R2", R, { x: 3, y: 12 })]],
    ["no components", []],
  ])("matches fitBox over the items: %s", (_, components) => {
    const scene = buildScene(components, "idf");
    expect(sceneFitBox(outline, scene)).toEqual(fitBox(outline, scene.items));
    expect(sceneFitBox([], scene)).toEqual(fitBox([], scene.items));
  });
});
