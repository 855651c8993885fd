import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { zipSync } from "fflate";
import { afterAll, describe, expect, it } from "vitest";
import type { ProjectPayload, StackupLayer } from "../model/types";
import { pt, testProject } from "../../testSupport/model/testProjects";
import { encodeText } from "../archive/archiveEntry";
import { writeArchive } from "../archive/archive";
import { buildOdbProject } from "../odb/odbProject";
import { parseOdbPreview, previewFromEntries } from "../odb/preview";
import { entriesOf } from "../../testSupport/odb/testEntries";
import { buildIdfProject } from "../idf/importProject";
import { fixturePath, readIdfFixture } from "../../fixtures.mjs";
import { boardRegion, gridOver } from "./layerMapGrid";
import { boardCells } from "./layerMask";
import { exportMaterialMapFromCanonicalProject, layerColour, mapLayersOf, maskFileNames } from "./layerMap";
import { decodePng, zipEntries } from "../../testSupport/export/testPng";

const golden = (name: string) => readFileSync(join(import.meta.dirname, "golden", name), "utf8");

function layer(name: string, extra: Partial<StackupLayer> = {}): StackupLayer {
  return { id: name, name, order: 0, type: "signal", ...extra };
}

/** A 20 × 10 mm board at (10, 5) with one hole and the given stackup layers. */
function smallProject(layers: StackupLayer[] = []): ProjectPayload {
  const project = testProject();
  project.board = {
    ...project.board,
    outlineLoops: [[pt(10, 5), pt(30, 5), pt(30, 15), pt(10, 15)]],
    drilledHoles: [{ dia: 0.1, x: 20, y: 10, plating: "NPTH", assoc: "BOARD", type: "MTG", owner: "UNOWNED" }],
    stats: { width: 20, height: 10 },
    stackup: layers.length > 0 ? { source: "matrix", layers, warnings: [] } : undefined,
  };
  return project;
}

const zipFile = (files: Record<string, string>, name = "board.zip") =>
  new File([zipSync(Object.fromEntries(Object.entries(files).map(([path, text]) => [path, encodeText(text)]))) as BlobPart], name);

/** The mask's pixel at grid cell (c, r): [r, g, b, a]. */
function pixel(png: Uint8Array, c: number, r: number): number[] {
  const image = decodePng(png);
  const at = (r * image.width + c) * 4;
  return [...image.pixels.subarray(at, at + 4)];
}

describe("mapLayersOf", () => {
  it("gives TOP, INNER1 and BOTTOM without a stackup, and defaults for empty fields", () => {
    expect(mapLayersOf(undefined).map((l) => l.name)).toEqual(["TOP", "INNER1", "BOTTOM"]);
    expect(mapLayersOf([{ id: "x", name: "", order: Number.NaN, type: "" as StackupLayer["type"] }])).toEqual([
      { name: "L1", side: "TOP", type: "other", material: "copper", order: 0 },
    ]);
  });

  it.each([
    ["signal", undefined, "copper"],
    ["plane", undefined, "copper"],
    ["dielectric", undefined, "FR-4"],
    ["mask", undefined, "Solder Mask"],
    ["paste", undefined, "Solder Paste"],
    ["rigid_area", undefined, "Rigid Area"],
    ["stiffener", undefined, "Stiffener"],
    ["dielectric", "Megtron 6", "Megtron 6"],
  ])("gives a %s layer of material %j the material %s", (type, material, expected) => {
    const [mapped] = mapLayersOf([{ id: "1", name: "X", order: 1, type: type as StackupLayer["type"], ...(material ? { material } : {}) }]);
    expect(mapped.material).toBe(expected);
  });
});

