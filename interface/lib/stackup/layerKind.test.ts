import { describe, expect, it } from "vitest";
import {
  isCopperMatrixType,
  isCopperStackupType,
  isKnownMatrixType,
  kindOfMatrixType,
  kindOfMatrixLayer,
  kindOfStackupType,
  materialOfMatrixLayer,
  roleNameOfStackupType,
  stackSides,
  stackupTypeOfMatrixLayer,
  stackupTypeOfMatrixType,
  unknownBoardLayerTypes,
  type LayerKind,
} from "./layerKind";

// Every TYPE the format defines, the copper words other writers use, and what each one is.
const MATRIX_TYPES: Array<[string, LayerKind, string | undefined]> = [
  ["SIGNAL", "copper", "signal"],
  ["POWER_GROUND", "copper", "power"],
  ["MIXED", "copper", "plane"],
  ["PLANE", "copper", "plane"],
  ["POWER", "copper", "power"],
  ["GROUND", "copper", "ground"],
  ["DIELECTRIC", "dielectric", "dielectric"],
  ["SOLDER_MASK", "mask", "mask"],
  ["MASK", "mask", "mask"],
  ["SOLDER_PASTE", "paste", "paste"],
  ["CONDUCTIVE_PASTE", "paste", "paste"],
  ["SILK_SCREEN", "silk", undefined],
  ["DRILL", "drill", undefined],
  ["ROUT", "rout", undefined],
  ["COMPONENT", "component", undefined],
  ["DOCUMENT", "document", undefined],
];

// Rows as the format's rigid-flex products write them: the area and stiffener layers typed MASK.
const ADD_TYPE_ROLES: Array<[string, string, LayerKind | undefined, string | undefined, string | undefined]> = [
  ["MASK", "RIGID_AREA", "area", "rigid_area", "Rigid Area"],
  ["MASK", "FLEX_AREA", "area", "flex_area", "Flex Area"],
  ["MASK", "bend_area", "area", "bend_area", "Bend Area"],
  ["MASK", "STIFFENER", "stiffener", "stiffener", "Stiffener"],
  ["DOCUMENT", "STIFFENER", "stiffener", "stiffener", "Stiffener"],
  ["MASK", "", "mask", "mask", undefined],
  ["MASK", "SOLDER_MASK", "mask", "mask", undefined],
  ["SOLDER_MASK", "", "mask", "mask", undefined],
  ["MASK", "COVERLAY", "mask", "mask", "Coverlay"],
  ["SIGNAL", "COVERLAY", "copper", "signal", undefined],
  ["SILK_SCREEN", "", "silk", undefined, undefined],
];

describe("kindOfMatrixLayer, stackupTypeOfMatrixLayer, materialOfMatrixLayer", () => {
  it.each(ADD_TYPE_ROLES)("TYPE=%s ADD_TYPE=%j is %s, stackup type %s, named %s", (type, addType, kind, stackupType, material) => {
    const row = { type, addType };
    expect(kindOfMatrixLayer(row)).toBe(kind);
    expect(stackupTypeOfMatrixLayer(row)).toBe(stackupType);
    expect(materialOfMatrixLayer(row)).toBe(material);
    if (stackupType !== undefined) expect(kindOfStackupType(stackupType)).toBe(kind);
    if (kind === "area" || kind === "stiffener") expect(roleNameOfStackupType(stackupType)).toBe(material);
  });

  it("reads a row without ADD_TYPE by its TYPE", () => {
    expect(MATRIX_TYPES.every(([type]) => kindOfMatrixLayer({ type }) === kindOfMatrixType(type) && stackupTypeOfMatrixLayer({ type, addType: null }) === stackupTypeOfMatrixType(type))).toBe(true);
  });
});

