// Hand-made products in tests/fixtures/odb of the values two writers put where the others
// do not: a PADS design saved by Valor NPI (inches, six inner layers of TYPE MIXED, step
// STEP, upper-case folders) and an older Altium product (no DIELECTRIC rows; the dielectric
// below each copper layer given on that layer's attribute list).

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { applyStackupEdits, prepareStackupEditorLayers } from "../stackup/stackup";
import { previewFromEntries } from "./preview";
import { entriesOfFolder } from "../../testSupport/odb/testEntries";

const FIXTURES = fileURLToPath(new URL("../../../tests/fixtures/odb/", import.meta.url));
const preview = (folder: string) => previewFromEntries(entriesOfFolder(FIXTURES + folder), "auto");
const IN = 25.4;
const OUNCE_MM = 0.0342857143;

describe("the PADS product saved by Valor NPI", () => {
  const result = preview("pads_valor_8layer");
  const layers = result.stackup?.layers ?? [];

  it("keeps all eight copper layers, the six MIXED ones as planes, with a dielectric between each two", () => {
    const physical = layers.filter((l) => l.type !== "paste" && l.type !== "mask").map((l) => [l.name, l.type]);
    expect(physical).toEqual([
      ["LAYER-1", "signal"],
      ...[1, 2, 3, 4, 5, 6].flatMap((n) => [[`DIELECTRIC${n}`, "dielectric"], [`LAYER-${n + 1}`, "plane"]]),
      ["DIELECTRIC7", "dielectric"],
      ["LAYER-8", "signal"],
    ]);
    expect(layers.find((l) => l.name === "LAYER-1")?.side).toBe("TOP");
    expect(layers.find((l) => l.name === "LAYER-8")?.side).toBe("BOTTOM");
    expect(layers.filter((l) => l.type === "plane").every((l) => l.thickness === OUNCE_MM)).toBe(true);
  });

  it("adds up, in inches converted, to the board thickness it states, and raises no thickness warning", () => {
    const dielectricsIn = [0.0045, 0.008, 0.0045, 0.0163, 0.0045, 0.008, 0.0045];
    const expected = 8 * OUNCE_MM + dielectricsIn.reduce((sum, t) => sum + t * IN, 0) + 2 * 0.0005 * IN;
    expect(result.stackup?.totalThickness).toBeCloseTo(expected, 9);
    expect(result.pcbStats.thickness).toBeCloseTo(0.062 * IN, 9);
    expect(result.debug.diagnostics.issues.map((issue) => issue.code)).toEqual(["DRILL_HOLES_MISSING"]);
    expect(result.debug.diagnostics.issues[0].message).toMatch(/^No mechanical drill hole kept: 5 drill pads were read \(3 vias, 2 plated pin holes\)\./);
  });

  it("reads its step STEP and its components in inches", () => {
    expect(result.debug).toMatchObject({ sourceStep: "STEP", detectedUnit: "INCH", productUnitAssumed: false, sourceApp: "Valor NPI" });
    expect(result.components.map((c) => [c.refDes, c.side, c.x, c.y])).toEqual([
      ["C1", "BOTTOM", 1.5 * IN, 1.0 * IN],
      ["U1", "TOP", 0.5 * IN, 0.5 * IN],
      ["R1", "TOP", 1.2 * IN, 0.75 * IN],
    ]);
  });

  it("shows the MIXED layers in the stackup editor as copper planes", () => {
    const edited = prepareStackupEditorLayers(result.stackup, undefined);
    expect(edited.filter((l) => /^LAYER-\d$/.test(l.name)).map((l) => [l.name, l.type, l.coverPercent])).toEqual([
      ["LAYER-1", "signal", 20],
      ...[2, 3, 4, 5, 6, 7].map((n) => [`LAYER-${n}`, "power", 90]),
      ["LAYER-8", "signal", 20],
    ]);
  });

  it("keeps its paste layers paste layers of no thickness through the stackup editor", () => {
    const { stackup } = applyStackupEdits(prepareStackupEditorLayers(result.stackup, undefined), "");
    const pastes = stackup.layers.filter((l) => l.name.startsWith("PASTEMASK-"));
    expect(pastes.map((l) => [l.name, l.type, l.thickness, l.material])).toEqual([
      ["PASTEMASK-TOP", "paste", 0, "Solder Paste"],
      ["PASTEMASK-BOTTOM", "paste", 0, "Solder Paste"],
    ]);
    expect(stackup.totalThickness).toBeCloseTo(result.stackup?.totalThickness ?? Number.NaN, 9);
  });
});