describe("the map's side column", () => {
  const sides = (layers: readonly StackupLayer[] | undefined) => mapLayersOf(layers).map((mapped) => [mapped.name, mapped.side]);

  it("gives a KiCad product's masks and pastes the side of the copper they lie on, and its dielectric INNER", async () => {
    const file = new File([readFileSync(fixturePath("odb/kicad_kitchen_sink.tgz"))], "kicad_kitchen_sink.tgz");
    expect(sides((await parseOdbPreview(file)).stackup?.layers)).toEqual([
      ["F.PASTE", "TOP"],
      ["F.MASK", "TOP"],
      ["F.CU", "TOP"],
      ["DIELECTRIC_1", "INNER"],
      ["B.CU", "BOTTOM"],
      ["B.MASK", "BOTTOM"],
      ["B.PASTE", "BOTTOM"],
    ]);
  });

  it("gives an IDF board's default stackup TOP, INNER between its outer copper layers, and BOTTOM", () => {
    const { project } = buildIdfProject({ emnText: readIdfFixture("StickHub_mm.emn"), emnFileName: "StickHub_mm.emn", empText: null });
    expect(sides(project.board.stackup?.layers).map(([, side]) => side)).toEqual(["TOP", "INNER", "INNER", "INNER", "INNER", "INNER", "BOTTOM"]);
  });

  it("reads the side from the layer's place, whatever side a stored or edited stackup gives it", () => {
    // A mask added in the editor above the top copper keeps the editor's INNER as stored.
    const stored = [
      layer("Mask", { type: "soldermask", side: "INNER" }),
      layer("Top", { side: "BOTTOM" }),
      layer("Core", { type: "dielectric", side: "TOP" }),
      layer("Bottom", { side: "UNKNOWN" }),
    ];
    expect(sides(stored)).toEqual([["Mask", "TOP"], ["Top", "TOP"], ["Core", "INNER"], ["Bottom", "BOTTOM"]]);
  });
});

describe("layerColour", () => {
  it.each([
    ["dielectric", "copper", "#d9d1c4"],
    ["dielectric", "FR-4", "#d9d1c4"],
    ["mixed", "", "#d38b2f"],
    ["solder_mask", "", "#5d6877"],
    ["paste", "", "#5d6877"],
    ["silk_screen", "", "#c9b79a"],
    ["document", "", "#8ba2b5"],
    ["other", "Copper foil", "#d38b2f"],
  ])("type %s of material %j is %s", (type, material, colour) => {
    expect(layerColour({ type, material })).toBe(colour);
  });
});

describe("maskFileNames", () => {
  it("gives every layer its own safe name, keeping top_layer.png for the first layer", () => {
    const names = maskFileNames(
      ["Signal 1", "signal  1", "GND", "top", "../../etc/x", "..hidden", "a\\b"].map((name) => ({ name, side: "", type: "", material: "", order: 0 })),
    );
    expect(names).toEqual([
      "signal_1_layer.png",
      "signal_1_2_layer.png",
      "gnd_layer.png",
      "top_2_layer.png",
      "_.._etc_x_layer.png",
      "hidden_layer.png",
      "a_b_layer.png",
    ]);
    expect(new Set(names).size).toBe(names.length);
  });
});

