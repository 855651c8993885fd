import { describe, expect, it } from "vitest";
import { isDrillLayerName, readDrillPads, readOdbDrillHoles, readToolTable, toolDiameterMm } from "./drill";
import { entriesOf } from "./testEntries";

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
    const table = readToolTable(text, 25.4);
    expect(table.coordinateScaleToMm).toBe(1);
    expect([...table.tools.values()].map((t) => [t.num, t.plating, t.diameterMm, t.isVia, t.isMountHole])).toEqual([
      [1, "PTH", 0.3, true, false],
      [2, "NPTH", 3.2, false, true],
      [3, "PTH", 2.9, false, false],
    ]);
  });

  it("reads a tools file without UNITS line in the product's unit", () => {
    const table = readToolTable(tool(1, "PLATED", "125"), 25.4);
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
    ].join("\n");
    expect(readDrillPads(text).map((p) => [p.mountHole, p.toolingHole, p.drillType ?? null])).toEqual([
      [false, false, "non_plated"],
      [true, false, null],
      [true, false, null],
      [false, true, null],
      [false, false, "via"],
      [true, false, null],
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
    ["the tools file's units when the features file names none", "", "UNITS=INCH\n", 25.4],
    ["the product's unit when neither names one", "", "", 1],
  ])("scales positions by %s", (_name, featuresHeader, toolsHeader, factor) => {
    const entries = entriesOf({ "job/misc/info": "UNITS=MM\n", ...layerFiles("drill", toolsHeader + tool(1, "NON_PLATED", { "UNITS=MM\n": "3175", "UNITS=INCH\n": "0.125", "": "3.175" }[toolsHeader] ?? ""), featuresHeader + "P 1 2 0 P 1 0") });
    const [hole] = readOdbDrillHoles(entries, "pcb", { mechanicalOnly: true }).holes;
    expect([hole.x, hole.y]).toEqual([1 * factor, 2 * factor]);
    expect(hole.dia).toBeCloseTo(3.175, 9);
  });
});
