import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import type { BoardStackup, ProjectPayload } from "../model/types";
import { fixturePath } from "../../fixtures.mjs";
import { readArchive, writeArchive } from "../archive/archive";
import { encodeText, entryText } from "../archive/archiveEntry";
import { writeTar } from "../archive/tar";
import { gzipSync, zipSync } from "fflate";
import { entriesOf } from "../../testSupport/odb/testEntries";
import { withTarChecksum } from "../../testSupport/archive/testTar";
import { projectThermalTable, type ProjectThermalTable } from "./common";
import { kindOfMatrixLayer } from "../stackup/layerKind";
import { exportFloefdOdbArchive, floefdFileName, keepsThermalLayer } from "./floefdOdb";
import { exportInstance, exportPart, smallExportProject } from "../../testSupport/export/testProject";

const scratch = mkdtempSync(join(tmpdir(), "ov-floefd-"));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

const MATRIX = ["TOP:SIGNAL", "GND:POWER_GROUND", "SMT:SOLDER_MASK", "SST:SILK_SCREEN", "DRILL:DRILL", "COMP_+_TOP:COMPONENT"]
  .map((pair) => pair.split(":"))
  .map(([name, type], row) => `LAYER {\n  ROW=${row + 1}\n  CONTEXT=BOARD\n  TYPE=${type}\n  NAME=${name}\n}\n`)
  .join("");

const EDA = "HDR test\nCMP REFDES=U1 PKG=QFN32\nATT r_ja=12\nATT rjb=5\nATT other=1\nCMP REFDES=R12 PKG=0603\nATT other=2\n";

function product(extra: Record<string, string> = {}): Record<string, string> {
  return {
    "job/matrix/matrix": MATRIX,
    "job/misc/info": "UNITS=MM\n",
    "job/readme": "notes\n",
    "job/symbols/r100/features": "x\n",
    "job/fonts/standard": "x\n",
    "job/steps/pcb/profile": "S P 0\n",
    "job/steps/pcb/eda/data": EDA,
    "job/steps/pcb/netlists/cadnet/netlist": "x\n",
    ...Object.fromEntries(["top", "gnd", "smt", "sst", "drill", "comp_+_top"].map((layer) => [`job/steps/pcb/layers/${layer}/features`, "UNITS=MM\n"])),
    "job/steps/pcb/layers/comp_+_top/components": "CMP 0 1 2 0 N U1 QFN32 ;0=1\nPRP x 'y'\nCMP 1 3 4 0 N R12 0603 ;0=1\n",
    ...extra,
  };
}

const mapValues = (files: Record<string, string>, map: (text: string) => Uint8Array) =>
  Object.fromEntries(Object.entries(files).map(([path, text]) => [path, map(text)]));

/** The product as a gzip tar with one more entry, whose header names it as written. */
function tarWithName(name: string): Uint8Array {
  const tar = writeTar([...entriesOf(product()), { path: "placeholder", data: encodeText("x") }]);
  const last = tar.length - 1024 - 1024;
  tar.fill(0, last, last + 100);
  tar.set(encodeText(name), last);
  return gzipSync(withTarChecksum(tar, last));
}

const archiveOf = (files: Record<string, string>, name: string) => new File([writeArchive(entriesOf(files), name) as BlobPart], name);

/**
 * The thermal table of a project whose instances (designator, part number, θJB, θJC) are
 * each matched to a part of their own, built by the export's owner of the table.
 */
function thermalTableOf(...instances: [refDes: string, partNumber: string, rjb?: number, rjc?: number][]): ProjectThermalTable {
  const project: ProjectPayload = { ...smallExportProject(), parts: {}, instances: {} };
  for (const [refDes, partNumber, rjb, rjc] of instances) {
    const partId = `${refDes}::${partNumber}`;
    project.parts[partId] = exportPart({ partNumber, rjbKPerW: rjb, rjcKPerW: rjc });
    project.instances[refDes] = exportInstance(refDes, { partId });
  }
  return projectThermalTable(project);
}

const NO_THERMAL_TABLE = thermalTableOf();

const STACKUP: BoardStackup = {
  source: "user",
  layers: [
    { id: "1", name: "TOP", order: 0, type: "signal", thickness: 0.035, material: "copper" },
    { id: "2", name: "CORE", order: 1, type: "dielectric", dielectricThickness: 1.6, er: 4.2, lossTangent: 0.02, material: "FR-4" },
  ],
  warnings: [],
};