describe("exportMaterialMapFromCanonicalProject", () => {
  it("writes the default layers' masks, the tables and the first mask again, from the board alone", async () => {
    const result = await exportMaterialMapFromCanonicalProject({ project: smallProject(), sourceFileName: "demo.v2.emn" });
    expect(result.filename).toBe("demo.v2_layer_map.zip");
    const files = await zipEntries(result.blob);
    // The first layer's own name is already top_layer.png: one entry holds both.
    expect(Object.keys(files)).toEqual(["top_layer.png", "inner1_layer.png", "bottom_layer.png", "layer_map.csv", "layer_map_pixels.csv"]);
    const summary = new TextDecoder().decode(files["layer_map.csv"]);
    expect(summary.split("\n").slice(1).every((row) => row.endsWith(",board_approximation"))).toBe(true);
    const png = decodePng(files["inner1_layer.png"]);
    expect([png.width, png.height]).toEqual([320, 80]);
  });

  it.each([
    [5, 95],
    [20, 90],
    [0, 100],
  ])("covers the board without an archive as the stackup's copper cover says: %i and %i per cent", async (outer, plane) => {
    const layers = [layer("Top", { coverPercent: outer }), layer("Core", { type: "dielectric", order: 1 }), layer("Plane", { type: "plane", order: 2, coverPercent: plane }), layer("Bottom", { order: 3 })];
    const project = smallProject(layers);
    const files = await zipEntries((await exportMaterialMapFromCanonicalProject({ project })).blob);
    const region = boardRegion(project.board);
    const grid = gridOver(region.box);
    const boardCount = boardCells(grid, region.rings, region.holes).reduce((sum, cell) => sum + cell, 0);
    const share = boardCount / (grid.columns * grid.rows);
    const opaque = (name: string) => {
      const png = decodePng(files[name]);
      let count = 0;
      for (let at = 3; at < png.pixels.length; at += 4) if (png.pixels[at] === 255) count += 1;
      return count;
    };
    expect(opaque("top_layer.png")).toBe(Math.round((outer / 100) * boardCount));
    expect(opaque("plane_layer.png")).toBe(Math.round((plane / 100) * boardCount));
    // A copper layer whose stackup gives no cover keeps the board's approximate pattern.
    expect(opaque("bottom_layer.png")).toBeGreaterThan(0);
    const summary = new TextDecoder().decode(files["layer_map.csv"]).split("\n").slice(1).map((row) => row.split(","));
    expect(summary.map((row) => [row[0], Number(row[8]), row[9]])).toEqual([
      ["Top", expect.closeTo((outer / 100) * share, 3), "board_approximation"],
      ["Core", expect.closeTo(share, 3), "board_approximation"],
      ["Plane", expect.closeTo((plane / 100) * share, 3), "board_approximation"],
      ["Bottom", expect.any(Number), "board_approximation"],
    ]);
  });

  it("matches the golden tables for a board with archive features, and the masks show them", async () => {
    const layers = [layer("Signal 1", { side: "TOP", material: "copper" }), layer("Core, FR-4", { type: "dielectric", material: "FR-4", order: 1 })];
    // A pad of 0.5 mm, a trace of 0.2 mm across the board and a 3 × 2 mm surface: 10.2 of
    // the board's 200 mm², 0.051 of its cells; the dielectric is the board less its hole.
    const features = [
      "UNITS=MM",
      "$0 r500",
      "$1 r200",
      "P 12 6 0 P 0 0",
      "L 10 14.5 30 14.5 1 P 0",
      "S P 0",
      "OB 25 7 I",
      "OS 28 7",
      "OS 28 9",
      "OS 25 9",
      "OE",
      "SE",
    ].join("\n");
    const odbFile = zipFile({ "job/steps/pcb/layers/signal_1/features": features, "job/steps/pcb/layers/core/features": "UNITS=MM\n" });
    const result = await exportMaterialMapFromCanonicalProject({ project: smallProject(layers), sourceFileName: null, odbFile });
    expect(result.filename).toBe("demo_layer_map.zip");
    const files = await zipEntries(result.blob);
    expect(Object.keys(files)).toEqual(["signal_1_layer.png", "core,_fr-4_layer.png", "layer_map.csv", "layer_map_pixels.csv", "top_layer.png"]);
    const text = (name: string) => new TextDecoder().decode(files[name]);
    expect(text("layer_map.csv")).toBe(golden("layer_map.csv"));
    expect(text("layer_map_pixels.csv").split("\n").slice(0, 6).join("\n")).toBe(golden("layer_map_pixels_head.csv"));
    expect(files["top_layer.png"]).toEqual(files["signal_1_layer.png"]);

    // Grid 320 × 80 over x 10..30, y 5..15: a cell is 0.0625 mm wide and 0.125 mm high.
    const cell = (x: number, y: number) => [Math.floor((x - 10) / 0.0625), Math.floor((y - 5) / 0.125)] as const;
    const mask = files["signal_1_layer.png"];
    const copper = [0xd3, 0x8b, 0x2f, 255];
    expect(pixel(mask, ...cell(12.01, 6.01))).toEqual(copper); // pad
    expect(pixel(mask, ...cell(20.01, 14.51))).toEqual(copper); // line
    expect(pixel(mask, ...cell(26.51, 8.01))).toEqual(copper); // surface
    expect(pixel(mask, ...cell(20.01, 10.01))).toEqual([255, 255, 255, 0]); // hole of 0.1 mm
    expect(pixel(mask, ...cell(15.01, 10.01))).toEqual([255, 255, 255, 0]); // bare board
    const pixelRows = text("layer_map_pixels.csv").split("\n");
    const alpha = decodePng(mask).pixels.filter((_, index) => index % 4 === 3);
    const occupied = alpha.filter((value) => value === 255).length;
    expect(pixelRows.filter((row) => row.startsWith("Signal 1,")).length).toBe(occupied);
  });

  it("keeps every entry's bytes on a board with arcs, holes, surfaces with holes, a layer of pads and traces only and inch units", async () => {
    const project = smallProject([
      layer("Top Copper", { side: "TOP" }),
      layer("Cœur 1", { type: "dielectric", material: "FR-4", order: 1 }),
      layer("Plane 2", { type: "plane", order: 2 }),
      layer("Bottom", { side: "BOTTOM", order: 3 }),
    ]);
    project.board.outlineLoops = [[pt(0, 0), pt(40, 0), pt(40, 20, { angle: 90 }), pt(30, 30), pt(0, 30)]];
    project.board.drilledHoles = Array.from({ length: 40 }, (_, i) => ({
      dia: 0.2 + (i % 5) * 0.4,
      x: 1 + (i % 8) * 4.7,
      y: 2 + Math.floor(i / 8) * 5.3,
      plating: "PTH",
      assoc: "BOARD",
      type: "VIA",
      owner: "ECAD",
    }));
    // Pads and traces only: no surface, so nothing between them is covered.
    const top = ["UNITS=MM", "$0 r200", "$1 rect600x300", ...Array.from({ length: 60 }, (_, i) => (i % 3 === 0 ? `L ${i * 0.6} ${(i * 7) % 29} ${i * 0.6 + 3} ${(i * 7) % 29} 0 P 0` : `P ${(i * 1.3) % 39} ${(i * 2.9) % 29} 1 P 0 ${i % 4}`))];
    const plane = ["UNITS=MM", "$0 r300", "S P 0", "OB 2 2 I", "OS 36 2", "OS 36 26", "OS 20 12", "OS 2 26", "OE", "OB 8 4 H", "OS 12 4", "OS 12 8", "OS 8 8", "OE", "SE", "L 0 28 40 28 0 P 0"];
    const bottom = ["UNITS=INCH", "$0 r10", "$1 r8", "P 0.5 0.5 0 P 0 0", "L 0.1 1 1.4 1.1 1 P 0", "S P 0", "OB 1 0.2 I", "OS 1.5 0.2", "OS 1.5 0.6", "OE", "SE"];
    const odbFile = zipFile({
      "job/steps/pcb/layers/top_copper/features": top.join("\n"),
      "job/steps/pcb/layers/plane_2/features": plane.join("\n"),
      "job/steps/pcb/layers/bottom/features": bottom.join("\n"),
    });
    const files = await zipEntries((await exportMaterialMapFromCanonicalProject({ project, odbFile })).blob);
    const digests = Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name, createHash("sha256").update(bytes).digest("hex").slice(0, 16)]));
    expect(digests).toEqual({
      "top_copper_layer.png": "09f4545997e99a6c",
      "cœur_1_layer.png": "52706ffacf75c445",
      "plane_2_layer.png": "fb2697be29d16164",
      "bottom_layer.png": "2f058c4b775954c6",
      "layer_map.csv": "f4906c1b801bafec",
      "layer_map_pixels.csv": "d0d9c77c18f43c06",
      "top_layer.png": "09f4545997e99a6c",
    });
  });

  it("leaves a cut-out of the board and an island in it as the board plan has them", async () => {
    // A 20 × 10 board at (10, 5) with a 6 × 6 cut-out holding a 2 × 2 island; one surface covers all.
    const project = smallProject([layer("Top", { side: "TOP" })]);
    const rect = (x0: number, y0: number, x1: number, y1: number) => [pt(x0, y0, { id: 1 }), pt(x1, y0, { id: 1 }), pt(x1, y1, { id: 1 }), pt(x0, y1, { id: 1 })];
    project.board.outlineLoops.push(rect(12, 7, 18, 13), rect(14, 9, 16, 11));
    project.board.drilledHoles = [];
    const odbFile = zipFile({ "job/steps/pcb/layers/top/features": "UNITS=MM\nS P 0\nOB 0 0 I\nOS 40 0\nOS 40 40\nOS 0 40\nOE\nSE" });
    const files = await zipEntries((await exportMaterialMapFromCanonicalProject({ project, odbFile })).blob);
    // 320 × 80 cells over 20 × 10 mm.
    const at = (x: number, y: number) => pixel(files["top_layer.png"], Math.floor((x - 10) * 16), Math.floor((y - 5) * 8))[3];
    expect([at(11, 6), at(13, 8), at(15, 10), at(17, 12), at(25, 12)]).toEqual([255, 0, 255, 0, 255]);
  });

  it("writes a ZIP that unzip reads and tests, the cell table as deflated data", async () => {
    const scratch = mkdtempSync(join(tmpdir(), "ov-layer-map-"));
    afterAll(() => rmSync(scratch, { recursive: true, force: true }));
    const path = join(scratch, "map.zip");
    writeFileSync(path, new Uint8Array(await (await exportMaterialMapFromCanonicalProject({ project: smallProject() })).blob.arrayBuffer()));
    expect(execFileSync("unzip", ["-tq", path], { encoding: "utf8" })).toMatch(/^No errors detected/);
    const listing = execFileSync("zipinfo", ["-v", path], { encoding: "utf8" });
    const methods = [...listing.matchAll(/^ {2}compression method:\s+(\S+)/gm)].map((match) => match[1]);
    // Three masks stored, the summary and the cell table deflated.
    expect(methods).toEqual(["none", "none", "none", "deflated", "deflated"]);
  });

  it("says which symbols it could not draw, layer by layer", async () => {
    const odbFile = zipFile({ "job/steps/pcb/layers/signal_1/features": "UNITS=MM\n$0 mystery_pad\n$1 r100\nP 12 6 0 P 0 0\nP 14 6 1 P 0 0\n" });
    const result = await exportMaterialMapFromCanonicalProject({ project: smallProject([layer("Signal 1")]), odbFile });
    expect(result.warnings).toEqual([
      "Layer Signal 1: the features drawn with symbol mystery_pad are left out of the map; it is no standard symbol and the product does not define it.",
    ]);
    expect((await exportMaterialMapFromCanonicalProject({ project: smallProject([layer("Signal 1")]) })).warnings).toBeUndefined();
  });

  it("fails with the reader's message on an archive it cannot read", async () => {
    const odbFile = new File([new Uint8Array(8)], "board.rar");
    await expect(exportMaterialMapFromCanonicalProject({ project: smallProject(), odbFile })).rejects.toThrow("Unsupported archive format: board.rar");
  });
});

