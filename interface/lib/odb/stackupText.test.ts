import { describe, expect, it } from "vitest";
import type { BoardStackup, StackupLayer } from "../model/types";
import { buildOdbStackup } from "./stackup";
import { readStackupTextLine, STACKUP_TEXT_HEADER, stackupTextReading, writeStackupText } from "./stackupText";
import { entriesOf } from "../../testSupport/odb/testEntries";

const MM = { factor: 1, namedLines: false };
const INCH = { factor: 25.4, namedLines: false };
const OWN = { factor: 1, namedLines: true };

describe("readStackupTextLine", () => {
  it.each([
    ["a thickness in mils", "L2 thickness = 2.8 mil", MM, { name: "L2", thickness: 0.07112 }],
    ["copper in micrometres", "top cu = 35 um", MM, { name: "top", copperThickness: 0.035 }],
    ["a micro sign", "top copper_thickness=18 \u00b5m", MM, { copperThickness: 0.018 }],
    ["a core in thou", "core core_thickness: 40 THOU", MM, { dielectricThickness: 1.016 }],
    ["inches written out", "L3 t=0.0126 in", MM, { thickness: 0.32004 }],
    ["millimetres in an inch text", "L3 t=0.2 mm", INCH, { thickness: 0.2 }],
    ["no unit in an inch text", "L3 t=0.0126 er=4.2", INCH, { thickness: 0.32004, er: 4.2 }],
    ["a word after the number that is no unit", "L3 t=0.2 inner", MM, { thickness: 0.2 }],
  ])("converts %s", (_what, line, reading, expected) => {
    const entry = readStackupTextLine(line, undefined, reading);
    expect(entry).toBeDefined();
    for (const [key, value] of Object.entries(expected)) {
      if (typeof value === "number") expect(entry?.[key as "thickness"], key).toBeCloseTo(value, 9);
      else expect(entry?.[key as "name"]).toBe(value);
    }
  });

  it.each([
    ["LAYER-1 thickness=0.035 copper=0.035", "LAYER-1", { thickness: 0.035, copperThickness: 0.035 }],
    ["PASTEMASK-TOP thickness=0.0127", "PASTEMASK-TOP", { thickness: 0.0127 }],
    ["DIELECTRIC1 thickness=0.2 er=4.2", "DIELECTRIC1", { thickness: 0.2, er: 4.2 }],
    ["SIGNAL_1 thickness=0.018", "SIGNAL_1", { thickness: 0.018 }],
    ['"Signal 1" thickness=0.018', "Signal 1", { thickness: 0.018 }],
    // The name is no keyword: CORE names the layer and gives no core thickness.
    ["CORE thickness=1.2", "CORE", { thickness: 1.2, dielectricThickness: undefined }],
    ["t=5 thickness=0.1", "t=5", { thickness: 0.1 }],
  ])("takes the first token of a named line as its name: %j", (line, name, values) => {
    expect(readStackupTextLine(line, undefined, OWN)).toEqual({ raw: line, name, ...values });
  });

  it("keeps the leading word of another writer's line, for a layer called so", () => {
    expect(readStackupTextLine("LAYER-1 thickness=0.035")).toMatchObject({ leadingWord: "LAYER-1", thickness: 0.035 });
    expect(readStackupTextLine("L2 thickness=0.2")).toMatchObject({ name: "L2", leadingWord: "L2" });
    expect(readStackupTextLine("thickness=0.2")?.leadingWord).toBeUndefined();
  });

  it.each([
    ['material="FR-4, high Tg" er=4.2', "FR-4, high Tg"],
    ["material=FR4 er=4.2", "FR4 er=4.2"],
    ['mat="370HR', "370HR"],
  ])("reads the material of %j", (line, material) => {
    expect(readStackupTextLine(`L1 ${line}`)?.material).toBe(material);
  });

  it("reads no entry from a unit line", () => {
    expect(readStackupTextLine("UNITS=MM", undefined, OWN)).toBeUndefined();
  });
});