describe("stackSides", () => {
  const C = "copper";
  const D = "dielectric";
  const M = "mask";
  it.each<[string, Array<LayerKind | undefined>, string[]]>([
    ["masks and pastes above and below, an inner plane", ["paste", M, C, D, C, D, C, M, "paste"], ["TOP", "TOP", "TOP", "INNER", "INNER", "INNER", "BOTTOM", "BOTTOM", "BOTTOM"]],
    ["one copper layer", [M, C, D], ["TOP", "TOP", "BOTTOM"]],
    ["no copper", [D, D, D], ["TOP", "INNER", "BOTTOM"]],
    ["one layer", [D], ["TOP"]],
    ["nothing", [], []],
    ["a layer of no known kind between", [C, undefined, C], ["TOP", "INNER", "BOTTOM"]],
  ])("%s", (_name, kinds, sides) => {
    expect(stackSides(kinds)).toEqual(sides);
  });
});

describe("kindOfMatrixType", () => {
  it.each(MATRIX_TYPES)("%s is %s", (type, kind) => {
    expect(kindOfMatrixType(type)).toBe(kind);
    expect(kindOfMatrixType(` ${type.toLowerCase()} `)).toBe(kind);
    expect(isKnownMatrixType(type)).toBe(true);
    expect(isCopperMatrixType(type)).toBe(kind === "copper");
  });

  it("gives every kind to some TYPE or ADD_TYPE", () => {
    // Keyed by the kinds, so the list cannot leave one out.
    const everyKind: Record<LayerKind, true> = { copper: true, dielectric: true, mask: true, paste: true, silk: true, drill: true, rout: true, component: true, document: true, area: true, stiffener: true };
    expect(new Set([...MATRIX_TYPES.map(([, kind]) => kind), ...ADD_TYPE_ROLES.map(([, , kind]) => kind)])).toEqual(new Set(Object.keys(everyKind)));
  });

  it.each(["", "ASSEMBLY", "COPPER", "SIGNAL_1", "OTHER"])("does not know %j", (type) => {
    expect(kindOfMatrixType(type)).toBeUndefined();
    expect(isKnownMatrixType(type)).toBe(false);
    expect(isCopperMatrixType(type)).toBe(false);
  });

  it("knows nothing of missing values", () => {
    expect(kindOfMatrixType(undefined)).toBeUndefined();
    expect(kindOfMatrixType(null)).toBeUndefined();
  });
});

describe("stackupTypeOfMatrixType", () => {
  it.each(MATRIX_TYPES)("%s gives the stackup type %s", (type, _kind, stackupType) => {
    expect(stackupTypeOfMatrixType(type)).toBe(stackupType);
    expect(stackupTypeOfMatrixType(type.toLowerCase())).toBe(stackupType);
  });

  it("gives a stackup type whose kind is the TYPE's own", () => {
    for (const [type, kind, stackupType] of MATRIX_TYPES) {
      if (stackupType !== undefined) expect(kindOfStackupType(stackupType), type).toBe(kind);
    }
  });
});

describe("kindOfStackupType", () => {
  it.each([
    ["signal", "copper"],
    ["plane", "copper"],
    ["power", "copper"],
    ["ground", "copper"],
    ["dielectric", "dielectric"],
    ["core", "dielectric"],
    ["prepreg", "dielectric"],
    ["mask", "mask"],
    ["soldermask", "mask"],
    ["paste", "paste"],
    ["silkscreen", "silk"],
    ["drill", "drill"],
    ["mechanical", "document"],
    ["MIXED", "copper"],
    ["Solder_Paste", "paste"],
    [" Signal ", "copper"],
  ] as const)("%j is %s", (type, kind) => {
    expect(kindOfStackupType(type)).toBe(kind);
    expect(isCopperStackupType(type)).toBe(kind === "copper");
  });

  it.each(["other", "", "signals", "copper_foil"])("names no kind for %j", (type) => {
    expect(kindOfStackupType(type)).toBeUndefined();
  });
});

describe("unknownBoardLayerTypes", () => {
  it("reports board rows of a TYPE the format does not define, in matrix order", () => {
    const rows = [
      { name: "TOP", type: "SIGNAL", context: "BOARD" },
      { name: "ASSY_T", type: "ASSEMBLY", context: "BOARD" },
      { name: "NOTES", type: "NOTES", context: "MISC" },
      { name: "L5", type: "mixed", context: "board" },
      { name: "X", type: "", context: "BOARD" },
    ];
    expect(unknownBoardLayerTypes(rows).map((row) => row.name)).toEqual(["ASSY_T", "X"]);
  });
});
