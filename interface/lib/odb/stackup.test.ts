import { describe, expect, it } from "vitest";
import { buildOdbStackup, copperWeightThicknessMm, readStackupTextLine, type StackupIssue } from "./stackup";
import { entriesOf } from "../../testSupport/odb/testEntries";

const layer = (row: number | null, name: string | null, type: string, extra = "") =>
  `LAYER {\n${row === null ? "" : `ROW=${row}\n`}CONTEXT=BOARD\nTYPE=${type}\n${name === null ? "" : `NAME=${name}\n`}${extra}}\n`;

describe("buildOdbStackup", () => {
  it("keeps the physical board layers, sorted, each with its side by its place among the copper layers", () => {
    const matrix = layer(3, "BOTTOM", "SIGNAL") + layer(1, "TOP", "SIGNAL") + layer(2, "CORE", "DIELECTRIC", "DIELECTRIC_TYPE=FR4\n") + layer(4, "SST", "SILK_SCREEN");
    const stackup = buildOdbStackup(entriesOf({ "job/matrix/matrix": matrix }));
    expect(stackup?.layers.map((l) => [l.order, l.name, l.type, l.side, l.material ?? null])).toEqual([
      [1, "TOP", "signal", "TOP", null],
      [2, "CORE", "dielectric", "INNER", "FR4"],
      [3, "BOTTOM", "signal", "BOTTOM", null],
    ]);
    expect(stackup?.layers[0]).toMatchObject({ id: "1", raw: "ROW=1;TYPE=SIGNAL;NAME=TOP;CONTEXT=BOARD", source: "matrix" });
    expect(stackup?.source).toBe("matrix");
    expect(stackup?.warnings).toEqual(["No usable thickness was found; board thickness will fall back to viewer defaults."]);
  });

  it("names a block without NAME after its order, and gives the first copper layer TOP, the last BOTTOM and those between INNER, whatever their names say", () => {
    const matrix = layer(1, "L1", "SIGNAL") + layer(2, "L2", "SIGNAL") + layer(3, null, "SIGNAL") + layer(4, "sig_top", "SIGNAL");
    const sides = buildOdbStackup(entriesOf({ "job/matrix/matrix": matrix }))?.layers.map((l) => [l.name, l.side]);
    expect(sides).toEqual([["L1", "TOP"], ["L2", "INNER"], ["L3", "INNER"], ["sig_top", "BOTTOM"]]);
  });

  it("fills layers from attribute lists in their units, leaving out values not above 0", () => {
    const matrix = layer(1, "top", "SIGNAL") + layer(2, "core", "DIELECTRIC") + layer(3, "bot", "SIGNAL");
    const stackup = buildOdbStackup(
      entriesOf({
        "job/matrix/matrix": matrix,
        "job/steps/pcb/layers/top/attrlist": "UNITS=INCH\n.layer_thickness = 0.0014\n.copper_weight = 0\n",
        "job/steps/pcb/layers/core/attrlist": "UNITS=MM\n.layer_dielectric = 1.5\n.dielectric_constant = 4.2\n.loss_tangent = -1\n",
        "job/steps/pcb/layers/bot/attrlist": "UNITS=MM\n.copper_weight = 1\n",
      }),
    );
    const [top, core, bottom] = stackup?.layers ?? [];
    expect(top.thickness).toBeCloseTo(0.03556, 9);
    expect(top.copperThickness).toBeUndefined();
    expect(core).toMatchObject({ thickness: 1.5, dielectricThickness: 1.5, er: 4.2 });
    expect(core.lossTangent).toBeUndefined();
    expect(bottom).toMatchObject({ thickness: 0.0342857143, copperThickness: 0.0342857143 });
    expect(stackup?.totalThickness).toBeCloseTo(0.03556 + 1.5 + 0.0342857143, 9);
    expect(stackup?.warnings).toEqual([]);
  });

  it("reads the blocks before a LAYER { that is never closed", () => {
    const matrix = layer(1, "TOP", "SIGNAL") + layer(2, "BOTTOM", "SIGNAL") + "LAYER {\nROW=3\nNAME=LOST\n".repeat(3);
    expect(buildOdbStackup(entriesOf({ "job/matrix/matrix": matrix }))?.layers.map((l) => l.name)).toEqual(["TOP", "BOTTOM"]);
  });

  it("takes a layer's first attribute list in the archive, of any step and in any letter case", () => {
    const stackup = buildOdbStackup(
      entriesOf({
        "job/matrix/matrix": layer(1, "top", "SIGNAL") + layer(2, "bot", "SIGNAL"),
        "job/steps/panel/layers/top/attrlist": "UNITS=MM\n.layer_thickness = 0.02\n",
        "job/steps/pcb/layers/TOP/attrlist": "UNITS=MM\n.layer_thickness = 0.05\n",
        "job/Steps/PCB/Layers/Bot/ATTRLIST": "UNITS=MM\n.layer_thickness = 0.07\n",
        "job/misc/layers/bot/attrlist": "UNITS=MM\n.layer_thickness = 0.09\n",
      }),
    );
    expect(stackup?.layers.map((l) => [l.name, l.thickness])).toEqual([["top", 0.02], ["bot", 0.07]]);
  });

  it("merges stackup text into named layers, then into the first layer without a value", () => {
    const matrix = layer(1, "L1", "SIGNAL") + layer(2, "L2", "DIELECTRIC") + layer(3, "L3", "SIGNAL");
    const text = "# comment\nL2 thickness=0.2 er=4.2\nsomething without keywords\nL3 material=FR4 er=4.2\nunnamed thk=0.035\n";
    const stackup = buildOdbStackup(entriesOf({ "job/matrix/matrix": matrix, "job/misc/stackup": text, "job/misc/info": "UNITS=MM\n" }));
    expect(stackup?.source).toBe("merged");
    expect(stackup?.layers.map((l) => [l.name, l.source, l.thickness ?? null, l.er ?? null, l.material ?? null])).toEqual([
      ["L1", "merged", 0.035, null, null],
      ["L2", "merged", 0.2, 4.2, null],
      ["L3", "merged", null, 4.2, "FR4 er=4.2"],
    ]);
  });

  it("reads another writer's stackup text in the product's unit, by unit word where one is written, into the layers it names", () => {
    const matrix = layer(1, "LAYER-1", "SIGNAL") + layer(2, "DIELECTRIC1", "DIELECTRIC") + layer(3, "LAYER-2", "MIXED") + layer(4, "SOLDERMASK-BOTTOM", "SOLDER_MASK");
    const text = "LAYER-2 thickness = 35 um\nDIELECTRIC1 thickness = 2.8 mil er=4.2\nLAYER-1 thickness = 0.0014\nSOLDERMASK-BOTTOM thickness = 0.02 mm\n";
    const stackup = buildOdbStackup(entriesOf({ "odb/matrix/matrix": matrix, "odb/misc/stackup": text, "odb/misc/info": "UNITS=INCH\n" }));
    const thickness = stackup?.layers.map((l) => [l.name, Number(l.thickness?.toFixed(9))]);
    expect(thickness).toEqual([
      ["LAYER-1", 0.03556],
      ["DIELECTRIC1", 0.07112],
      ["LAYER-2", 0.035],
      ["SOLDERMASK-BOTTOM", 0.02],
    ]);
  });

  it("warns about a missing matrix and answers no layers for stackup text alone", () => {
    expect(buildOdbStackup(entriesOf({ "job/misc/stackup": "L2 thickness=0.2" }))).toEqual({
      source: "stackup",
      layers: [],
      warnings: ["matrix/matrix not found; stackup is based on stackup text only.", "No recognizable physical board layers were parsed from matrix/stackup files."],
    });
    expect(buildOdbStackup(entriesOf({ "job/misc/info": "UNITS=MM" }))).toBeUndefined();
  });
});

