import { describe, expect, it } from "vitest";
import type { BoardStackup, StackupLayer } from "../model/types";
import { isBoardStackup } from "../model/storedStackup";
import {
  addStackupLayer,
  applyStackupEdits,
  buildDefaultStackup,
  changeStackupLayerClass,
  createStackupLayerId,
  deleteStackupLayer,
  formatCoverPercent,
  formatStackupSavedLog,
  formatStackupThickness,
  moveStackupLayer,
  parseStackupThickness,
  prepareStackupEditorLayers,
  readStackupNumber,
  resolveEditorBoardThickness,
  DEFAULT_COPPER_THICKNESS_MM,
  STACKUP_CLASS_DEFAULTS,
  stackupEditorClass,
  sumLayerThickness,
} from "./stackup";
import { kindOfStackupType, stackSides } from "./layerKind";

const layer = (fields: Partial<StackupLayer> & Pick<StackupLayer, "id">): StackupLayer => ({ name: fields.id, order: 1, type: "dielectric", ...fields });
const thicknesses = (stackup: BoardStackup) => stackup.layers.map((entry) => entry.thickness);

describe("buildDefaultStackup", () => {
  it("builds four copper layers of 0.035 mm about a core and two prepregs that fill the board's 1.6 mm", () => {
    const stackup = buildDefaultStackup(1.6);
    expect(stackup).toMatchObject({ source: "default", warnings: [] });
    expect(thicknesses(stackup)).toEqual([0.035, 0.2, 0.035, 1.06, 0.035, 0.2, 0.035]);
    expect(stackup.totalThickness).toBe(1.6);
    expect(sumLayerThickness(stackup.layers)).toBe(1.6);
    expect(isBoardStackup(stackup)).toBe(true);
  });

  it("gives each layer its class's material and cover, the sides of its stack and its place", () => {
    const { layers } = buildDefaultStackup(1.6);
    expect(layers.map((entry) => stackupEditorClass(entry.type))).toEqual(["signal", "dielectric", "power", "dielectric", "power", "dielectric", "signal"]);
    for (const entry of layers) {
      const defaults = STACKUP_CLASS_DEFAULTS[stackupEditorClass(entry.type)];
      expect([entry.material, entry.coverPercent]).toEqual([defaults.material, defaults.coverPercent]);
      if (kindOfStackupType(entry.type) === "copper") expect(entry.thickness).toBe(DEFAULT_COPPER_THICKNESS_MM);
    }
    expect(layers.map((entry) => entry.side)).toEqual(stackSides(layers.map((entry) => kindOfStackupType(entry.type))));
    expect(layers.map((entry) => entry.order)).toEqual([1, 2, 3, 4, 5, 6, 7]);
    expect(new Set(layers.map((entry) => entry.id)).size).toBe(7);
    expect(layers.every((entry) => entry.source === "default")).toBe(true);
  });

  it.each([
    [0.59, 0.2, 0.05, 0.59],
    [0.4, 0.065, 0.13, 0.4],
    [0.34, 0.05, 0.1, 0.34],
    [0.2, 0.05, 0.1, 0.34],
    [1.5748, 0.2, 1.0348, 1.5748],
    [3.2, 0.2, 2.66, 3.2],
  ])("for %d mm gives prepregs %d, core %d and total %d", (thickness, prepreg, core, total) => {
    const stackup = buildDefaultStackup(thickness);
    expect(stackup.layers[1].thickness).toBeCloseTo(prepreg, 12);
    expect(stackup.layers[5].thickness).toBeCloseTo(prepreg, 12);
    expect(stackup.layers[3].thickness).toBeCloseTo(core, 12);
    expect(stackup.totalThickness).toBeCloseTo(total, 12);
  });

  it.each([[0], [-1], [Number.NaN], [Number.POSITIVE_INFINITY], [null], [undefined]])("reads %d as 1.6 mm", (thickness) => {
    expect(buildDefaultStackup(thickness)).toEqual(buildDefaultStackup(1.6));
  });
});

describe("stackupEditorClass", () => {
  it.each([
    ["signal", "signal"],
    ["power", "power"],
    ["plane", "power"],
    ["ground", "power"],
    ["dielectric", "dielectric"],
    ["soldermask", "soldermask"],
    ["mask", "soldermask"],
    ["paste", "paste"],
    ["SOLDER_PASTE", "paste"],
    ["MIXED", "power"],
    ["Signal", "signal"],
    ["silkscreen", "dielectric"],
    ["drill", "dielectric"],
    ["other", "dielectric"],
    [undefined, "dielectric"],
  ])("puts %s in class %s", (type, editorClass) => {
    expect(stackupEditorClass(type)).toBe(editorClass);
  });
});

