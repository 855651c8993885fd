// The layer map of the real products in tests/fixtures/odb (and of the products hand-made
// after other writers' values) against the tests' own plain rasteriser of the same features
// files: the copper coverage of every copper layer agrees within 0.02, and nearly every cell
// does.

import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { readArchive, writeArchive } from "../archive/archive";
import { entryText } from "../archive/archiveEntry";
import { kindOfStackupType } from "../stackup/layerKind";
import { buildOdbProject } from "../odb/odbProject";
import { parseOdbPreview } from "../odb/preview";
import { entriesOfFolder } from "../../testSupport/odb/testEntries";
import { boardRegion, gridOver } from "./layerMapGrid";
import { exportMaterialMapFromCanonicalProject, mapLayersOf, maskFileNames } from "./layerMap";
import { boardCells } from "./layerMask";
import { testRasterise } from "../../testSupport/export/testFeatureRaster";
import { decodePng, zipEntries } from "../../testSupport/export/testPng";

const FIXTURES = fileURLToPath(new URL("../../../tests/fixtures/odb/", import.meta.url));
/** A real product's archive as it is; a hand-made product's folder packed as a gzip tar. */
const archiveFile = (name: string) =>
  name.endsWith("/")
    ? new File([writeArchive(entriesOfFolder(FIXTURES + name.slice(0, -1)), `${name.slice(0, -1)}.tgz`) as BlobPart], `${name.slice(0, -1)}.tgz`)
    : new File([readFileSync(FIXTURES + name)], name);

/** Whether the matrix gives the named layer POLARITY=NEGATIVE, by the test's own reading of its blocks. */
function isNegative(matrix: string, layer: string): boolean {
  return [...matrix.matchAll(/LAYER\s*\{([^}]*)\}/g)].some((block) => new RegExp(`NAME=${layer.replace(/[+]/g, "\\+")}\\s`, "i").test(block[1]) && /POLARITY=NEGATIVE/i.test(block[1]));
}

interface LayerRow {
  coverage: number;
  source: string;
}

describe.each(["altium_stage.tgz", "altium_stage.zip", "kicad_kitchen_sink.tgz", "pads_valor_8layer/", "altium_older_4layer/"])("the layer map of %s", (name) => {
  it("covers each copper layer as a plain rasteriser of its features does", async () => {
    const file = archiveFile(name);
    const { project } = buildOdbProject(await parseOdbPreview(file, { rotationMode: "auto" }), file.name);
    const files = await zipEntries((await exportMaterialMapFromCanonicalProject({ project, sourceFileName: file.name, odbFile: file })).blob);
    const rows = new Map<string, LayerRow>(
      new TextDecoder()
        .decode(files["layer_map.csv"])
        .split("\n")
        .slice(1)
        .map((row) => row.split(","))
        .map((fields) => [fields[0], { coverage: Number(fields[8]), source: fields[9] }]),
    );
    const entries = await readArchive(file);
    const matrix = entryText(entries.find((entry) => entry.path.toLowerCase().endsWith("matrix/matrix")) as (typeof entries)[number]);
    const region = boardRegion(project.board);
    const grid = gridOver(region.box);
    const board = boardCells(grid, region.rings, region.holes);
    const copper = (project.board.stackup?.layers ?? []).filter((layer) => kindOfStackupType(layer.type) === "copper");
    expect(copper.length).toBeGreaterThanOrEqual(2);
    for (const layer of copper) {
      const folder = `/layers/${layer.name.toLowerCase()}/features`;
      const texts = entries.filter((entry) => entry.path.toLowerCase().endsWith(folder)).map(entryText);
      expect(texts, layer.name).toHaveLength(1);
      const expected = testRasterise(grid, texts, isNegative(matrix, layer.name), board);
      const coverage = expected.reduce((sum, cell) => sum + cell, 0) / expected.length;
      const row = rows.get(layer.name) as LayerRow;
      expect(row.source, layer.name).toBe("odb_geometry");
      expect(Math.abs(row.coverage - coverage), `${layer.name}: map ${row.coverage}, plain rasteriser ${coverage.toFixed(4)}`).toBeLessThan(0.02);
      // Cell by cell: the mask's opaque pixels are its occupied cells.
      const layers = mapLayersOf(project.board.stackup?.layers);
      const png = decodePng(files[maskFileNames(layers)[layers.findIndex((mapped) => mapped.name === layer.name)]]);
      let differing = 0;
      for (let cell = 0; cell < expected.length; cell += 1) if ((png.pixels[cell * 4 + 3] === 255 ? 1 : 0) !== expected[cell]) differing += 1;
      expect(differing / expected.length, `${layer.name}: ${differing} cells differ`).toBeLessThan(0.005);
    }
  }, 60_000);
});