describe("buildOdbStackup: dielectrics written on copper layers", () => {
  const attrlist = (name: string, text: string) => ({ [`job/steps/pcb/layers/${name}/attrlist`]: text });

  it("adds the dielectric an inch product gives on its top layer, between the two copper layers", () => {
    const stackup = buildOdbStackup(
      entriesOf({
        "job/matrix/matrix": layer(1, "TOP_SOLDER", "SOLDER_MASK") + layer(2, "TOP_LAYER", "SIGNAL") + layer(3, "BOTTOM_LAYER", "SIGNAL"),
        ...attrlist("top_layer", "UNITS=INCH\n.layer_dielectric = 0.0126\n.layer_thickness = 0.0014\n"),
        ...attrlist("bottom_layer", "UNITS=INCH\n.layer_dielectric = 0.0004\n.layer_thickness = 0.0014\n"),
      }),
    );
    expect(stackup?.layers.map((l) => [l.name, l.order, l.type, l.side, Number(l.thickness?.toFixed(9))])).toEqual([
      ["TOP_SOLDER", 1, "mask", "TOP", Number.NaN],
      ["TOP_LAYER", 2, "signal", "TOP", 0.03556],
      ["DIELECTRIC_1", 2.5, "dielectric", "INNER", 0.32004],
      ["BOTTOM_LAYER", 3, "signal", "BOTTOM", 0.03556],
    ]);
    expect(stackup?.totalThickness).toBeCloseTo(0.39116, 9);
  });

  it("orders the dielectric it adds between copper rows numbered near the largest number", () => {
    const stackup = buildOdbStackup(
      entriesOf({
        "job/matrix/matrix": layer(-1e308, "TOP_LAYER", "SIGNAL") + layer(-1e308, "BOTTOM_LAYER", "SIGNAL"),
        ...attrlist("top_layer", "UNITS=MM\n.layer_dielectric = 1.5\n"),
      }),
    );
    expect(stackup?.layers.map((l) => [l.name, l.order])).toEqual([
      ["TOP_LAYER", -1e308],
      ["DIELECTRIC_1", -1e308],
      ["BOTTOM_LAYER", -1e308],
    ]);
  });

  it("adds none where the matrix has a dielectric between the copper layers, and names the ones it adds apart from the matrix's", () => {
    const stackup = buildOdbStackup(
      entriesOf({
        "job/matrix/matrix": layer(1, "F.CU", "SIGNAL") + layer(2, "DIELECTRIC_1", "DIELECTRIC") + layer(3, "IN1.CU", "MIXED") + layer(4, "B.CU", "SIGNAL"),
        ...attrlist("f.cu", "UNITS=MM\n.layer_dielectric = 0.03\n"),
        ...attrlist("dielectric_1", "UNITS=MM\n.layer_dielectric = 1.2\n"),
        ...attrlist("in1.cu", "UNITS=MM\n.layer_dielectric = 0.2\n"),
        ...attrlist("b.cu", "UNITS=MM\n.layer_dielectric = 0.03\n"),
      }),
    );
    expect(stackup?.layers.map((l) => [l.name, l.thickness])).toEqual([
      ["F.CU", undefined],
      ["DIELECTRIC_1", 1.2],
      ["IN1.CU", undefined],
      ["DIELECTRIC_2", 0.2],
      ["B.CU", undefined],
    ]);
  });
});