describe("prepareStackupEditorLayers", () => {
  it("types layers by class and fills missing values with the class defaults, keeping other fields", () => {
    const stackup: BoardStackup = {
      source: "matrix",
      layers: [
        layer({ id: "g", order: 7, type: "ground", raw: "LAYER gnd", er: 4.2 }),
        layer({ id: "s", order: 3, type: "silkscreen", thickness: Number.NaN }),
        layer({ id: "m", order: 1, type: "mask", material: "", coverPercent: 5, thickness: 0.01 }),
      ],
      warnings: ["kept"],
    };
    expect(prepareStackupEditorLayers(stackup, 1.6)).toEqual([
      { id: "g", name: "g", order: 1, type: "power", raw: "LAYER gnd", er: 4.2, source: "user", thickness: 0.035, material: "Copper", coverPercent: 90 },
      { id: "s", name: "s", order: 2, type: "dielectric", source: "user", thickness: 0.2, material: "FR4", coverPercent: 0 },
      { id: "m", name: "m", order: 3, type: "soldermask", source: "user", thickness: 0.01, material: "", coverPercent: 5 },
    ]);
  });

  it("starts from the default stackup for the hint when there is none", () => {
    const layers = prepareStackupEditorLayers(null, 0.4);
    expect(layers).toHaveLength(7);
    expect(layers.every((entry) => entry.source === "user")).toBe(true);
    expect(sumLayerThickness(layers)).toBeCloseTo(0.4, 12);
  });
});

describe("resolveEditorBoardThickness", () => {
  const layers = buildDefaultStackup(1.2).layers;
  it.each([
    [2, 3, 2],
    [0, 3, 3],
    [Number.NaN, undefined, 1.2],
    [undefined, -1, 1.2],
  ])("with hint %d and ODB++ thickness %d gives %d", (hint, odb, expected) => {
    expect(resolveEditorBoardThickness(hint, odb, layers)).toBeCloseTo(expected, 12);
  });
});

describe("sumLayerThickness", () => {
  it("adds only finite thicknesses", () => {
    expect(sumLayerThickness([{ thickness: 0.1 }, { thickness: 0.2 }, {}, { thickness: Number.NaN }])).toBe(0.3);
  });
});

describe("createStackupLayerId", () => {
  it("gives a new id each time", () => {
    const ids = new Set([createStackupLayerId(), createStackupLayerId(), createStackupLayerId()]);
    expect(ids.size).toBe(3);
  });
});

describe("addStackupLayer", () => {
  it("appends a 0.2 mm FR4 dielectric named by the new count", () => {
    const layers = addStackupLayer(buildDefaultStackup(1.6).layers, () => "new-id");
    expect(layers).toHaveLength(8);
    expect(layers[7]).toEqual({
      id: "new-id",
      name: "Layer_8",
      order: 8,
      type: "dielectric",
      side: "INNER",
      source: "user",
      material: "FR4",
      thickness: 0.2,
      coverPercent: 0,
    });
  });
});

describe("changeStackupLayerClass", () => {
  it("keeps a set material, thickness and cover", () => {
    const changed = changeStackupLayerClass(layer({ id: "a", material: "Rogers", thickness: 0.1, coverPercent: 3 }), "power");
    expect(changed).toMatchObject({ type: "power", material: "Rogers", thickness: 0.1, coverPercent: 3 });
  });

  it.each([
    ["soldermask", "Solder Mask", 0.02],
    // A paste layer is the stencil's print on the pads, no layer of the board's thickness.
    ["paste", "Solder Paste", 0],
  ] as const)("fills empty ones with the defaults of class %s", (editorClass, material, thickness) => {
    const changed = changeStackupLayerClass(layer({ id: "a", material: "  ", thickness: Number.NaN }), editorClass);
    expect(changed).toMatchObject({ type: editorClass, material, thickness, coverPercent: 0 });
  });
});

describe("moveStackupLayer", () => {
  const layers = ["a", "b", "c"].map((id, index) => layer({ id, order: index + 1 }));
  it.each([
    [0, 1, ["b", "a", "c"]],
    [2, -1, ["a", "c", "b"]],
    [0, -1, ["a", "b", "c"]],
    [2, 1, ["a", "b", "c"]],
  ] as const)("moves layer %d by %d", (index, direction, expected) => {
    const moved = moveStackupLayer(layers, index, direction);
    expect(moved.map((entry) => entry.id)).toEqual(expected);
    expect(moved.map((entry) => entry.order)).toEqual([1, 2, 3]);
  });
});

