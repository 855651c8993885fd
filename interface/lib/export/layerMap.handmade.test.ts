// The layer map of a small hand-made inch product (tests/fixtures/odb/handmade_inch): each
// rule of drawing a layer from its features shows on one of its layers, and each layer's
// coverage is the area its features cover by plain geometry (see the comments of its
// features files), as the tests' own rasteriser also finds it.

import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import { encodeText, entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { splitLines } from "../core/textLines";
import type { ProjectPayload } from "../model/types";
import { entriesOfFolder } from "../../testSupport/odb/testEntries";
import { boardRegion, gridOver } from "./layerMapGrid";
import { boardCells } from "./layerMask";
import { testRasterise } from "../../testSupport/export/testFeatureRaster";
import { productLayerMap, type ProductMap } from "../../testSupport/export/testProductMap";

const entries: ArchiveEntry[] = entriesOfFolder(fileURLToPath(new URL("../../../tests/fixtures/odb/handmade_inch", import.meta.url)));

const SQ_IN = 3; // the board: 2 × 1.5 inch
const circle = (r: number) => Math.PI * r * r;
/** Each layer's covered area in square inches, from its features' plain geometry. */
const AREA: Record<string, number> = {
  TOP: 0.5 - circle(0.05) + (0.06 + circle(0.05)) + (circle(0.05) + 0.01) + 0.04 + (0.09 - 0.01) + circle(0.05),
  "LAYER-2": 1.6 * 1.1 - circle(0.25),
  GND: SQ_IN - 6 * circle(0.1) - 0.36 + circle(0.1),
  "LAYER-4": 0,
  BOTTOM: 4 * (circle(0.15) - circle(0.05)) + Math.PI * 0.3 * 0.1 + circle(0.05),
  // A solder mask's pads are its openings: the mask covers the board but them.
  SMT: SQ_IN - 1.1 * 0.6,
  SPT: 0.9 * 0.4,
  SMB: SQ_IN,
  D1: SQ_IN,
  D2: SQ_IN,
  D3: SQ_IN,
  D4: SQ_IN,
};

describe("the layer map of the hand-made inch product", () => {
  let project: ProjectPayload;
  let rows: Map<string, string[]>;
  /** The mask of a layer by its name ("top_layer.png" is the first layer's copy; TOP has a name of its own). */
  let maskOf: ProductMap["maskOf"];

  beforeAll(async () => {
    ({ project, rows, maskOf } = await productLayerMap(entries, "handmade_inch.tgz"));
  });

  it("reads the board in inches, and its stackup with the MIXED layer as copper", () => {
    expect(project.board.stackup?.layers.map((layer) => layer.name)).toEqual(["SMT", "SPT", "TOP", "D1", "LAYER-2", "D2", "GND", "D3", "LAYER-4", "D4", "BOTTOM", "SMB"]);
    expect(project.metadata.units).toBe("INCH");
    expect(project.board.stats?.width).toBeCloseTo(50.8, 9);
    expect(project.board.stats?.height).toBeCloseTo(38.1, 9);
  });

  it.each(Object.entries(AREA))("covers %s as its features' geometry does", (name, area) => {
    const row = rows.get(name) as string[];
    expect(row[9]).toBe("odb_geometry");
    expect(Number(row[8])).toBeCloseTo(area / SQ_IN, 2);
  });

  it.each(["TOP", "LAYER-2", "GND", "BOTTOM"])("draws %s cell for cell as the tests' plain rasteriser does", (name) => {
    const region = boardRegion(project.board);
    const grid = gridOver(region.box);
    const board = boardCells(grid, region.rings, region.holes);
    const texts = entries.filter((entry) => entry.path.endsWith(`/layers/${name.toLowerCase()}/features`)).map(entryText);
    const bigPad = entryText(entries.find((entry) => entry.path.endsWith("symbols/big_pad/features")) as ArchiveEntry);
    const expected = testRasterise(grid, texts, name === "GND", board, { big_pad: bigPad });
    const png = maskOf(name);
    let differing = 0;
    for (let cell = 0; cell < expected.length; cell += 1) if ((png.pixels[cell * 4 + 3] === 255 ? 1 : 0) !== expected[cell]) differing += 1;
    // Cells whose centres fall within a polygon's chord of a curve may differ, nothing else.
    expect(differing / expected.length).toBeLessThan(0.001);
  });

  it("clears and adds material in file order, and a negative plane where its features are not", () => {
    // 213 × 120 cells over 50.8 × 38.1 mm.
    const at = (name: string, xInch: number, yInch: number) => {
      const png = maskOf(name);
      const column = Math.floor(((xInch * 25.4) / 50.8) * png.width);
      const row = Math.floor(((yInch * 25.4) / 38.1) * png.height);
      return png.pixels[(row * png.width + column) * 4 + 3] === 255;
    };
    // TOP: the clearing pad in the big pad's middle, the big pad round it; the user symbol's hole and its ring.
    expect([at("TOP", 0.6, 0.5), at("TOP", 0.9, 0.5), at("TOP", 0.5, 1.1), at("TOP", 0.62, 1.1)]).toEqual([false, true, false, true]);
    // GND: copper round a clearance, none at its centre, and copper put back in the square clearance's middle.
    expect([at("GND", 0.3, 0.6), at("GND", 0.3, 0.3), at("GND", 1.4, 0.8), at("GND", 1.6, 0.8)]).toEqual([true, false, false, true]);
  });

  it("gives each kind of layer its material and colour, and identical dielectrics one mask", () => {
    const material = (name: string) => (rows.get(name) as string[])[5];
    expect(["TOP", "LAYER-2", "SMT", "SPT", "D1"].map(material)).toEqual(["copper", "copper", "Solder Mask", "Solder Paste", "FR-4"]);
    const colour = (name: string) => {
      const png = maskOf(name);
      const opaque = png.pixels.findIndex((value, index) => index % 4 === 3 && value === 255) - 3;
      return [...png.pixels.subarray(opaque, opaque + 3)];
    };
    expect(colour("LAYER-2")).toEqual([0xd3, 0x8b, 0x2f]);
    expect(colour("SMT")).toEqual([0x5d, 0x68, 0x77]);
    expect(["D2", "D3", "D4"].map(maskOf)).toEqual([maskOf("D1"), maskOf("D1"), maskOf("D1")]);
  });
});

// One line splitter for every reader: the product with every file's lines ended by carriage
// returns alone is the same map, layer for layer.
describe("the layer map of the hand-made inch product whose lines end in carriage returns", () => {
  it("is the map of the product as written", async () => {
    const ended = entries.map((entry) => ({ ...entry, data: encodeText(splitLines(entryText(entry)).join("\r")) }));
    const written = await productLayerMap(entries, "handmade_inch.tgz");
    const read = await productLayerMap(ended, "handmade_inch.tgz");
    expect(read.rows).toEqual(written.rows);
    expect(Number(read.rows.get("TOP")?.[8])).toBeGreaterThan(0);
    for (const name of Object.keys(AREA)) expect(read.maskOf(name).pixels).toEqual(written.maskOf(name).pixels);
  });
});