describe("buildOdbStackup: values the field rule refuses", () => {
  it("leaves out text and attribute values that are not finite or too large and names each", () => {
    const matrix = layer(1, "L1", "SIGNAL") + layer(2, "L2", "DIELECTRIC") + layer(3, "L3", "SIGNAL");
    const issues: StackupIssue[] = [];
    const stackup = buildOdbStackup(
      entriesOf({
        "job/matrix/matrix": matrix,
        "job/misc/stackup": "# layers\nL2 thickness=1e308 er=4.2",
        "job/steps/pcb/layers/l1/attrlist": "UNITS=MM\n.layer_thickness = 1e999\n.copper_weight = 1",
      }),
      issues,
    );
    const byName = new Map(stackup?.layers.map((l) => [l.name, l]));
    expect(byName.get("L2")).toMatchObject({ er: 4.2 });
    expect(byName.get("L2")?.thickness).toBeUndefined();
    expect(byName.get("L1")?.thickness).toBeCloseTo(0.0342857143, 9);
    expect(issues).toEqual([
      {
        code: "STACKUP_VALUE_INVALID",
        message: "job/misc/stackup line 2: Invalid stackup value: thickness 1e308 is larger than 1e15 in magnitude; ignored",
        lineNumber: 2,
        line: "L2 thickness=1e308 er=4.2",
      },
      {
        code: "STACKUP_VALUE_INVALID",
        message: "job/steps/pcb/layers/l1/attrlist line 2: Invalid stackup value: .layer_thickness 1e999 is not a finite number; ignored",
        lineNumber: 2,
        line: ".layer_thickness = 1e999",
      },
    ]);
  });
});