describe("stackupTextReading", () => {
  it.each([
    ["another writer's text", "L1 t=0.01\n", 25.4, { factor: 25.4, namedLines: false }],
    ["a text naming its unit", "UNITS=MM\nL1 t=0.01\n", 25.4, { factor: 1, namedLines: false }],
    ["this program's text", `${STACKUP_TEXT_HEADER}\nUNITS=MM\nL1 thickness=0.2\n`, 25.4, { factor: 1, namedLines: true }],
    ["this program's text of older builds, without unit line", `\n${STACKUP_TEXT_HEADER}\nL1 thickness=0.2\n`, 25.4, { factor: 1, namedLines: true }],
  ])("reads %s", (_what, text, productFactor, reading) => {
    expect(stackupTextReading(text, productFactor)).toEqual(reading);
  });
});

const layer = (name: string, type: string, row: number) => `LAYER {\nROW=${row}\nCONTEXT=BOARD\nTYPE=${type}\nNAME=${name}\n}\n`;

describe("writeStackupText", () => {
  const layers: StackupLayer[] = [
    { id: "1", name: "PASTEMASK-TOP", order: 1, type: "paste" },
    { id: "2", name: "LAYER-1", order: 2, type: "signal", thickness: 0.03556, copperThickness: 0.03556, er: 1 },
    { id: "3", name: "DIELECTRIC1", order: 3, type: "dielectric", thickness: 0.1168, dielectricThickness: 0.1168, material: 'FR-4 "370HR"', er: 4.2, lossTangent: 0.02 },
    { id: "4", name: "Signal 2", order: 4, type: "plane", thickness: 0.018 },
    { id: "5", name: "L5", order: 5, type: "signal", thickness: 1e-7 },
  ];
  const stackup: BoardStackup = { source: "user", layers, warnings: [] };

  it("writes one named line per layer, in millimetres", () => {
    expect(writeStackupText(stackup)).toBe(
      [
        STACKUP_TEXT_HEADER,
        "UNITS=MM",
        "PASTEMASK-TOP",
        "LAYER-1 thickness=0.03556 copper=0.03556 er=1",
        "DIELECTRIC1 thickness=0.1168 dielectric_thickness=0.1168 material=\"FR-4 '370HR'\" er=4.2 loss_tangent=0.02",
        '"Signal 2" thickness=0.018',
        "L5 thickness=1e-7",
        "",
      ].join("\n"),
    );
  });

  it("reads back into the layers of an inch product, name for name", () => {
    // The matrix lists the layers in another order than the text, and a layer the text does
    // not know (SOLDERMASK-TOP) must not take a value of another.
    const matrix = layer("LAYER-1", "SIGNAL", 2) + layer("SOLDERMASK-TOP", "SOLDER_MASK", 1) + layer("DIELECTRIC1", "DIELECTRIC", 3) + layer("SIGNAL 2", "MIXED", 4) + layer("L5", "SIGNAL", 5) + layer("PASTEMASK-TOP", "SOLDER_PASTE", 0);
    const text = writeStackupText({ ...stackup, layers: [...layers, { id: "6", name: "GONE", order: 6, type: "signal", thickness: 0.254 }] });
    const read = buildOdbStackup(entriesOf({ "odb/matrix/matrix": matrix, "odb/misc/info": "UNITS=INCH\n", "odb/misc/stackup": text }));
    const values = (l: StackupLayer) => [l.name, l.thickness, l.copperThickness, l.dielectricThickness, l.material, l.er, l.lossTangent];
    expect(read?.layers.map(values)).toEqual([
      ["PASTEMASK-TOP", undefined, undefined, undefined, undefined, undefined, undefined],
      ["SOLDERMASK-TOP", undefined, undefined, undefined, undefined, undefined, undefined],
      ["LAYER-1", 0.03556, 0.03556, undefined, undefined, 1, undefined],
      ["DIELECTRIC1", 0.1168, undefined, 0.1168, "FR-4 '370HR'", 4.2, 0.02],
      ["SIGNAL 2", 0.018, undefined, undefined, undefined, undefined, undefined],
      ["L5", 1e-7, undefined, undefined, undefined, undefined, undefined],
    ]);
  });
});
