import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { ComponentInstance, PartDefinition, ProjectPayload } from "../model/types";
import type { ExportMaterial } from "./common";
import {
  exportCleanedEcxmlFromCanonicalProject,
  exportEcxmlFromCanonicalProject,
  exportThermalPadEcxmlFromCanonicalProject,
  footprintBoxFromGeometry,
  libraryMaterialLines,
} from "./ecxml";
import { NothingToExportError } from "./common";
import { exportInstance, exportPart, smallExportProject, TIM_MATERIAL, VIA_MATERIAL } from "../../testSupport/export/testProject";

/** The text of the document an export writes, as the download holds it. */
async function written(exported: Promise<{ blob: Blob }>): Promise<string> {
  return (await exported).blob.text();
}
const cleanedText = (input: Parameters<typeof exportCleanedEcxmlFromCanonicalProject>[0]) => written(exportCleanedEcxmlFromCanonicalProject(input));
const viaText = (input: Parameters<typeof exportEcxmlFromCanonicalProject>[0]) => written(exportEcxmlFromCanonicalProject(input));
const padText = (input: Parameters<typeof exportThermalPadEcxmlFromCanonicalProject>[0]) => written(exportThermalPadEcxmlFromCanonicalProject(input));

const golden = (name: string) => readFileSync(join(import.meta.dirname, "golden", name), "utf8");

/** The small board with one component of the given part and placement. */
function oneComponent(part: Partial<PartDefinition>, instance: Partial<ComponentInstance> = {}, thicknessMm = 1.6): ProjectPayload {
  const project = smallExportProject();
  project.board.thicknessMm = thicknessMm;
  project.parts = { P: exportPart(part) };
  project.instances = { U1: exportInstance("U1", { partId: "P", ...instance }) };
  return project;
}

/** The first block's location and size, as written. */
function firstBlock(xml: string) {
  const block = xml.slice(xml.indexOf("<solid3dBlock>"));
  const numbers = [...block.matchAll(/<[xyz]>([^<]+)<\/[xyz]>/g)].slice(0, 6).map((m) => m[1]);
  return { location: numbers.slice(0, 3), size: numbers.slice(3, 6), power: /<powerDissipation>([^<]+)</.exec(block)?.[1] };
}

const SQUARE_MM = [[{ x: -1, y: -1 }, { x: 1, y: -1 }, { x: 1, y: 1 }, { x: -1, y: 1 }]];

