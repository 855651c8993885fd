// Import, Export ODB++, import again: the re-exported product must give the same board
// (outline, holes, thickness), every part where it was (position, side, rotation) and the
// same stackup, layer for layer, keep the folder of every layer its matrix lists that it
// keeps, and draw each kept layer in the layer map as the source does. Run on each real
// product of the fixtures and on the hand-made ones.

import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { readArchive, writeArchive } from "../archive/archive";
import { entryText } from "../archive/archiveEntry";
import { createEmptyProject, type StackupLayer } from "../model/types";
import { kindOfMatrixLayer } from "../stackup/layerKind";
import { parseOdbPreview } from "../odb/preview";
import type { OdbPreviewComponent } from "../odb/packages";
import { layerOfPath, openOdbProduct } from "../odb/product";
import { entriesOfFolder } from "../../testSupport/odb/testEntries";
import { projectThermalTable } from "./common";
import { exportFloefdOdbArchive } from "./floefdOdb";
import { boardRegion, gridOver } from "./layerMapGrid";
import { boardCells } from "./layerMask";
import { productLayerMap } from "../../testSupport/export/testProductMap";
import { testRasterise } from "../../testSupport/export/testFeatureRaster";

const realArchive = (name: string) => new File([readFileSync(fixturePath(`odb/${name}`))], name);
const packedFolder = (folder: string, name: string, leaveOut?: RegExp) =>
  new File([writeArchive(entriesOfFolder(fixturePath(`odb/${folder}`)).filter((entry) => !leaveOut?.test(entry.path)), name) as BlobPart], name);

// The layers are what is checked here, not the records' values.
const NO_THERMAL_TABLE = projectThermalTable(createEmptyProject());

const PRODUCTS: Array<[string, () => File, string]> = [
  ["altium_stage.tgz", () => realArchive("altium_stage.tgz"), "altium_stage/"],
  ["altium_stage.zip", () => realArchive("altium_stage.zip"), "altium_stage/"],
  ["kicad_kitchen_sink.tgz", () => realArchive("kicad_kitchen_sink.tgz"), "odb-kitchen-sink/"],
  ["hz_enmity44.tgz", () => realArchive("hz_enmity44.tgz"), "hz_enmity44/"],
  // Every SMD pad a user symbol of symbols/.
  ["hz_rp2040_atto.tgz", () => realArchive("hz_rp2040_atto.tgz"), "hz_rp2040_atto/"],
  // Rigid, flex and bend areas and a stiffener, each TYPE=MASK with its role in ADD_TYPE.
  ["handmade_rigid_flex", () => packedFolder("handmade_rigid_flex", "handmade_rigid_flex.tgz"), "handmade_rigid_flex/"],
  ["pads_valor_8layer", () => packedFolder("pads_valor_8layer", "pads_valor_8layer.tgz"), "pads_valor_8layer/"],
  ["altium_older_4layer", () => packedFolder("altium_older_4layer", "altium_older_4layer.zip"), "altium_older_4layer/"],
  // Bottom packages drawn from the bottom: the toeprints must still place them after the export.
  ["bottom_view_packages", () => packedFolder("bottom_view_packages", "bottom_view_packages.tgz"), "bottom_view_packages/"],
  // Files without UNITS lines are in misc/info's unit, else in inches: the stackup text the
  // export adds (in mm) must not change how they read.
  ["altium_inch_no_units", () => packedFolder("altium_inch_no_units", "altium_inch_no_units.tgz"), "altium_inch_no_units/"],
  ["altium_inch_no_units without misc/info", () => packedFolder("altium_inch_no_units", "no_info.zip", /misc\/info$/), "altium_inch_no_units/"],
];

const physical = (layer: StackupLayer) => [
  layer.name,
  layer.order,
  layer.type,
  layer.side,
  layer.thickness,
  layer.copperThickness,
  layer.dielectricThickness,
  layer.material,
  layer.er,
  layer.lossTangent,
];

const placed = (component: OdbPreviewComponent) => [component.refDes, component.x, component.y, component.side, component.rotation];

// Component layers stay too: their records receive the thermal attributes.
const STAYING = new Set(["copper", "dielectric", "drill", "rout", "area", "stiffener", "component"]);