async function entriesOfResult(blob: Blob, name: string) {
  return readArchive(new File([blob], name));
}

describe("keepsThermalLayer", () => {
  const rows = new Map([
    ["top", { type: "SIGNAL" }],
    ["smt", { type: "SOLDER_MASK" }],
    ["smb", { type: "MASK" }],
    ["flex", { type: "MASK", addType: "FLEX_AREA" }],
    ["stiff", { type: "MASK", addType: "STIFFENER" }],
  ]);
  const rowOf = (name: string) => rows.get(name.toLowerCase());
  const product = { layerType: (name: string) => rowOf(name)?.type, layerKind: (name: string) => (rowOf(name) ? kindOfMatrixLayer(rowOf(name)!) : undefined) };
  it.each([
    ["TOP", true],
    ["smt", false],
    ["smb", false],
    ["flex", true],
    ["stiff", true],
    ["Profile", true],
    ["top_overlay_silk", false],
    ["gm1", false],
    ["mask", false],
    ["inner_signal", true],
    ["mystery", false],
  ])("%s stays: %s", (name, stays) => {
    const stackup: BoardStackup = { source: "user", layers: [{ id: "a", name: "Inner_Signal", order: 0, type: "signal" }], warnings: [] };
    expect(keepsThermalLayer(name, product, stackup)).toBe(stays);
  });
});

describe("floefdFileName", () => {
  it.each([
    ["Board.TAR.GZ", "Board_floefd_odbpp.tar.gz"],
    ["job.tgz", "job_floefd_odbpp.tgz"],
    ["job.ZIP", "job_floefd_odbpp.zip"],
    ["job", "job_floefd_odbpp.tgz"],
  ])("%s gives %s", (source, name) => {
    expect(floefdFileName(source)).toBe(name);
  });
});

