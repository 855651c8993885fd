// The layer map of a small hand-made rigid-flex product (tests/fixtures/odb/handmade_rigid_flex),
// whose rigid, flex and bend areas and stiffener are typed MASK with their role in ADD_TYPE,
// as the format's own rigid-flex sample types them: those layers are drawn as their features
// and named by their role; only a mask without such a role is a solder mask, drawn as the
// board less its openings. Each coverage is the area of the features' plain geometry (see the
// comments of the features files) and, cell for cell, what the tests' own rasteriser draws.

import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import { encodeText, entryText, type ArchiveEntry } from "../archive/archiveEntry";
import type { ProjectPayload, StackupLayer } from "../model/types";
import { applyStackupEdits, prepareStackupEditorLayers } from "../stackup/stackup";
import { entriesOfFolder } from "../../testSupport/odb/testEntries";
import { boardRegion, gridOver } from "./layerMapGrid";
import { boardCells } from "./layerMask";
import { testRasterise } from "../../testSupport/export/testFeatureRaster";
import { productLayerMap, type ProductMap } from "../../testSupport/export/testProductMap";

const entries: ArchiveEntry[] = entriesOfFolder(fileURLToPath(new URL("../../../tests/fixtures/odb/handmade_rigid_flex", import.meta.url)));

const BOARD_MM2 = 40 * 20;

// name, stackup type, material shown, area in mm², drawn as the board less its features
const LAYERS: Array<[string, string, string, number, boolean]> = [
  ["RIGID_AREA", "rigid_area", "Rigid Area", 2 * 12 * 20, false],
  ["FLEX_AREA", "flex_area", "Flex Area", 16 * 20, false],
  ["BEND_AREA", "bend_area", "Bend Area", 4 * 20, false],
  ["STIFFENER", "stiffener", "Stiffener", 8.5 * 3.8, false],
  ["SMT", "mask", "Solder Mask", BOARD_MM2 - 4 * 1.7 * 1.2, true],
  ["SMB", "mask", "Solder Mask", BOARD_MM2 - 16, true],
];

describe("the layer map of the hand-made rigid-flex product", () => {
  let project: ProjectPayload;
  let rows: Map<string, string[]>;
  let maskOf: ProductMap["maskOf"];

  beforeAll(async () => {
    ({ project, rows, maskOf } = await productLayerMap(entries, "handmade_rigid_flex.tgz"));
  });

  it.each(LAYERS)("draws %s (%s) as %s, covering its features' area", (name, type, material, area) => {
    const row = rows.get(name) as string[];
    expect([row[5], row[6], row[9]]).toEqual([material, type, "odb_geometry"]);
    // Edges falling between cell centres move a row of cells at most.
    expect(Math.abs(Number(row[8]) - area / BOARD_MM2)).toBeLessThan(0.004);
  });

  it.each(LAYERS)("draws %s cell for cell as the tests' plain rasteriser does", (name, _type, _material, _area, openings) => {
    const region = boardRegion(project.board);
    const grid = gridOver(region.box);
    const board = boardCells(grid, region.rings, region.holes);
    const texts = entries.filter((entry) => entry.path.endsWith(`/layers/${name.toLowerCase()}/features`)).map(entryText);
    const expected = testRasterise(grid, texts, openings, board);
    const png = maskOf(name);
    let differing = 0;
    for (let cell = 0; cell < expected.length; cell += 1) if ((png.pixels[cell * 4 + 3] === 255 ? 1 : 0) !== expected[cell]) differing += 1;
    expect(differing).toBe(0);
  });

  it("adds no thickness of the areas and the stiffener to the board's stackup, nor through the stackup editor", () => {
    const stackup = project.board.stackup;
    const roles = (layers: readonly StackupLayer[]) => layers.filter((layer) => /area|stiffener/.test(layer.type)).map((layer) => [layer.name, layer.type, layer.material, layer.thickness ?? 0]);
    const expected = [
      ["RIGID_AREA", "rigid_area", "Rigid Area", 0],
      ["FLEX_AREA", "flex_area", "Flex Area", 0],
      ["BEND_AREA", "bend_area", "Bend Area", 0],
      ["STIFFENER", "stiffener", "Stiffener", 0],
    ];
    expect(roles(stackup?.layers ?? [])).toEqual(expected);
    const applied = applyStackupEdits(prepareStackupEditorLayers(stackup, undefined), "");
    expect(roles(applied.stackup.layers)).toEqual(expected);
  });
});

