// The layer map of the real products in tests/fixtures/odb against the tests' own plain
// rasteriser of the same features files: the copper coverage of every copper layer agrees
// within 0.02, and nearly every cell does.

import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { readArchive } from "../archive/archive";
import { entryText } from "../archive/archiveEntry";
import { kindOfStackupType } from "../odb/layerKind";
import { buildOdbProject } from "../odb/odbProject";
import { parseOdbPreview } from "../odb/preview";
import { boardRegion, gridOver } from "./layerMapGrid";
import { exportMaterialMapFromCanonicalProject } from "./layerMap";
import { boardCells } from "./layerMask";
import { testRasterise } from "./testFeatureRaster";
import { decodePng, zipEntries } from "./testPng";

const FIXTURES = fileURLToPath(new URL("../../../tests/fixtures/odb/", import.meta.url));
const archiveFile = (name: string) => new File([readFileSync(FIXTURES + name)], name);

interface LayerRow {
  coverage: number;
  source: string;
}

describe.each(["altium_stage.tgz", "altium_stage.zip", "kicad_kitchen_sink.tgz"])("the layer map of %s", (name) => {
  it("covers each copper layer as a plain rasteriser of its features does", async () => {
    const file = archiveFile(name);
    const { project } = buildOdbProject(await parseOdbPreview(file, { rotationMode: "auto" }), name);
    const files = await zipEntries((await exportMaterialMapFromCanonicalProject({ project, sourceFileName: name, odbFile: file })).blob);
    const rows = new Map<string, LayerRow>(
      new TextDecoder()
        .decode(files["layer_map.csv"])
        .split("\n")
        .slice(1)
        .map((row) => row.split(","))
        .map((fields) => [fields[0], { coverage: Number(fields[8]), source: fields[9] }]),
    );
    const entries = await readArchive(file);
    const region = boardRegion(project.board);
    const grid = gridOver(region.box);
    const board = boardCells(grid, region.rings, region.holes);
    const copper = (project.board.stackup?.layers ?? []).filter((layer) => kindOfStackupType(layer.type) === "copper");
    expect(copper.length).toBeGreaterThanOrEqual(2);
    for (const layer of copper) {
      const folder = `/steps/pcb/layers/${layer.name.toLowerCase()}/features`;
      const texts = entries.filter((entry) => entry.path.toLowerCase().endsWith(folder)).map(entryText);
      expect(texts, layer.name).toHaveLength(1);
      const expected = testRasterise(grid, texts, false, board);
      const coverage = expected.reduce((sum, cell) => sum + cell, 0) / expected.length;
      const row = rows.get(layer.name) as LayerRow;
      expect(row.source, layer.name).toBe("odb_geometry");
      expect(Math.abs(row.coverage - coverage), `${layer.name}: map ${row.coverage}, plain rasteriser ${coverage.toFixed(4)}`).toBeLessThan(0.02);
      // Cell by cell: the mask's opaque pixels are its occupied cells.
      const png = decodePng(files[`${layer.name.toLowerCase()}_layer.png`]);
      let differing = 0;
      for (let cell = 0; cell < expected.length; cell += 1) if ((png.pixels[cell * 4 + 3] === 255 ? 1 : 0) !== expected[cell]) differing += 1;
      expect(differing / expected.length, `${layer.name}: ${differing} cells differ`).toBeLessThan(0.005);
    }
  }, 60_000);
});
