import { describe, expect, it } from "vitest";
import { isDrillLayer, isDrillLayerName, noMechanicalHoleReason, readDrillPads, readOdbDrillHoles, readToolTable, roundSymbolSizes, toolDiameterMm } from "./drill";
import { entriesOf } from "../../testSupport/odb/testEntries";
import { readSymbolTable } from "./symbolTable";
import { openOdbProduct, productUnits } from "./product";
import type { ImportIssue } from "../import/issues";

const tool = (num: number, type: string, size: string, finish?: string) =>
  `TOOLS {\nNUM=${num}\nTYPE=${type}\nDRILL_SIZE=${size}\n${finish ? `FINISH_SIZE=${finish}\n` : ""}}\n`;

describe("isDrillLayerName", () => {
  it.each([
    ["drill", true],
    ["d1_4", true],
    ["bd-2", true],
    ["drill1", false],
    ["drl", false],
    ["rout", false],
    ["drc_drill", false],
    ["d1_drill_chart", false],
  ])("%s: %s", (name, expected) => {
    expect(isDrillLayerName(name)).toBe(expected);
  });
});

const matrixOf = (layers: [string, string][]) =>
  layers.map(([name, type], i) => `LAYER {\nROW=${i + 1}\nCONTEXT=BOARD\nTYPE=${type}\nNAME=${name}\n}\n`).join("\n");

describe("isDrillLayer", () => {
  const types = openOdbProduct(
    entriesOf({
      "job/matrix/matrix": matrixOf([
        ["DRILL_PLATED_BOTTOM_LAYER-TOP_LAYER", "DRILL"],
        ["DRILL", "DOCUMENT"],
        ["DRILL_DRAWING_TOP_LAYER-BOTTOM_LAYER", "DOCUMENT"],
        ["TOP_LAYER", "SIGNAL"],
      ]),
    }),
  );

  it.each([
    ["drill_plated_bottom_layer-top_layer", true],
    ["drill", false],
    ["drill_drawing_top_layer-bottom_layer", false],
    ["top_layer", false],
    ["d1_4", true],
    ["drl", false],
  ])("%s: %s (the matrix type decides for listed layers, the name for others)", (name, expected) => {
    expect(isDrillLayer(name, types)).toBe(expected);
  });

  it("judges by name alone without a matrix", () => {
    const none = openOdbProduct(entriesOf({}));
    expect([isDrillLayer("drill", none), isDrillLayer("drill_plated_a-b", none)]).toEqual([true, false]);
  });
});

describe("roundSymbolSizes", () => {
  it.each([
    ["$0 r299.9994", "MM", 0, 0.2999994],
    ["$1 r125", "INCH", 1, 3.175],
    ["$2 r.5", "MM", 2, 0.0005],
    ["$3 r300 I", "MM", 3, 7.62],
    ["$4 r1000 M", "INCH", 4, 1],
  ])("%j under %s gives symbol %i a diameter of %f mm", (line, unit, num, mm) => {
    expect(roundSymbolSizes(readSymbolTable(line), unit).get(num)).toBeCloseTo(mm, 9);
  });

  it.each(["$0 s300", "$0 rect300x200", "$0 r0", "$x r300", "P 1 1 0 P 0 0"])("gives no size for %j", (line) => {
    expect(roundSymbolSizes(readSymbolTable(line), "MM").size).toBe(0);
  });
});

describe("toolDiameterMm", () => {
  it.each([
    [3000, "MM", 3],
    [299.9994, "MM", 0.2999994],
    [0.8, "MM", 0.8],
    [0.125, "INCH", 3.175],
    [125, "INCH", 3.175],
    [40, "MIL", 1.016],
  ])("%s under %s is %s mm", (size, unit, mm) => {
    expect(toolDiameterMm(size, unit)).toBeCloseTo(mm, 9);
  });
});

describe("readToolTable", () => {
  it("reads tools with finish size first, plating and flags, dropping tools without number or size", () => {
    const text = "UNITS=MM\n" + tool(1, "VIA", "300") + tool(2, "NON_PLATED", "3200") + tool(3, "PLATED", "3000", "2.9") + "TOOLS {\nTYPE=PLATED\nDRILL_SIZE=1\n}\n" + tool(4, "PLATED", "0");
    const table = readToolTable(text, productUnits("INCH"));
    expect(table.coordinateScaleToMm).toBe(1);
    expect([...table.tools.values()].map((t) => [t.num, t.plating, t.diameterMm, t.isVia, t.isMountHole])).toEqual([
      [1, "PTH", 0.3, true, false],
      [2, "NPTH", 3.2, false, true],
      [3, "PTH", 2.9, false, false],
    ]);
  });

  it("reads a tools file without UNITS line in the product's unit", () => {
    const table = readToolTable(tool(1, "PLATED", "125"), productUnits("INCH"));
    expect(table.coordinateScaleToMm).toBe(25.4);
    expect(table.tools.get(1)?.diameterMm).toBeCloseTo(3.175, 9);
  });
});

