import { describe, expect, it } from "vitest";
import { footprintCanvasRotationRad } from "../model/placement";
import { testInstance, testPart } from "../../testSupport/model/testProjects";
import type { ComponentInstance, GeoPoint, PartDefinition, ResolvedComponent } from "../model/types";
import { isBoxDrag, itemScreenBox, pickAt, pickAtScreen, selectByBox } from "./picking";
import { applyMatrix, buildScene, isItemVisible, itemMatrix, type SideFilter } from "./scene";
import type { ViewState } from "./viewState";

const SIZE = { width: 400, height: 300 };
const p = (x: number, y: number): GeoPoint => ({ x, y });
/** An L-shaped body whose arm reaches far along local +x: only the right transform finds the arm. */
const L_PART = testPart("L", { geometry: [[p(0, 0), p(6, 0), p(6, 1), p(1, 1), p(1, 3), p(0, 3)]] });

function component(refDes: string, part: PartDefinition, extra: Partial<ComponentInstance> = {}): ResolvedComponent {
  return { instance: testInstance(refDes, part.partNumber, extra), part };
}

/** The canvas steps a footprint is drawn with: move, mirror x on the bottom, rotate, flip y, scale. */
function canvasStepsToScreen(view: ViewState, instance: ComponentInstance, format: string, lx: number, ly: number) {
  const sx = SIZE.width / 2 + (instance.x - view.cx) * view.zoom;
  const sy = SIZE.height / 2 - (instance.y - view.cy) * view.zoom;
  const angle = footprintCanvasRotationRad(instance.rotation, format);
  const x0 = lx * view.zoom;
  const y0 = -ly * view.zoom;
  const rx = x0 * Math.cos(angle) - y0 * Math.sin(angle);
  const ry = x0 * Math.sin(angle) + y0 * Math.cos(angle);
  const mirror = instance.side === "BOTTOM" ? -1 : 1;
  return { x: sx + mirror * rx, y: sy + ry };
}

describe("itemMatrix", () => {
  it.each([
    ["idf", "TOP", 30],
    ["idf", "BOTTOM", 135],
    ["odb", "TOP", 30],
    ["odb", "BOTTOM", 225],
  ])("matches the canvas steps of a footprint (%s, %s, %d°)", (format, side, rotation) => {
    const view = { cx: 3, cy: -2, zoom: 7 };
    const [item] = buildScene([component("U1", L_PART, { x: 10, y: 5, rotation, side })], format).items;
    const matrix = itemMatrix(item, view, SIZE);
    for (const [lx, ly] of [[6, 0.5], [0.5, 3], [-1, -2]]) {
      const drawn = applyMatrix(matrix, lx, ly);
      const expected = canvasStepsToScreen(view, item.instance, format, lx, ly);
      expect(drawn.x).toBeCloseTo(expected.x, 9);
      expect(drawn.y).toBeCloseTo(expected.y, 9);
    }
  });
});

describe("pickAtScreen", () => {
  it.each([["idf"], ["odb"]])("picks a rotated bottom-side part at the screen point where its arm was drawn (%s rule)", (format) => {
    const view = { cx: 20, cy: 20, zoom: 10 };
    const scene = buildScene([component("U1", L_PART, { x: 20, y: 20, rotation: 90, side: "BOTTOM" })], format);
    const arm = applyMatrix(itemMatrix(scene.items[0], view, SIZE), 5.5, 0.5);
    expect(pickAtScreen(scene, "all", view, SIZE, arm.x, arm.y)?.refDes).toBe("U1");
    // Where the arm would lie unmirrored there is nothing.
    const wrong = applyMatrix(itemMatrix(buildScene(scene.items.map(({ instance, part }) => ({ instance: { ...instance, side: "TOP" }, part })), format).items[0], view, SIZE), 5.5, 0.5);
    expect(pickAtScreen(scene, "all", view, SIZE, wrong.x, wrong.y)).toBeNull();
  });

  it("IDF and ODB++ rules put a rotated bottom-side arm on opposite sides", () => {
    const view = { cx: 0, cy: 0, zoom: 10 };
    const parts = [component("U1", L_PART, { rotation: 90, side: "BOTTOM" })];
    const idf = applyMatrix(itemMatrix(buildScene(parts, "idf").items[0], view, SIZE), 5.5, 0.5);
    const odb = applyMatrix(itemMatrix(buildScene(parts, "odb").items[0], view, SIZE), 5.5, 0.5);
    // Board offset (0, 5.5)-ish for IDF, (0, -5.5)-ish for ODB++: above and below the origin.
    expect(idf.y).toBeLessThan(SIZE.height / 2);
    expect(odb.y).toBeGreaterThan(SIZE.height / 2);
  });
});

