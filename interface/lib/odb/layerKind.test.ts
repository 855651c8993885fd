import { describe, expect, it } from "vitest";
import {
  isCopperMatrixType,
  isCopperStackupType,
  isKnownMatrixType,
  kindOfMatrixType,
  kindOfStackupType,
  LAYER_KINDS,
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

describe("kindOfMatrixType", () => {
  it.each(MATRIX_TYPES)("%s is %s", (type, kind) => {
    expect(kindOfMatrixType(type)).toBe(kind);
    expect(kindOfMatrixType(` ${type.toLowerCase()} `)).toBe(kind);
    expect(isKnownMatrixType(type)).toBe(true);
    expect(isCopperMatrixType(type)).toBe(kind === "copper");
  });

  it("gives every kind to some TYPE", () => {
    expect(new Set(MATRIX_TYPES.map(([, kind]) => kind))).toEqual(new Set(LAYER_KINDS));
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