// The format owner's sample draws its stiffener as four thin lines round the piece. On an area
// or stiffener layer a closed outline is the piece it encloses, its lines on its edge; on a
// copper layer the same lines are only lines. The expected cells are the tests' rasteriser's
// of the piece written as a surface, with the lines drawn over it.
describe("the layer map of an area or stiffener drawn as its outline", () => {
  const RECTANGLE_MM = "UNITS=MM\n$0 r127\nL 2 2 10.5 2 0 P 0\nL 10.5 2 10.5 5.8 0 P 0\nL 10.5 5.8 2 5.8 0 P 0\nL 2 5.8 2 2 0 P 0\n";
  const RECTANGLE_SURFACE = "UNITS=MM\nS P 0\nOB 2 2 I\nOS 10.5 2\nOS 10.5 5.8\nOS 2 5.8\nOS 2 2\nOE\nSE\n";
  // 0.1 to 0.4 inch by 0.1 to 0.25 inch, in an inch file: the ends meet in the file's own unit.
  const RECTANGLE_INCH = "UNITS=INCH\n$0 r5\nL 0.1 0.1 0.4 0.1 0 P 0\nL 0.4 0.1 0.4 0.25 0 P 0\nL 0.4 0.25 0.1 0.25 0 P 0\nL 0.1 0.25 0.1 0.1 0 P 0\n";
  const RECTANGLE_INCH_SURFACE = "UNITS=INCH\nS P 0\nOB 0.1 0.1 I\nOS 0.4 0.1\nOS 0.4 0.25\nOS 0.1 0.25\nOS 0.1 0.1\nOE\nSE\n";
  const CIRCLE = "UNITS=MM\n$0 r127\nA 7.5 10 7.5 10 6 10 0 P 0 Y\n";
  const CIRCLE_SURFACE = "UNITS=MM\nS P 0\nOB 7.5 10 I\nOC 7.5 10 6 10 Y\nOE\nSE\n";
  const STROKE_MM = 0.127;

  // what is drawn, the layer, its features, the piece they enclose (null: none) and the area drawn in mm²
  const CASES: Array<[string, string, string, string | null, number]> = [
    ["a stiffener of four lines", "STIFFENER", RECTANGLE_MM, RECTANGLE_SURFACE, (8.5 + STROKE_MM) * (3.8 + STROKE_MM)],
    ["a stiffener of four lines in an inch file", "STIFFENER", RECTANGLE_INCH, RECTANGLE_INCH_SURFACE, (7.62 + STROKE_MM) * (3.81 + STROKE_MM)],
    ["a flex area of one full-circle arc", "FLEX_AREA", CIRCLE, CIRCLE_SURFACE, Math.PI * (1.5 + STROKE_MM / 2) ** 2],
    ["the same four lines on a copper layer", "BOTTOM", RECTANGLE_MM, null, 2 * (8.5 + 3.8) * STROKE_MM],
  ];

  it.each(CASES)("draws %s (%s) as the tests' rasteriser draws the piece it encloses", async (_label, layer, text, enclosed, area) => {
    const path = `handmade_rigid_flex/steps/pcb/layers/${layer.toLowerCase()}/features`;
    const outlined = entries.map((entry) => (entry.path === path ? { path, data: encodeText(text) } : entry));
    const map = await productLayerMap(outlined, "outlined.tgz");
    const region = boardRegion(map.project.board);
    const grid = gridOver(region.box);
    const expected = testRasterise(grid, enclosed === null ? [text] : [enclosed, text], false, boardCells(grid, region.rings, region.holes));
    const png = map.maskOf(layer);
    let differing = 0;
    for (let cell = 0; cell < expected.length; cell += 1) if ((png.pixels[cell * 4 + 3] === 255 ? 1 : 0) !== expected[cell]) differing += 1;
    expect(differing).toBe(0);
    expect(Math.abs(Number(map.rows.get(layer)?.[8]) - area / BOARD_MM2)).toBeLessThan(0.004);
  });
});