describe("pickAt", () => {
  const square = testPart("S", { lengthMm: 2, widthMm: 2 });
  const scene = buildScene(
    [
      component("A", square, { x: 0, y: 0 }),
      component("B", square, { x: 1, y: 0 }),
      component("C", square, { x: 1, y: 0, side: "BOTTOM" }),
      component("D", square, { x: 1, y: 0, visible: false }),
    ],
    "idf",
  );
  it.each([
    ["all", 0.5, 0, "C"],
    ["top", 0.5, 0, "B"],
    ["bottom", -0.5, 0, null],
    ["top", -0.5, 0, "A"],
    ["all", 5, 5, null],
  ])("with side filter %s at (%d, %d) picks the topmost visible: %s", (side, x, y, expected) => {
    expect(pickAt(scene, side as SideFilter, x, y)?.refDes ?? null).toBe(expected);
  });

  it.each([
    ["idf", "TOP", 0, 15.5, 5.5, "U1"],
    ["idf", "TOP", 90, 9.5, 10.5, "U1"],
    ["idf", "TOP", 90, 10.5, 10.5, null],
    ["idf", "BOTTOM", 0, 4.5, 5.5, "U1"],
    ["idf", "TOP", 0, 4.5, 5.5, null],
    ["odb", "TOP", 90, 10.5, -0.5, "U1"],
  ])("finds a body far from its origin (%s, %s, %d°) at (%d, %d): %s", (format, side, rotation, x, y, expected) => {
    const far = buildScene([component("U1", L_PART, { x: 10, y: 5, rotation, side })], format);
    expect(pickAt(far, "all", x, y)?.refDes ?? null).toBe(expected);
  });
});

describe("isItemVisible", () => {
  it.each([
    ["TOP", true, "all", true],
    ["TOP", true, "top", true],
    ["TOP", true, "bottom", false],
    ["BOT", true, "bottom", true],
    ["BOTTOM", true, "top", false],
    ["TOP", false, "all", false],
  ])("side %s, visible %s, filter %s: %s", (side, visible, filter, expected) => {
    const [item] = buildScene([component("R1", testPart("R"), { side, visible })], "idf").items;
    expect(isItemVisible(item, filter as SideFilter)).toBe(expected);
  });
});

describe("isBoxDrag", () => {
  it.each([
    [4, 4, false],
    [-4, 4, false],
    [5, 0, true],
    [0, -5, true],
  ])("a drag of (%d, %d) pixels is a box: %s", (dx, dy, expected) => {
    expect(isBoxDrag({ startX: 100, startY: 100, endX: 100 + dx, endY: 100 + dy })).toBe(expected);
  });
});

describe("itemScreenBox", () => {
  it("boxes the four turned corners of the footprint box", () => {
    const [item] = buildScene([component("R1", testPart("R", { lengthMm: 4, widthMm: 2 }), { rotation: 90 })], "idf").items;
    const box = itemScreenBox(item, { cx: 0, cy: 0, zoom: 10 }, SIZE);
    expect(box.minX).toBeCloseTo(190, 9);
    expect(box.maxX).toBeCloseTo(210, 9);
    expect(box.minY).toBeCloseTo(130, 9);
    expect(box.maxY).toBeCloseTo(170, 9);
  });
});

describe("selectByBox", () => {
  // Footprint 2 × 2 at (0, 0) → screen box 190..210 × 140..160 at zoom 10.
  const square = testPart("S", { lengthMm: 2, widthMm: 2 });
  const view = { cx: 0, cy: 0, zoom: 10 };
  const scene = buildScene(
    [
      component("A", square, { x: 0, y: 0 }),
      component("B", square, { x: 5, y: 0 }),
      component("C", square, { x: 0, y: 0, side: "BOTTOM" }),
      component("H", square, { x: 0, y: 0, visible: false }),
    ],
    "idf",
  );
  const refs = (side: SideFilter, startX: number, startY: number, endX: number, endY: number) =>
    selectByBox(scene, side, view, SIZE, { startX, startY, endX, endY }).map((item) => item.refDes);

  it.each([
    ["left to right takes the wholly enclosed", "all", 185, 135, 215, 165, ["A", "C"]],
    ["left to right misses the merely grazed corner", "all", 209, 159, 300, 300, []],
    ["right to left takes the grazed corner", "all", 300, 300, 209, 159, ["A", "B", "C"]],
    ["right to left touching an edge counts", "all", 300, 165, 210, 160, ["A", "B", "C"]],
    ["right to left stops short", "all", 300, 300, 261, 161, []],
    ["the side filter keeps bottom parts out", "top", 185, 135, 215, 165, ["A"]],
    ["left to right bounding both", "all", 185, 135, 265, 165, ["A", "B", "C"]],
  ])("%s", (_, side, startX, startY, endX, endY, expected) => {
    expect(refs(side as SideFilter, startX, startY, endX, endY)).toEqual(expected);
  });
});