describe("readDrillPads", () => {
  it.each([
    ["P 10 20 0 P 3 0", 3],
    ["P 10 20 7 N", 7],
    ["P 10 20 7", undefined],
    ["P x 20 7 P 1", undefined],
  ])("reads the tool of %j", (line, toolNum) => {
    expect(readDrillPads(line)[0]?.toolNum).toBe(toolNum);
  });

  it("reads mount, tooling and drill-type attributes, by name and through the attribute tables", () => {
    const text = [
      "@0 .drill",
      "@1 .geometry",
      "@2 .mount_hole",
      "&0 MH_3.2",
      "&1 tooling_hole",
      "P 0 0 0 P 1 0 ;0=1",
      "P 1 0 0 P 1 0 ;1=0",
      "P 2 0 0 P 1 0 ;2",
      "P 3 0 0 P 1 0 ;1=1",
      "P 4 0 0 P 1 0 ;.drill=via",
      "P 5 0 0 P 1 0 ;mount_hole = yes",
      // Newer writers end the attributes with the record's own ID after a second ";".
      "P 6 0 0 P 1 0 ;0=1;ID=5712",
      "P 7 0 0 P 1 0 ;1=1,2;ID=5713",
    ].join("\n");
    expect(readDrillPads(text).map((p) => [p.mountHole, p.toolingHole, p.drillType ?? null])).toEqual([
      [false, false, "non_plated"],
      [true, false, null],
      [true, false, null],
      [false, true, null],
      [false, false, "via"],
      [true, false, null],
      [false, false, "non_plated"],
      [true, true, null],
    ]);
  });
});