describe("deleteStackupLayer", () => {
  it("removes a layer and renumbers the rest", () => {
    const layers = ["a", "b", "c"].map((id, index) => layer({ id, order: index + 1 }));
    expect(deleteStackupLayer(layers, 0).map((entry) => [entry.id, entry.order])).toEqual([
      ["b", 1],
      ["c", 2],
    ]);
  });

  it("keeps the last layer", () => {
    expect(deleteStackupLayer([layer({ id: "a" })], 0).map((entry) => entry.id)).toEqual(["a"]);
  });
});

describe("readStackupNumber", () => {
  it.each<[string | number | undefined, number]>([
    ["2", 2],
    [" 1.5 ", 1.5],
    ["0x10", 16],
    ["", 0],
    [undefined, 0],
    [7, 7],
    // Refused as everywhere else, not read as their leading digits: the editor keeps its value.
    [" 1.5mm", Number.NaN],
    ["1,6", Number.NaN],
    ["abc", Number.NaN],
    [Number.NaN, Number.NaN],
  ])("reads %j as %d", (text, expected) => {
    expect(readStackupNumber(text)).toBe(expected);
  });
});

describe("formatStackupThickness", () => {
  it.each([
    [0.035, "mm", "0.035"],
    [0.035, "mil", "1.377953"],
    [1.5748, "mm", "1.5748"],
    [1.5748, "mil", "62"],
    [Number.NaN, "mm", "0"],
  ] as const)("shows %d mm in %s as %s", (mm, unit, shown) => {
    expect(formatStackupThickness(mm, unit)).toBe(shown);
  });
});

describe("parseStackupThickness", () => {
  it.each([
    ["2", "mil", 0.0508],
    ["2", "mm", 2],
    ["", "mil", 0],
  ] as const)("reads %s typed in %s as %d mm", (text, unit, mm) => {
    expect(parseStackupThickness(text, unit)).toBeCloseTo(mm, 12);
  });

  it("refuses a text that is no number", () => {
    expect(parseStackupThickness("x", "mil")).toBeNaN();
  });
});

describe("formatCoverPercent", () => {
  it.each([
    [20, "20.0"],
    [12.34, "12.3"],
    [undefined, "0.0"],
  ])("shows %d as %s", (cover, shown) => {
    expect(formatCoverPercent(cover)).toBe(shown);
  });
});

describe("applyStackupEdits", () => {
  const edited = [
    layer({ id: "a", type: "signal", material: "  ", thickness: 0.035, coverPercent: 150 }),
    layer({ id: "b", type: "dielectric", material: " Rogers ", thickness: -0.5, coverPercent: Number.NaN }),
    layer({ id: "c", type: "power", material: "Copper", thickness: Number.POSITIVE_INFINITY, coverPercent: -3 }),
  ];

  it("numbers the layers, fills empty materials, clamps cover and keeps thicknesses at least 0", () => {
    const { stackup } = applyStackupEdits(edited, "");
    expect(stackup.layers.map((entry) => [entry.order, entry.source, entry.material, entry.coverPercent, entry.thickness])).toEqual([
      [1, "user", "Copper", 100, 0.035],
      [2, "user", "Rogers", 0, 0],
      [3, "user", "Copper", 0, 0],
    ]);
    expect(stackup).toMatchObject({ source: "user", totalThickness: 0.035, warnings: [] });
    expect(isBoardStackup(stackup)).toBe(true);
  });

  it.each<[string | number | undefined, number]>([
    ["", 0.035],
    ["abc", 0.035],
    ["0", 0.035],
    ["1.6", 1.6],
    [2, 2],
  ])("takes the board thickness field %j as %d mm", (field, expected) => {
    expect(applyStackupEdits(edited, field).boardThicknessMm).toBeCloseTo(expected, 12);
  });

  it("stores the same millimetres whatever unit the values were typed in", () => {
    const typedInMil = layer({ id: "a", thickness: parseStackupThickness("2", "mil") });
    expect(applyStackupEdits([typedInMil], "").stackup.layers[0].thickness).toBeCloseTo(0.0508, 12);
  });
});

describe("formatStackupSavedLog", () => {
  it.each([
    [7, 1.6, 1.6, "[Stackup] Manual stackup saved (7 layers, PCB=1.6 mm, Calc=1.6 mm)."],
    [1, 2, undefined, "[Stackup] Manual stackup saved (1 layers, PCB=2 mm, Calc=- mm)."],
    [3, 1.5748, 1.5748, "[Stackup] Manual stackup saved (3 layers, PCB=1.5748 mm, Calc=1.5748 mm)."],
  ])("writes %d layers, %d and %j", (count, board, total, expected) => {
    expect(formatStackupSavedLog(count, board, total)).toBe(expected);
  });
});