describe("Export ODB++ and import again", () => {
  it.each(PRODUCTS)("%s gives the same board, parts where they were, and the same stackup, layer for layer", async (_name, source, folder) => {
    const file = source();
    const first = await parseOdbPreview(file);
    expect(first.stackup?.layers.length).toBeGreaterThan(0);
    const exported = await exportFloefdOdbArchive(file, {
      exportMode: "thermal-layers",
      activeRefDes: first.components.map((component) => component.refDes),
      stackup: first.stackup,
      thermalTable: NO_THERMAL_TABLE,
    });
    const entries = await readArchive(new File([exported.blob], exported.filename));
    // The stackup text lies in the product's own folder, beside its matrix.
    const texts = entries.filter((entry) => /(?:^|\/)misc\/stackup$/i.test(entry.path)).map((entry) => entry.path);
    expect(texts).toEqual([`${folder}misc/stackup`]);
    expect(entries.every((entry) => entry.path.startsWith(folder))).toBe(true);

    const again = await parseOdbPreview(new File([exported.blob], exported.filename));
    expect(again.stackup?.layers.map(physical)).toEqual(first.stackup?.layers.map(physical));
    expect(again.stackup?.totalThickness).toBe(first.stackup?.totalThickness);
    expect(again.pcbStats).toEqual(first.pcbStats);
    expect(again.boardOutline).toEqual(first.boardOutline);
    expect(again.drilledHoles).toEqual(first.drilledHoles);
    expect(again.components.map(placed)).toEqual(first.components.map(placed));
  }, 30_000);

  it.each(PRODUCTS)("%s keeps the folder of every copper, dielectric, drill, rout, area, stiffener and component layer its matrix lists, and no other", async (_name, source) => {
    const file = source();
    const sourceEntries = await readArchive(file);
    const exported = await exportFloefdOdbArchive(file, { exportMode: "thermal-layers", thermalTable: NO_THERMAL_TABLE });
    const entries = await readArchive(new File([exported.blob], exported.filename));
    const folders = (list: typeof entries) => new Set(list.map((entry) => layerOfPath(entry.path)?.toLowerCase()).filter((name) => name !== undefined));
    const before = folders(sourceEntries);
    const after = folders(entries);
    const rows = openOdbProduct(entries).matrixRows.filter((row) => row.context === "BOARD" && before.has(row.name.toLowerCase()));
    for (const row of rows) {
      expect(after.has(row.name.toLowerCase()), `${row.name} (${row.type})`).toBe(STAYING.has(kindOfMatrixLayer(row) ?? ""));
    }
    expect(entryText(entries.find((entry) => /matrix\/matrix$/.test(entry.path))!)).toBe(entryText(sourceEntries.find((entry) => /matrix\/matrix$/.test(entry.path))!));
  }, 30_000);
});

// The layer map of the re-import draws each layer the export keeps from the same features,
// the pads drawn with the product's own symbols included, and so covers it as the source does.
describe("the layer map of an exported product", () => {
  it.each(PRODUCTS)("%s: each layer kept is drawn as in the source, and no symbol is missing", async (_name, source) => {
    const file = source();
    const sourceEntries = await readArchive(file);
    const first = await productLayerMap(sourceEntries, file.name);
    const exported = await exportFloefdOdbArchive(file, { exportMode: "thermal-layers", stackup: first.project.board.stackup, thermalTable: NO_THERMAL_TABLE });
    const exportedEntries = await readArchive(new File([exported.blob], exported.filename));
    const again = await productLayerMap(exportedEntries, exported.filename);
    const keptFolders = new Set(exportedEntries.map((entry) => layerOfPath(entry.path)?.toLowerCase()));
    const kept = [...again.rows.keys()].filter((name) => keptFolders.has(name.toLowerCase()));
    for (const name of kept) expect(again.rows.get(name)?.[8], name).toBe(first.rows.get(name)?.[8]);
    expect(again.warnings).toEqual([]);
  }, 60_000);

  it("hz_rp2040_atto.tgz: the re-import's top copper is cell for cell what the tests' rasteriser draws of the source", async () => {
    const sourceEntries = await readArchive(realArchive("hz_rp2040_atto.tgz"));
    const exported = await exportFloefdOdbArchive(realArchive("hz_rp2040_atto.tgz"), { exportMode: "thermal-layers", thermalTable: NO_THERMAL_TABLE });
    const again = await productLayerMap(await readArchive(new File([exported.blob], exported.filename)), exported.filename);
    const region = boardRegion(again.project.board);
    const grid = gridOver(region.box);
    const symbols = Object.fromEntries(
      sourceEntries.flatMap((entry) => {
        const name = /(?:^|\/)symbols\/([^/]+)\/features$/i.exec(entry.path)?.[1];
        return name ? [[name.toLowerCase(), entryText(entry)]] : [];
      }),
    );
    const texts = sourceEntries.filter((entry) => /layers\/signal_top\/features$/i.test(entry.path)).map(entryText);
    const expected = testRasterise(grid, texts, false, boardCells(grid, region.rings, region.holes), symbols);
    const png = again.maskOf("signal_top");
    let differing = 0;
    let covered = 0;
    for (let cell = 0; cell < expected.length; cell += 1) {
      if ((png.pixels[cell * 4 + 3] === 255 ? 1 : 0) !== expected[cell]) differing += 1;
      covered += expected[cell];
    }
    expect(covered / expected.length).toBeGreaterThan(0.5);
    expect(differing).toBe(0);
  }, 60_000);
});