describe("exportFloefdOdbArchive", () => {
  it("keeps the thermal layers and the component layers, drops the rest, adds the stackup and injects rjb/rjc", async () => {
    const result = await exportFloefdOdbArchive(archiveOf(product(), "job.zip"), {
      exportMode: "thermal-layers",
      activeRefDes: [" u1 ", "R12"],
      stackup: STACKUP,
      thermalTable: thermalTableOf(["U1", "QFN32", 8.5], ["R12", "0603", 40, 12.5]),
    });
    expect(result).toMatchObject({ filename: "job_floefd_odbpp.zip", injectedCount: 4, cmpCount: 4, keptCmpCount: 4 });
    expect(result.blob.type).toBe("application/zip");
    const entries = await entriesOfResult(result.blob, "out.zip");
    expect(entries.map((entry) => entry.path)).toEqual([
      "job/matrix/matrix",
      "job/misc/info",
      "job/steps/pcb/profile",
      "job/steps/pcb/eda/data",
      "job/steps/pcb/layers/top/features",
      "job/steps/pcb/layers/gnd/features",
      "job/steps/pcb/layers/drill/features",
      "job/steps/pcb/layers/comp_+_top/features",
      "job/steps/pcb/layers/comp_+_top/components",
      "job/misc/stackup",
    ]);
    const text = (path: string) => entryText(entries.find((entry) => entry.path === path)!);
    expect(text("job/steps/pcb/eda/data")).toBe(
      "HDR test\nCMP REFDES=U1 PKG=QFN32\nATT rjb=8.5\nATT other=1\nCMP REFDES=R12 PKG=0603\nATT rjb=40\nATT rjc=12.5\nATT other=2\n",
    );
    expect(text("job/steps/pcb/layers/comp_+_top/components")).toBe(
      "CMP 0 1 2 0 N U1 QFN32 ;0=1\nATT rjb=8.5\nPRP x 'y'\nCMP 1 3 4 0 N R12 0603 ;0=1\nATT rjb=40\nATT rjc=12.5\n",
    );
    expect(text("job/misc/stackup")).toBe(
      '# Ostravane stackup export\nUNITS=MM\nTOP thickness=0.035 material="copper"\nCORE dielectric_thickness=1.6 material="FR-4" er=4.2 loss_tangent=0.02\n',
    );
  });

  it.each([
    ["R12 inactive", ["U1"], 4, 2],
    ["every instance inactive", [], 4, 4],
    ["only blank designators", [" ", ""], 4, 4],
    ["no active list", undefined, 4, 4],
  ])("%s (%j): %s records read, %s written", async (_label, activeRefDes, cmpCount, keptCmpCount) => {
    const result = await exportFloefdOdbArchive(archiveOf(product(), "job.tgz"), {
      exportMode: "thermal-minimal",
      activeRefDes,
      thermalTable: NO_THERMAL_TABLE,
    });
    expect(result).toMatchObject({ cmpCount, keptCmpCount, injectedCount: 0 });
    const data = entryText((await entriesOfResult(result.blob, "out.tgz")).find((entry) => entry.path.endsWith("eda/data"))!);
    expect(data.includes("R12")).toBe(keptCmpCount === 4);
  });

  // A pad drawn with a user symbol is defined only in symbols/: a kept layer without it draws nothing there.
  it.each(["thermal-layers", "thermal-minimal"])("in %s mode keeps the user symbols the kept layers draw with, and the symbols they place", async (exportMode) => {
    const files = product({
      "job/steps/pcb/layers/top/features": "UNITS=MM\n$0 PAD_A\n$1 r100\nP 1 1 0 P 0 0\n",
      "job/steps/pcb/layers/smt/features": "UNITS=MM\n$0 pad_mask\nP 1 1 0 P 0 0\n",
      "job/symbols/pad_a/features": "UNITS=MM\n$0 pad_core\nP 0 0 0 P 0 0\n",
      "job/symbols/pad_a/attrlist": "x\n",
      "job/symbols/pad_core/features": "UNITS=MM\n$0 rect500x300\nP 0 0 0 P 0 0\n",
      "job/symbols/pad_mask/features": "UNITS=MM\n$0 rect600x400\nP 0 0 0 P 0 0\n",
      "job/symbols/pad_unused/features": "UNITS=MM\n",
    });
    const result = await exportFloefdOdbArchive(archiveOf(files, "job.tgz"), { exportMode, thermalTable: NO_THERMAL_TABLE });
    const paths = (await entriesOfResult(result.blob, "out.tgz")).map((entry) => entry.path);
    expect(paths.filter((path) => path.includes("/symbols/"))).toEqual([
      "job/symbols/r100/features",
      "job/symbols/pad_a/features",
      "job/symbols/pad_a/attrlist",
      "job/symbols/pad_core/features",
      ...(exportMode === "thermal-minimal" ? ["job/symbols/pad_mask/features"] : []),
    ]);
  });

  it("keeps the bytes of what it does not change: a Latin-1 PRP line and the entries it does not rewrite", async () => {
    const latin1 = (text: string) => Uint8Array.from(text, (char) => char.charCodeAt(0));
    const eda = latin1("CMP REFDES=U1 PKG=QFN32\nPRP TJ_MAX '85\xB0C'\n");
    const info = latin1("JOB_NAME=caf\xE9\n");
    const source = writeArchive([{ path: "job/steps/pcb/eda/data", data: eda }, { path: "job/misc/info", data: info }], "job.tgz");
    const result = await exportFloefdOdbArchive(new File([source as BlobPart], "job.tgz"), { thermalTable: thermalTableOf(["U1", "QFN32", 8.5]) });
    const entries = await entriesOfResult(result.blob, "out.tgz");
    expect(entries.find((entry) => entry.path.endsWith("eda/data"))!.data).toEqual(latin1("CMP REFDES=U1 PKG=QFN32\nATT rjb=8.5\nPRP TJ_MAX '85\xB0C'\n"));
    expect(entries.find((entry) => entry.path.endsWith("misc/info"))!.data).toEqual(info);
  });

  it("keeps every entry in full mode and adds no stackup text beside the product's own", async () => {
    const files = product({ "job/misc/stackup": "TOP thickness=0.1\n" });
    const result = await exportFloefdOdbArchive(archiveOf(files, "job.zip"), { stackup: STACKUP, thermalTable: NO_THERMAL_TABLE });
    const paths = (await entriesOfResult(result.blob, "out.zip")).map((entry) => entry.path);
    expect(paths).toEqual(Object.keys(files));
  });

  // The library may hold "Tant" and "TANT" as two parts; a record's values are those of the
  // part its instance was matched to, found by the designator (exactly, else ignoring case),
  // never by the part or package the record names.
  it("writes each record the values of its instance's matched part, whatever part or package it names", async () => {
    const files = { "steps/pcb/eda/data": "CMP REFDES=C1 PKG=Tant\nCMP REFDES=c2 PKG=TANT\nCMP REFDES=C3 PKG=Tant\nCMP REFDES=U9 PKG=QFN\n" };
    const thermalTable = thermalTableOf(["C1", "Tant", 3, 1], ["C2", "TANT", 7], ["C3", "TANT", 9, 2], ["U1", "QFN", 5, 5]);
    const result = await exportFloefdOdbArchive(archiveOf(files, "a.zip"), { thermalTable });
    const data = entryText((await entriesOfResult(result.blob, "a.zip"))[0]);
    expect(data).toBe("CMP REFDES=C1 PKG=Tant\nATT rjb=3\nATT rjc=1\nCMP REFDES=c2 PKG=TANT\nATT rjb=7\nCMP REFDES=C3 PKG=Tant\nATT rjb=9\nATT rjc=2\nCMP REFDES=U9 PKG=QFN\n");
    expect(result).toMatchObject({ cmpCount: 4, injectedCount: 3 });
  });

  it("fails with the reader's message", async () => {
    await expect(exportFloefdOdbArchive(new File([new Uint8Array(4)], "a.rar"), { thermalTable: NO_THERMAL_TABLE })).rejects.toThrow(
      "Unsupported archive format: a.rar",
    );
  });

  it.each([
    ["steps/../../../../tmp/x.txt", "job.zip"],
    ["matrix/..\\..\\..\\x.txt", "job.zip"],
    ["steps/../../../../tmp/x.txt", "job.tgz"],
  ])("writes nothing from a source whose entry %s (in %s) leaves the archive's folder", async (name, archive) => {
    const bytes = archive.endsWith(".zip") ? zipSync({ ...mapValues(product(), encodeText), [name]: encodeText("x") }) : tarWithName(name);
    await expect(exportFloefdOdbArchive(new File([bytes as BlobPart], archive), { thermalTable: NO_THERMAL_TABLE })).rejects.toThrow(
      `its entry "${name}" would be unpacked outside the archive's folder`,
    );
  });

  it.each([
    ["job/misc/INFO", 'the entry names "job/misc/info", "job/misc/INFO" differ only by letter case'],
    ["job/misc/in\u001bfo", 'the entry name "job/misc/in\\u001Bfo" holds the control character U+001B'],
  ])("writes nothing from a source holding the entry %j beside the product, naming it", async (name, said) => {
    const bytes = zipSync({ ...mapValues(product(), encodeText), [name]: encodeText("x") });
    await expect(exportFloefdOdbArchive(new File([bytes as BlobPart], "job.zip"), { exportMode: "full", thermalTable: NO_THERMAL_TABLE })).rejects.toThrow(
      `The archive is not written: ${said}`,
    );
  });

  it.each(["altium_stage.zip", "altium_stage.tgz"])("re-exports the real product %s so that unzip or tar and our reader read it back", async (name) => {
    const source = new File([readFileSync(fixturePath(`odb/${name}`))], name);
    const result = await exportFloefdOdbArchive(source, {
      exportMode: "thermal-layers",
      activeRefDes: ["J3"],
      thermalTable: thermalTableOf(["J3", "61300411821", 4.5, 1.25]),
    });
    expect(result).toMatchObject({ cmpCount: 94, keptCmpCount: 1, injectedCount: 1 });
    const entries = await entriesOfResult(result.blob, result.filename);
    const paths = entries.map((entry) => entry.path);
    expect(paths.some((path) => path.includes("/layers/top_layer/"))).toBe(true);
    expect(paths.some((path) => /layers\/(top_overlay|top_paste|top_solder)\//.test(path) || /fonts|netlists/.test(path))).toBe(false);
    const components = entryText(entries.find((entry) => entry.path.endsWith("comp_+_top/components"))!);
    expect(components).toContain("CMP 0 27.686 71.628 270 N J3 61300411821 ;0=2,1=8.5000\nATT rjb=4.5\nATT rjc=1.25\nPRP");

    const file = join(scratch, result.filename);
    writeFileSync(file, new Uint8Array(await result.blob.arrayBuffer()));
    const listing = name.endsWith(".zip") ? execFileSync("unzip", ["-Z1", file], { encoding: "utf8" }) : execFileSync("tar", ["-tzf", file], { encoding: "utf8" });
    const listed = listing.split("\n").filter((line) => line !== "" && !line.endsWith("/"));
    expect(listed).toEqual(paths);
    const test = name.endsWith(".zip") ? ["unzip", ["-tq", file]] : ["tar", ["-xzOf", file, paths[0]]];
    expect(() => execFileSync(test[0] as string, test[1] as string[], { stdio: "pipe" })).not.toThrow();
  });
});