describe("a product whose files name no unit", () => {
  // Everything in inches, as the format reads files without UNITS line when no file names a
  // unit: a 10 × 5 inch board whose top copper is one surface over all of it.
  const product = entriesOf({
    "job/matrix/matrix": "LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n",
    "job/steps/pcb/profile": "OB 0 0 I\nOS 10 0\nOS 10 5\nOS 0 5\nOE\n",
    "job/steps/pcb/layers/top/features": "S P 0\nOB 0 0 I\nOS 10 0\nOS 10 5\nOS 0 5\nOE\nSE\n",
    "job/steps/pcb/layers/comp_+_top/components": "CMP 0 5 2.5 0 N R1 RES\n",
  });

  it("is imported in inches and says so in the project's metadata", () => {
    const { project } = buildOdbProject(previewFromEntries(product, "raw"), "job.tgz");
    expect(project.metadata.units).toBe("INCH");
    expect(project.board.stats).toEqual({ width: 254, height: 127 });
    expect(project.instances.R1).toMatchObject({ x: 127, y: 63.5 });
  });

  it("gives a layer map whose copper lies where the board is drawn", async () => {
    const { project } = buildOdbProject(previewFromEntries(product, "raw"), "job.tgz");
    const odbFile = new File([writeArchive(product, "job.tgz") as BlobPart], "job.tgz");
    const files = await zipEntries((await exportMaterialMapFromCanonicalProject({ project, sourceFileName: "job.tgz", odbFile })).blob);
    const [, top] = new TextDecoder().decode(files["layer_map.csv"]).split("\n");
    const [name, xMin, xMax, yMin, yMax, , , , ratio, source] = top.split(",");
    expect([name, xMin, xMax, yMin, yMax, source]).toEqual(["top", "0", "254", "0", "127", "odb_geometry"]);
    expect(Number(ratio)).toBeGreaterThan(0.95);
  });
});
