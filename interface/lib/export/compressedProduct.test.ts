// The hand-made inch product with some of its files stored compressed, as ".Z" files of
// `compress` (tests/fixtures/odb/handmade_inch_compressed: the matrix, the profile, TOP's
// features and the top component layer's components), reads as the plain product does in the
// import, the layer material map and the ODB++ re-export, from either container.

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { readArchive, writeArchive } from "../archive/archive";
import type { ArchiveEntry } from "../archive/archiveEntry";
import type { ProjectPayload } from "../model/types";
import { buildOdbProject } from "../odb/odbProject";
import { parseOdbPreview } from "../odb/preview";
import { entriesOfFolder } from "../../testSupport/odb/testEntries";
import { projectThermalTable } from "./common";
import { exportFloefdOdbArchive } from "./floefdOdb";
import { exportMaterialMapFromCanonicalProject } from "./layerMap";
import { zipEntries } from "../../testSupport/export/testPng";
import type { OdbPreviewResult } from "../odb/previewTypes";

const scratch = mkdtempSync(join(tmpdir(), "ov-compressed-"));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

const STORED_COMPRESSED = ["matrix/matrix", "steps/pcb/profile", "steps/pcb/layers/top/features", "steps/pcb/layers/comp_+_top/components"];
// Both under the plain product's top folder, so that their paths compare.
const folderEntries = (folder: string) => entriesOfFolder(fixturePath(`odb/${folder}`), "handmade_inch");
const PLAIN = folderEntries("handmade_inch");
const COMPRESSED = folderEntries("handmade_inch_compressed");

it("stores compressed the very files of the plain product, and nothing else differs", () => {
  const plainPath = (entry: ArchiveEntry) => entry.path.replace(/\.Z$/, "");
  expect(COMPRESSED.map(plainPath).sort()).toEqual(PLAIN.map((entry) => entry.path).sort());
  for (const entry of COMPRESSED) {
    const plain = PLAIN.find((other) => other.path === plainPath(entry)) as ArchiveEntry;
    const stored = entry.path.endsWith(".Z");
    expect(stored, entry.path).toBe(STORED_COMPRESSED.some((path) => entry.path === `handmade_inch/${path}.Z`));
    // gzip reads the format too: the fixture does not lean on our own decoder.
    const bytes = stored ? execFileSync("gzip", ["-dc"], { input: entry.data }) : Buffer.from(entry.data);
    expect(bytes.equals(Buffer.from(plain.data)), entry.path).toBe(true);
  }
});

interface Read {
  file: File;
  preview: OdbPreviewResult;
  project: ProjectPayload;
  mapFiles: Record<string, Uint8Array>;
}

async function readProduct(entries: ArchiveEntry[], name: string): Promise<Read> {
  const file = new File([writeArchive(entries, name) as BlobPart], name);
  const preview = await parseOdbPreview(file);
  const project = buildOdbProject(preview, name).project;
  const mapFiles = await zipEntries((await exportMaterialMapFromCanonicalProject({ project, sourceFileName: name, odbFile: file })).blob);
  return { file, preview, project, mapFiles };
}

describe.each(["handmade_inch.tgz", "handmade_inch.zip"])("the hand-made product with compressed files, packed as %s", (name) => {
  let plain: Read;
  let compressed: Read;
  beforeAll(async () => {
    [plain, compressed] = await Promise.all([readProduct(PLAIN, name), readProduct(COMPRESSED, name)]);
  });

  it("imports as the plain product: stackup from the matrix, outline from the profile, components", () => {
    expect(compressed.project.board).toEqual(plain.project.board);
    expect(compressed.project.instances).toEqual(plain.project.instances);
    expect(compressed.preview.components).toEqual(plain.preview.components);
    expect(compressed.preview.debug.diagnostics.issues).toEqual(plain.preview.debug.diagnostics.issues);
    // What the comparison stands on: none of it is empty.
    expect(compressed.project.board.stackup?.layers.length).toBe(12);
    expect(compressed.project.board.stats?.width).toBeCloseTo(50.8, 9);
    expect(compressed.preview.components.map((component) => component.refDes)).toEqual(["R1"]);
  });

  it("gives the layer material map of the plain product, TOP covered from its compressed features", () => {
    const text = (files: Record<string, Uint8Array>) => new TextDecoder().decode(files["layer_map.csv"]);
    expect(text(compressed.mapFiles)).toBe(text(plain.mapFiles));
    const top = text(compressed.mapFiles)
      .split("\n")
      .find((row) => row.startsWith("TOP,"))
      ?.split(",");
    expect(top?.[9]).toBe("odb_geometry");
    expect(Number(top?.[8])).toBeGreaterThan(0.1);
    expect(Object.keys(compressed.mapFiles).sort()).toEqual(Object.keys(plain.mapFiles).sort());
    for (const file of Object.keys(plain.mapFiles)) expect(Buffer.from(compressed.mapFiles[file]).equals(Buffer.from(plain.mapFiles[file])), file).toBe(true);
  });

  it("re-exports the decoded files plainly under their plain names, as the plain product's archive", async () => {
    const exported = async (read: Read) => {
      const result = await exportFloefdOdbArchive(read.file, { exportMode: "full", thermalTable: projectThermalTable(read.project) });
      return { result, entries: await readArchive(new File([result.blob], result.filename)) };
    };
    const [fromPlain, fromCompressed] = await Promise.all([exported(plain), exported(compressed)]);
    const listing = (entries: ArchiveEntry[]) => entries.map((entry) => [entry.path, Buffer.from(entry.data).toString("latin1")]);
    expect(listing(fromCompressed.entries)).toEqual(listing(fromPlain.entries));
    expect(fromCompressed.result.cmpCount).toBe(1);
    // Another program reads the archive: every file under its plain name.
    const path = join(scratch, fromCompressed.result.filename);
    writeFileSync(path, new Uint8Array(await fromCompressed.result.blob.arrayBuffer()));
    const names = name.endsWith(".zip") ? execFileSync("unzip", ["-Z1", path]).toString() : execFileSync("tar", ["-tzf", path]).toString();
    expect(names).toContain("handmade_inch/steps/pcb/layers/top/features\n");
    expect(names).not.toMatch(/\.Z$/m);
  });
});