describe("exportCleanedEcxmlFromCanonicalProject", () => {
  it("writes the small board as its golden file", async () => {
    const result = await exportCleanedEcxmlFromCanonicalProject({ project: smallExportProject(), sourceFileName: "small_board.emn" });
    expect(result.filename).toBe("small_board_cleaned.ecxml");
    expect(result.blob.type).toBe("application/xml;charset=utf-8");
    expect(await result.blob.text()).toBe(golden("small_board_cleaned.ecxml"));
  });

  it.each([
    ["top", { side: "TOP" }, ["0.009500000000", "0.019750000000", "0.001600000000"], ["0.001000000000", "0.000500000000", "0.001500000000"]],
    ["bottom", { side: "BOTTOM" }, ["0.009500000000", "0.019750000000", "-0.001500000000"], ["0.001000000000", "0.000500000000", "0.001500000000"]],
    ["turned 90°", { rotation: 90 }, ["0.009750000000", "0.019500000000", "0.001600000000"], ["0.000500000000", "0.001000000000", "0.001500000000"]],
  ])("places a component without geometry by its size, %s", async (_label, instance, location, size) => {
    const xml = await cleanedText({ project: oneComponent({ lengthMm: 1, widthMm: 0.5 }, { x: 10, y: 20, ...instance }) });
    expect(firstBlock(xml)).toMatchObject({ location, size });
  });

  /** The board block's location and size, as written. */
  function boardBlock(xml: string) {
    const block = xml.slice(xml.indexOf("<printedCircuitBoard>"), xml.indexOf("</printedCircuitBoard>"));
    return [...block.matchAll(/<[xyz]>([^<]+)<\/[xyz]>/g)].map((m) => m[1]);
  }

  it.each([
    // Its centre (10, 5), then a point on it with a full-circle angle.
    ["one circle has its true box", [[{ x: 10, y: 5, id: 0 }, { x: 15, y: 5, angle: 360, id: 0 }]], ["0.005", "0", "0", "0.01", "0.01", "0.0016"]],
    // A half disc over (0, 0)-(20, 0) bulging below, and a cut-out that widens nothing.
    [
      "arcs count by their extremes, cut-outs not at all",
      [
        [{ x: 0, y: 0, id: 0 }, { x: 20, y: 0, angle: 180, id: 0 }],
        [{ x: 10, y: -5, id: 1 }, { x: 11, y: -5, angle: 360, id: 1 }],
      ],
      ["0", "-0.01", "0", "0.02", "0.01", "0.0016"],
    ],
  ])("gives the board block the box of the board's material: %s", async (_label, outlineLoops, expected) => {
    const project = oneComponent({}, {}, 1.6);
    project.board = { ...project.board, outlineLoops };
    expect(boardBlock(await cleanedText({ project })).map(Number)).toEqual(expected.map(Number));
  });

  it("writes a negative power as zero", async () => {
    const xml = await cleanedText({ project: oneComponent({}, { powerDissipationW: -2 }) });
    expect(firstBlock(xml).power).toBe("0.000000000000");
  });

  it("fails without an outline", async () => {
    const project = smallExportProject();
    project.board = { ...project.board, outlineLoops: [] };
    await expect(cleanedText({ project })).rejects.toThrow("Unable to generate cleaned ECXML from current project data.");
  });

  it.each([
    ["its stackup's total", { totalThickness: 2.4 }, "0.002400000000"],
    ["the default when the stackup sums to nothing", { totalThickness: 0 }, "0.001600000000"],
  ])("gives a board without a thickness of its own %s", async (_label, stackup, z) => {
    const project = smallExportProject();
    project.board = { ...project.board, thicknessMm: 0, stackup: { source: "matrix", layers: [], warnings: [], ...stackup } };
    expect(boardBlock(await cleanedText({ project }))[5]).toBe(z);
  });

  it("holds one empty line in the components' geometry when no component is left", async () => {
    const project = oneComponent({ lengthMm: 1, widthMm: 1 }, { x: Number.NaN });
    expect(await cleanedText({ project })).toContain("      <geometry>\n\n      </geometry>\n");
  });

  it.each([
    ["no instance", {}, "The project has no component instances."],
    ["no active instance", { U1: exportInstance("U1", { active: false }) }, "None of the project's 1 component instances is active"],
  ])("has nothing to export with %s", async (_label, instances, reason) => {
    const project = smallExportProject();
    project.instances = instances;
    await expect(cleanedText({ project })).rejects.toThrow(NothingToExportError);
    await expect(cleanedText({ project })).rejects.toThrow(reason);
  });
});