describe("the older Altium product", () => {
  const result = preview("altium_older_4layer");
  const layers = result.stackup?.layers ?? [];

  it("gets a dielectric below each copper layer that gives one, between the copper layers", () => {
    const physical = layers.filter((l) => l.type === "signal" || l.type === "dielectric").map((l) => [l.name, l.type, l.thickness]);
    expect(physical).toEqual([
      ["TOP_LAYER", "signal", 0.035],
      ["DIELECTRIC_1", "dielectric", 0.17272],
      ["INT1", "signal", 0.035],
      ["DIELECTRIC_2", "dielectric", 0.7874],
      ["INT2", "signal", 0.035],
      ["DIELECTRIC_3", "dielectric", 0.17272],
      ["BOTTOM_LAYER", "signal", 0.035],
    ]);
    expect(layers.find((l) => l.name === "DIELECTRIC_2")).toMatchObject({ side: "INNER", dielectricThickness: 0.7874, source: "matrix" });
  });

  it("stacks its copper and dielectrics up to the board thickness it states", () => {
    const board = layers.filter((l) => l.type === "signal" || l.type === "dielectric").reduce((sum, l) => sum + (l.thickness ?? 0), 0);
    expect(board).toBeCloseTo(4 * 0.035 + 0.17272 + 0.7874 + 0.17272, 9);
    expect(board).toBeCloseTo(1.2728, 4);
    expect(result.pcbStats.thickness).toBe(1.2728);
    // The masks add their 2.5 µm each; the pastes are no board layer.
    expect(result.stackup?.totalThickness).toBeCloseTo(board + 2 * 0.0025, 9);
    const codes = result.debug.diagnostics.issues.map((issue) => issue.code);
    expect(codes).not.toContain("STACKUP_THICKNESS_MISMATCH");
    expect(codes.filter((code) => code === "COPPER_WEIGHT_IMPLAUSIBLE")).toHaveLength(4);
  });
});

describe("the Altium product in inches whose files name no unit", () => {
  // misc/info says INCH; without misc/info (as some Altium products come) inches are the
  // format's default. Either way every file without a UNITS line reads in inches.
  const entries = entriesOfFolder(FIXTURES + "altium_inch_no_units");
  it.each([
    ["with misc/info stating INCH", entries, false],
    ["without misc/info", entries.filter((entry) => !/misc\/info$/.test(entry.path)), true],
  ])("reads its board, holes and parts in inches %s", (_name, productEntries, assumed) => {
    const result = previewFromEntries(productEntries, "raw");
    expect(result.debug).toMatchObject({ productUnit: "INCH", productUnitAssumed: assumed });
    expect(result.pcbStats.width).toBeCloseTo(13.3 * IN, 9);
    expect(result.pcbStats.height).toBeCloseTo(6.5 * IN, 9);
    expect(result.pcbStats.thickness).toBeCloseTo(0.0189 * IN, 9);
    expect(result.drilledHoles.map((h) => [h.x, h.y, h.dia, h.plating])).toEqual(
      [[0.2, 0.2], [12.9, 0.2], [13.1, 6.3], [0.2, 6.3]].map(([x, y]) => [expect.closeTo(x * IN, 9), expect.closeTo(y * IN, 9), expect.closeTo(0.125 * IN, 9), "NPTH"]),
    );
    expect(result.components.map((c) => [c.refDes, c.side, c.x, c.y, c.rotation])).toEqual([
      ["R2", "BOTTOM", 6.5 * IN, 3.25 * IN, 270],
      ["R1", "TOP", 1.0 * IN, 1.0 * IN, 90],
      ["U1", "TOP", expect.closeTo(13.0 * IN, 9), expect.closeTo(6.0 * IN, 9), 0],
    ]);
    const dielectric = result.stackup?.layers.find((layer) => layer.name === "DIELECTRIC_1");
    expect(dielectric?.thickness).toBeCloseTo(0.0154 * IN, 9);
  });
});