describe("readStackupTextLine", () => {
  it.each([
    ["L2 thickness=0.2 er=4.2", { name: "L2", thickness: 0.2, er: 4.2 }],
    ["core core_thickness: 1.2 mm dk=4.5 tan_d=0.02", { name: "core", dielectricThickness: 1.2, er: 4.5, lossTangent: 0.02 }],
    ["top cu=0.035", { name: "top", copperThickness: 0.035 }],
    ["1_2_prepreg mat=\"370HR\", t=0.1", { name: "1_2_prepreg", material: "370HR", thickness: 0.1 }],
    ["just words", undefined],
    ["; a comment", undefined],
    ["L2 thickness=2e-1 er=42E-1", { name: "L2", thickness: 0.2, er: 4.2 }],
  ])("reads %j", (line, expected) => {
    const entry = readStackupTextLine(line);
    if (expected === undefined) expect(entry).toBeUndefined();
    else expect(entry).toMatchObject(expected);
  });
});

describe("copperWeightThicknessMm", () => {
  it.each([
    ["ounces", 0.5, 0.01714285715],
    ["ounces", 1, 0.0342857143],
    ["ounces", 6, 0.2057142858],
    ["micrometres", 10, 0.01],
    ["micrometres", 18.001, 0.018001],
    ["micrometres", 35, 0.035],
    ["micrometres", 105, 0.105],
  ])("reads as %s: %f gives %f mm", (_unit, weight, mm) => {
    expect(copperWeightThicknessMm(weight)).toBeCloseTo(mm, 9);
  });

  it("gives the copper layers of an attribute list in micrometres their thickness", () => {
    const stackup = buildOdbStackup(
      entriesOf({
        "job/matrix/matrix": layer(1, "top", "SIGNAL") + layer(2, "core", "DIELECTRIC") + layer(3, "bot", "SIGNAL"),
        "job/steps/pcb/layers/top/attrlist": "UNITS=MM\n.copper_weight = 35\n",
        "job/steps/pcb/layers/core/attrlist": "UNITS=MM\n.layer_dielectric = 1.5\n",
        "job/steps/pcb/layers/bot/attrlist": "UNITS=MM\n.copper_weight = 35\n",
      }),
    );
    expect(stackup?.layers[0]).toMatchObject({ thickness: 0.035, copperThickness: 0.035 });
    expect(stackup?.totalThickness).toBeCloseTo(1.57, 9);
  });

  it("takes a copper weight only when it is plausible copper, and only on copper layers", () => {
    // An older Altium writes 13780 on each copper layer (13.78 mm as micrometres, 472 mm as
    // ounces) and 14100 on its mask and paste layers.
    const issues: StackupIssue[] = [];
    const stackup = buildOdbStackup(
      entriesOf({
        "job/matrix/matrix": layer(1, "TOP_PASTE", "SOLDER_PASTE") + layer(2, "TOP_SOLDER", "SOLDER_MASK") + layer(3, "TOP_LAYER", "SIGNAL") + layer(4, "L2", "SIGNAL") + layer(5, "BOTTOM_LAYER", "SIGNAL"),
        "job/steps/pcb/layers/top_paste/attrlist": "UNITS=MM\n.copper_weight = 14100\n",
        "job/steps/pcb/layers/top_solder/attrlist": "UNITS=MM\n.copper_weight = 14100\n",
        "job/steps/pcb/layers/top_layer/attrlist": "UNITS=MM\n.copper_weight = 13780\n",
        "job/steps/pcb/layers/l2/attrlist": "UNITS=MM\n.copper_weight = 1\n",
        "job/steps/pcb/layers/bottom_layer/attrlist": "UNITS=MM\n.copper_weight = 0.01\n",
      }),
      issues,
    );
    expect(stackup?.layers.map((l) => [l.name, l.thickness, l.copperThickness])).toEqual([
      ["TOP_PASTE", undefined, undefined],
      ["TOP_SOLDER", undefined, undefined],
      ["TOP_LAYER", 0.035, 0.035],
      ["L2", 0.0342857143, 0.0342857143],
      ["BOTTOM_LAYER", 0.035, 0.035],
    ]);
    expect(issues).toEqual([
      { code: "COPPER_WEIGHT_IMPLAUSIBLE", message: "Layer TOP_LAYER: .copper_weight = 13780 is no plausible copper thickness (13.78 mm); the layer takes the default 0.035 mm." },
      { code: "COPPER_WEIGHT_IMPLAUSIBLE", message: "Layer BOTTOM_LAYER: .copper_weight = 0.01 is no plausible copper thickness (0.000343 mm); the layer takes the default 0.035 mm." },
    ]);
  });
});
