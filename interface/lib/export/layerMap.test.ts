import { readFileSync } from "node:fs";
import { join } from "node:path";
import { zipSync } from "fflate";
import { describe, expect, it } from "vitest";
import type { ProjectPayload, StackupLayer } from "../model/types";
import { pt, testProject } from "../model/testProjects";
import { encodeText } from "../odb/archiveEntry";
import { exportMaterialMapFromCanonicalProject, layerColour, mapLayersOf, maskFileNames } from "./layerMap";
import { decodePng, zipEntries } from "./testPng";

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
      { name: "L1", side: "UNKNOWN", type: "other", material: "copper", order: 0 },
    ]);
  });
});

describe("layerColour", () => {
  it.each([
    ["dielectric", "copper", "#d38b2f"],
    ["dielectric", "FR-4", "#d9d1c4"],
    ["solder_mask", "", "#5d6877"],
    ["silk_screen", "", "#c9b79a"],
    ["document", "", "#8ba2b5"],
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

  it("matches the golden tables for a board with archive features, and the masks show them", async () => {
    const layers = [layer("Signal 1", { side: "TOP", material: "copper" }), layer("Core, FR-4", { type: "dielectric", material: "FR-4", order: 1 })];
    const features = [
      "UNITS=MM",
      "P 12 6 r100",
      "L 10 14.5 30 14.5 r200",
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

  it("fails with the reader's message on an archive it cannot read", async () => {
    const odbFile = new File([new Uint8Array(8)], "board.rar");
    await expect(exportMaterialMapFromCanonicalProject({ project: smallProject(), odbFile })).rejects.toThrow("Unsupported archive format: board.rar");
  });
});