// A layer may carry a profile of its own (steps/pcb/layers/<layer>/profile): its material lies
// inside that profile only, while the board's profile serves every layer without one. Here
// the core and the masks stop at the two rigid ends (x 0 to 12 and 28 to 40 mm), the bottom
// copper at a frame with a window. The expected cells come from the tests' rasteriser: the
// layer's profile drawn as a surface is the layer's board, and its features are drawn on that.
describe("the layer map of layers with profiles of their own", () => {
  const RIGID_ENDS = "UNITS=MM\nOB 0 0 I\nOS 12 0\nOS 12 20\nOS 0 20\nOS 0 0\nOE\nOB 28 0 I\nOS 40 0\nOS 40 20\nOS 28 20\nOS 28 0\nOE\n";
  // 26 to 40 by 0 to 20 mm, less a window of 30 to 36 by 6 to 14 mm.
  const FRAME = "UNITS=MM\nOB 26 0 I\nOS 40 0\nOS 40 20\nOS 26 20\nOS 26 0\nOE\nOB 30 6 H\nOS 36 6\nOS 36 14\nOS 30 14\nOS 30 6\nOE\n";
  const asSurface = (profile: string) => profile.replace("UNITS=MM\n", "UNITS=MM\nS P 0\n") + "SE\n";
  const PROFILES: Record<string, string> = { CORE: RIGID_ENDS, SMT: RIGID_ENDS, SMB: RIGID_ENDS, BOTTOM: FRAME };
  const profiled = [
    ...entries,
    ...Object.entries(PROFILES).map(([layer, text]) => ({ path: `handmade_rigid_flex/steps/pcb/layers/${layer.toLowerCase()}/profile`, data: encodeText(text) })),
  ];
  let map: ProductMap;
  let grid: ReturnType<typeof gridOver>;
  let board: Uint8Array;

  beforeAll(async () => {
    map = await productLayerMap(profiled, "profiled.tgz");
    const region = boardRegion(map.project.board);
    grid = gridOver(region.box);
    board = boardCells(grid, region.rings, region.holes);
  });

  const featuresOf = (layer: string) => entries.filter((entry) => entry.path.endsWith(`/layers/${layer.toLowerCase()}/features`)).map(entryText);

  // layer, drawn as its board less its features, area in mm²
  const CASES: Array<[string, boolean, number]> = [
    ["CORE", true, 2 * 12 * 20],
    ["SMT", true, 2 * 12 * 20 - 4 * 1.7 * 1.2],
    ["SMB", true, 2 * 12 * 20 - 16],
    ["BOTTOM", false, 10 * 16 - 6 * 8],
    ["RIGID_AREA", false, 2 * 12 * 20],
    ["TOP", false, -1],
  ];

  it.each(CASES)("draws %s inside its own profile where it has one, else inside the board's", (layer, openings, area) => {
    const profile = PROFILES[layer];
    const layerBoard = profile === undefined ? board : testRasterise(grid, [asSurface(profile)], false, board);
    const texts = featuresOf(layer);
    const expected = texts.length === 0 ? layerBoard : testRasterise(grid, texts, openings, layerBoard);
    const png = map.maskOf(layer);
    let differing = 0;
    let covered = 0;
    for (let cell = 0; cell < expected.length; cell += 1) {
      const drawn = png.pixels[cell * 4 + 3] === 255 ? 1 : 0;
      covered += drawn;
      if (drawn !== expected[cell]) differing += 1;
    }
    expect(differing).toBe(0);
    const ratio = Number(map.rows.get(layer)?.[8]);
    expect(Math.abs(ratio - covered / expected.length)).toBeLessThan(1e-4);
    if (area >= 0) expect(Math.abs(ratio - area / BOARD_MM2)).toBeLessThan(0.004);
  });

  it("keeps the board's own outline and size", () => {
    expect(map.project.board.stats).toMatchObject({ width: 40, height: 20 });
  });
});