describe("footprintBoxFromGeometry", () => {
  const circle = [[{ x: 0.5, y: 0 }, { x: 1.5, y: 0, angle: 360 }]];
  it.each([
    ["a circle loop spans its diameter", circle, { x: 0, y: 0, rotation: 0, side: "TOP" }, "idf", { x: -0.5, y: -1, width: 2, height: 2 }],
    ["moved and turned with the instance", circle, { x: 10, y: 5, rotation: 90, side: "TOP" }, "idf", { x: 9, y: 4.5, width: 2, height: 2 }],
    ["mirrored in x on the bottom", circle, { x: 10, y: 5, rotation: 0, side: "BOT" }, "idf", { x: 8.5, y: 4, width: 2, height: 2 }],
    ["ODB++ footprints turn clockwise", circle, { x: 10, y: 5, rotation: 90, side: "TOP" }, "odb", { x: 9, y: 3.5, width: 2, height: 2 }],
    // A circle of radius 5.8 turned 225 degrees is still 11.6 wide, not its turned extreme points' 8.2.
    ["a circle turned at a 45 degree step keeps its size", [[{ x: 0, y: 0 }, { x: 5.8, y: 0, angle: 360 }]], { x: 0, y: 0, rotation: 225, side: "TOP" }, "odb", { x: -5.8, y: -5.8, width: 11.6, height: 11.6 }],
    // A half disc's arc bulges past its vertices; the box holds the bulge.
    ["an arc counts by its bulge", [[{ x: -2, y: 0 }, { x: 2, y: 0 }, { x: -2, y: 0, angle: 180 }]], { x: 0, y: 0, rotation: 0, side: "TOP" }, "idf", { x: -2, y: 0, width: 4, height: 2 }],
    ["two bodies beside each other span both", [[{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }, { x: 0, y: 1 }], [{ x: 3, y: 0 }, { x: 4, y: 0 }, { x: 4, y: 1 }, { x: 3, y: 1 }]], { x: 0, y: 0, rotation: 90, side: "TOP" }, "idf", { x: -1, y: 0, width: 1, height: 4 }],
  ])("%s", (_label, geometry, instance, sourceFormat, box) => {
    const found = footprintBoxFromGeometry({ instance: exportInstance("U1", instance), part: exportPart({ geometry }) }, sourceFormat);
    expect(found?.x).toBeCloseTo(box.x, 9);
    expect(found?.y).toBeCloseTo(box.y, 9);
    expect(found?.width).toBeCloseTo(box.width, 9);
    expect(found?.height).toBeCloseTo(box.height, 9);
  });
});

describe("exportEcxmlFromCanonicalProject", () => {
  it("writes the small board's thermal vias as their golden file", async () => {
    const result = await exportEcxmlFromCanonicalProject({
      project: smallExportProject(),
      sourceFileName: "small_board.emn",
      anchorMode: "lower-left",
      material: VIA_MATERIAL,
    });
    expect(result.filename).toBe("small_board_thermal_via_both.ecxml");
    expect(await result.blob.text()).toBe(golden("small_board_thermal_via_both.ecxml"));
  });

  it.each([
    ["top", "board_thermal_via_top.ecxml", ["TVIA_R1"]],
    ["bottom", "board_thermal_via_bottom.ecxml", ["TVIA_R2"]],
  ])("keeps the %s side only", async (sideFilter, filename, names) => {
    const result = await exportEcxmlFromCanonicalProject({ project: smallExportProject(), sourceFileName: "board.emn", sideFilter, material: VIA_MATERIAL });
    expect(result.filename).toBe(filename);
    expect([...(await result.blob.text()).matchAll(/<name>(TVIA_[^<]+)</g)].map((m) => m[1])).toEqual(names);
  });

  it("takes the thickness override through the board", async () => {
    const xml = await viaText({ project: oneComponent({ geometry: SQUARE_MM }, {}, 0), material: VIA_MATERIAL, thicknessOverrideMm: 2 });
    expect(firstBlock(xml)).toMatchObject({ location: ["-0.001000000000", "-0.001000000000", "0.000000000000"], size: ["0.002000000000", "0.002000000000", "0.002000000000"], power: "0.000" });
  });

  it("has nothing to export, and says why, for parts without geometry", async () => {
    const project = oneComponent({ lengthMm: 1, widthMm: 1 });
    await expect(viaText({ project, material: VIA_MATERIAL })).rejects.toThrow(NothingToExportError);
    await expect(viaText({ project, material: VIA_MATERIAL })).rejects.toThrow("has a footprint outline");
  });

  it("runs a via through the default thickness on a board that gives none", async () => {
    const xml = await viaText({ project: oneComponent({ geometry: SQUARE_MM }, {}, 0), material: VIA_MATERIAL });
    expect(firstBlock(xml).size[2]).toBe("0.001600000000");
  });
});