describe("readOdbDrillHoles", () => {
  const layerFiles = (layer: string, tools: string, features: string, step = "pcb") => ({
    [`job/steps/${step}/layers/${layer}/tools`]: tools,
    [`job/steps/${step}/layers/${layer}/features`]: features,
  });

  it("classifies holes and keeps only mechanical ones", () => {
    const tools = "UNITS=MM\n" + tool(1, "NON_PLATED", "3200") + tool(2, "VIA", "300") + tool(3, "PLATED", "1200") + tool(4, "NON_PLATED", "2000") + tool(5, "NON_PLATED", "2500");
    const features = ["UNITS=MM", "@0 .mount_hole", "P 1 1 0 P 1 0", "P 2 2 0 P 2 0", "P 3 3 0 P 3 0 ;0", "P 4 4 0 P 3 0", "P 5 5 0 P 4 0 ;", "P 6 6 0 P 5 0"].join("\n");
    const answer = readOdbDrillHoles(entriesOf(layerFiles("drill", tools, features)), "pcb", { mechanicalOnly: true });
    expect(answer.holes.map((h) => [h.x, h.dia, h.plating, h.type])).toEqual([
      [1, 3.2, "NPTH", "MTG"],
      [3, 1.2, "PTH", "MTG"],
      [5, 2, "NPTH", "MTG"],
      [6, 2.5, "NPTH", "MTG"],
    ]);
    expect(answer).toMatchObject({ totalParsed: 6, viaFiltered: 2 });
    expect(answer.holes[0]).toMatchObject({ assoc: "BOARD", owner: "UNOWNED" });
  });

  it("drops tool sizes and pad positions that are not finite or too large and names each", () => {
    const tools = "UNITS=MM\n" + tool(1, "NON_PLATED", "1e308") + tool(2, "NON_PLATED", "3200", "1e999") + tool(3, "NON_PLATED", "3000");
    const features = ["UNITS=MM", "P 1 1 0 P 1 0", "P 2 2 0 P 2 0", "P 1e308 3 0 P 3 0", "P 4 4 0 P 3 0"].join("\n");
    const issues: ImportIssue[] = [];
    const answer = readOdbDrillHoles(entriesOf(layerFiles("drill", tools, features)), "pcb", { mechanicalOnly: true, issues });
    expect(answer.holes.map((h) => [h.x, h.dia])).toEqual([
      [2, 3.2],
      [4, 3],
    ]);
    expect(issues.map(({ level, code, message }) => [level, code, message])).toEqual([
      ["error", "HOLE_VALUE_INVALID", "job/steps/pcb/layers/drill/tools line 5: Invalid size of drill tool 1: DRILL_SIZE 1e308 is larger than 1e15 in magnitude; ignored"],
      ["error", "HOLE_VALUE_INVALID", "job/steps/pcb/layers/drill/tools line 11: Invalid size of drill tool 2: FINISH_SIZE 1e999 is not a finite number; ignored"],
      ["error", "HOLE_VALUE_INVALID", "job/steps/pcb/layers/drill/features line 4: Invalid drill pad position: x 1e308 is larger than 1e15 in magnitude; hole dropped"],
    ]);
  });

  it("counts the pads it read and why each gave no mechanical hole", () => {
    const tools = "UNITS=MM\n" + tool(1, "VIA", "300") + tool(2, "PLATED", "900") + tool(3, "NON_PLATED", "800") + tool(4, "PLATED", "0");
    // Two vias (one repeated), a plated pin, a small mounting hole, a pad of a sizeless tool, a pad of no tool;
    // and a second drill layer with neither tools nor round symbols.
    const features = ["UNITS=MM", "@0 .mount_hole", "P 1 1 0 P 1 0", "P 1 1 0 P 1 0", "P 2 2 0 P 1 0", "P 3 3 0 P 2 0", "P 4 4 0 P 3 0", "P 5 5 0 P 4 0", "P 6 6 0 P 9 0"].join("\n");
    const files = { ...layerFiles("drill", tools, features), "job/steps/pcb/layers/d_2/features": "UNITS=MM\nP 7 7 0 P 1 0\nP 8 8 0 P 1 0\n" };
    const answer = readOdbDrillHoles(entriesOf(files), "pcb", { mechanicalOnly: true });
    expect(answer.holes).toEqual([]);
    expect(answer.pads).toEqual({ read: 9, unsized: 4, repeated: 1, vias: 2, platedPins: 1, smallNonPlated: 0, smallMounting: 1 });
    expect(noMechanicalHoleReason(answer.pads)).toBe(
      "No mechanical drill hole kept: 9 drill pads were read (2 vias, 1 plated pin hole, 1 mounting hole under 1 mm, 4 pads without a tool size, 1 repeated pad). " +
        "Board holes are mounting holes of 1 mm or more and non-plated holes of 2.5 mm or more.",
    );
  });

  it("has nothing to say of a product without drill pads", () => {
    const answer = readOdbDrillHoles(entriesOf({ "job/misc/info": "UNITS=MM\n" }), "pcb", { mechanicalOnly: true });
    expect(noMechanicalHoleReason(answer.pads)).toBeUndefined();
  });

  it("keeps a large non-plated pin hole and drops a small one", () => {
    const tools = "UNITS=MM\n" + tool(1, "PLATED", "2000") + tool(2, "PLATED", "2500");
    const features = "UNITS=MM\n@0 .drill\nP 1 1 0 P 1 0 ;0=1\nP 2 2 0 P 2 0 ;0=1";
    expect(readOdbDrillHoles(entriesOf(layerFiles("drill", tools, features)), "pcb", { mechanicalOnly: true }).holes.map((h) => h.dia)).toEqual([2.5]);
  });

  it("counts one hole drilled in two layers once and ignores other steps", () => {
    const tools = "UNITS=MM\n" + tool(1, "NON_PLATED", "3000");
    const features = "UNITS=MM\nP 1 1 0 P 1 0";
    const entries = entriesOf({ ...layerFiles("drill", tools, features), ...layerFiles("d1_2", tools, features), ...layerFiles("drill", tools, "UNITS=MM\nP 9 9 0 P 1 0", "panel") });
    expect(readOdbDrillHoles(entries, "pcb", { mechanicalOnly: true }).holes.map((h) => [h.x, h.y])).toEqual([[1, 1]]);
  });

  it.each([
    ["the features file's units", "UNITS=INCH\n", "UNITS=MM\n", 25.4],
    ["the product's unit when the features file names none, whatever the tools file names", "", "UNITS=INCH\n", 1],
    ["the product's unit when neither names one", "", "", 1],
  ])("scales positions by %s", (_name, featuresHeader, toolsHeader, factor) => {
    const entries = entriesOf({ "job/misc/info": "UNITS=MM\n", ...layerFiles("drill", toolsHeader + tool(1, "NON_PLATED", { "UNITS=MM\n": "3175", "UNITS=INCH\n": "0.125", "": "3.175" }[toolsHeader] ?? ""), featuresHeader + "P 1 2 0 P 1 0") });
    const [hole] = readOdbDrillHoles(entries, "pcb", { mechanicalOnly: true }).holes;
    expect([hole.x, hole.y]).toEqual([1 * factor, 2 * factor]);
    expect(hole.dia).toBeCloseTo(3.175, 9);
  });

  describe("pads whose tool number names no tool", () => {
    // The dcode after the polarity (0) is no tool; the symbol (first number) gives the size.
    const tools = "UNITS=MM\n" + tool(1, "VIA", "300") + tool(2, "PLATED", "1020.0005") + tool(3, "NON_PLATED", "3200");
    const features = [
      "UNITS=MM",
      "$0 r300",
      "$1 r1020.0005",
      "$2 r3200",
      "$3 r2800",
      "$4 s3000",
      "@0 .drill",
      "P 1 1 0 P 0 0 ;0=2",
      "P 2 2 1 P 0 0 ;0=0",
      "P 3 3 2 P 0 0 ;0=1",
      "P 4 4 3 P 0 0 ;0=1",
      "P 5 5 3 P 0 0",
      "P 6 6 4 P 0 0",
      "P 7 7 9 P 0 0",
      "P 8 8 0 P 2 0",
    ].join("\n");
    const read = (toolsText: string | undefined, mechanicalOnly: boolean) => {
      const files: Record<string, string> = { "job/steps/pcb/layers/drill/features": features };
      if (toolsText !== undefined) files["job/steps/pcb/layers/drill/tools"] = toolsText;
      return readOdbDrillHoles(entriesOf(files), "pcb", { mechanicalOnly });
    };

    it("take the size from their round symbol and the kind from the tool of that size", () => {
      expect(read(tools, false).holes.map((h) => [h.x, h.dia, h.plating, h.type])).toEqual([
        [1, 0.3, "PTH", "VIA"],
        [2, 1.0200005, "PTH", "PIN"],
        [3, 3.2, "NPTH", "MTG"],
        [4, 2.8, "NPTH", "PIN"],
        [5, 2.8, "PTH", "PIN"],
        [8, 1.0200005, "PTH", "PIN"],
      ]);
    });

    it("pass the mechanical filter by the same rules", () => {
      expect(read(tools, true)).toMatchObject({ totalParsed: 6, viaFiltered: 4 });
      expect(read(tools, true).holes.map((h) => [h.x, h.dia])).toEqual([
        [3, 3.2],
        [4, 2.8],
      ]);
    });

    it.each([
      ["without a tools file", undefined],
      ["with a tools file that lists no tool", "UNITS=MM\n"],
    ])("are read %s, plated unless their attributes say otherwise", (_name, toolsText) => {
      expect(read(toolsText, false).holes.map((h) => [h.x, h.dia, h.plating, h.type])).toEqual([
        [1, 0.3, "PTH", "VIA"],
        [2, 1.0200005, "PTH", "PIN"],
        [3, 3.2, "NPTH", "PIN"],
        [4, 2.8, "NPTH", "PIN"],
        [5, 2.8, "PTH", "PIN"],
        [8, 0.3, "PTH", "PIN"],
      ]);
    });

    it("scale imperial symbols from mils", () => {
      const entries = entriesOf({ "job/steps/pcb/layers/drill/features": "UNITS=INCH\n$0 r125\nP 1 2 0 P 0 0" });
      const [hole] = readOdbDrillHoles(entries, "pcb").holes;
      expect([hole.x, hole.y]).toEqual([25.4, 50.8]);
      expect(hole.dia).toBeCloseTo(3.175, 9);
    });
  });

  it("reads the layers the matrix types DRILL, whatever their name, and skips listed layers of other types", () => {
    const tools = "UNITS=MM\n" + tool(1, "NON_PLATED", "3200");
    const entries = entriesOf({
      "job/matrix/matrix": matrixOf([
        ["DRILL_NON-PLATED_BOTTOM_LAYER-TOP_LAYER", "DRILL"],
        ["DRILL", "DOCUMENT"],
      ]),
      ...layerFiles("drill_non-plated_bottom_layer-top_layer", tools, "UNITS=MM\nP 1 1 0 P 1 0"),
      ...layerFiles("drill", tools, "UNITS=MM\nP 2 2 0 P 1 0"),
    });
    expect(readOdbDrillHoles(entries, "pcb", { mechanicalOnly: true }).holes.map((h) => h.x)).toEqual([1]);
  });
});