describe("exportThermalPadEcxmlFromCanonicalProject", () => {
  it("writes the small board's thermal pads as their golden file", async () => {
    const result = await exportThermalPadEcxmlFromCanonicalProject({
      project: smallExportProject(),
      sourceFileName: "small_board.emn",
      material: TIM_MATERIAL,
      padThicknessMm: 0.5,
    });
    expect(result.filename).toBe("small_board_thermal_pad_both.ecxml");
    expect(await result.blob.text()).toBe(golden("small_board_thermal_pad_both.ecxml"));
  });

  it("places bottom-only pads below a board without thickness", async () => {
    const project = oneComponent({ geometry: SQUARE_MM, heightMm: 2 }, { side: "BOTTOM" }, 0);
    const xml = await padText({ project, sideFilter: "bottom", material: TIM_MATERIAL, padThicknessMm: 0.5 });
    expect(firstBlock(xml).location[2]).toBe("-0.002500000000");
    expect(xml).toContain("<name>Thermal_Pads_Bottom</name>");
  });

  it("reads a BOT side as the bottom for the filter and the height alike", async () => {
    const project = smallExportProject();
    project.instances = { U1: exportInstance("U1", { side: "BOT" }), U2: exportInstance("U2") };
    const top = await padText({ project, sideFilter: "top", material: TIM_MATERIAL });
    expect(top).toContain("<name>Thermal_Pads_Top</name>");
    expect(top).not.toContain("Thermal_Pads_Bottom");
    expect(top).not.toContain("TPAD_U1");
    const both = await padText({ project, material: TIM_MATERIAL });
    expect(both.indexOf("TPAD_U1")).toBeGreaterThan(both.indexOf("Thermal_Pads_Bottom"));
  });

  it("fails for a pad thickness of 0", async () => {
    const project = oneComponent({ geometry: SQUARE_MM }, {}, 1.6);
    await expect(padText({ project, material: TIM_MATERIAL, padThicknessMm: 0 })).rejects.toThrow(
      "Unable to generate thermal pad ECXML from current project data.",
    );
  });

  it("has nothing to export, and says why, with no component on the chosen side", async () => {
    const project = oneComponent({ geometry: SQUARE_MM }, {}, 1.6);
    const build = () => padText({ project, material: TIM_MATERIAL, sideFilter: "bottom" });
    await expect(build()).rejects.toThrow(NothingToExportError);
    await expect(build()).rejects.toThrow("No active component lies on the bottom side.");
  });

  it("puts top pads on the default thickness of a board that gives none", async () => {
    const project = oneComponent({ geometry: SQUARE_MM, heightMm: 2 }, {}, 0);
    const xml = await padText({ project, material: TIM_MATERIAL, sideFilter: "top" });
    expect(firstBlock(xml).location[2]).toBe("0.003600000000");
  });
});

describe("libraryMaterialLines", () => {
  const base: ExportMaterial = { ...TIM_MATERIAL, name: 'Gap "Pad" & co', thermalConductivity: 5 };
  it.each([
    ["isotropic when the vertical value is 0", { thermalConductivityHorizontal: 20, thermalConductivityVertical: 0 }, "<isotropic>", "<conductivity>5.000000000000</conductivity>"],
    ["orthotropic with both values", { thermalConductivityHorizontal: 20, thermalConductivityVertical: 2 }, "<orthotropic>", "<z>2.000000000000</z>"],
  ])("writes %s", (_label, more, kind, value) => {
    const text = libraryMaterialLines({ ...base, ...more }).join("\n");
    expect(text).toContain(kind);
    expect(text).toContain(value);
    expect(text).toContain("<name>Gap _Pad_ &amp; co</name>");
  });
});

const hasXmllint = spawnSync("sh", ["-c", "command -v xmllint"]).status === 0;

describe.skipIf(!hasXmllint)("ECXML documents checked by xmllint", () => {
  const project = smallExportProject();
  project.instances["A&B<'\">"] = exportInstance("A&B<'\">");
  const material: ExportMaterial = { ...VIA_MATERIAL, name: "<Cu & 'fill'>" };
  it.each([
    ["cleaned", () => cleanedText({ project })],
    ["thermal via", () => viaText({ project, material })],
    ["thermal pad", () => padText({ project, material })],
  ])("the %s model is well-formed, names with markup included", async (_label, build) => {
    const dir = mkdtempSync(join(tmpdir(), "ov-ecxml-"));
    try {
      const file = join(dir, "model.ecxml");
      writeFileSync(file, await build());
      const run = spawnSync("xmllint", ["--noout", file], { encoding: "utf8" });
      expect(run.stderr).toBe("");
      expect(run.status).toBe(0);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
