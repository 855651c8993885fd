// Real ODB++ products in tests/fixtures/odb: one written by Altium Designer 24.8.2, packed as
// a gzip tar and as a ZIP (both must read to the same preview), and one by KiCad 9. Where
// the two writers write one thing differently, both must read as their own files say.

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, renameSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import { afterAll, describe, expect, it } from "vitest";
import { readArchive } from "../archive/archive";
import { readOdbDrillHoles } from "./drill";
import { buildPackageMap } from "./packages";
import { parseOdbPreview } from "./preview";
import { entryText } from "../archive/archiveEntry";
import { productUnits } from "./product";
import type { OdbPreviewResult } from "./previewTypes";

const FIXTURES = fileURLToPath(new URL("../../../tests/fixtures/odb/", import.meta.url));
const archive = (name: string) => new File([readFileSync(FIXTURES + name)], name);

describe("the Altium product", () => {
  const previews = new Map<string, OdbPreviewResult>();
  const preview = async (name: string) => {
    if (!previews.has(name)) previews.set(name, await parseOdbPreview(archive(name), { rotationMode: "auto" }));
    return previews.get(name) as OdbPreviewResult;
  };

  it.each(["altium_stage.tgz", "altium_stage.zip"])("%s gives the components, board and stackup it holds", async (name) => {
    const result = await preview(name);
    expect(result.count).toBe(94);
    expect(result.components.filter((c) => c.side === "BOTTOM").map((c) => c.refDes)).toEqual(["D7"]);
    expect(result.components.every((c) => c.sizeX && c.sizeY && c.geometry)).toBe(true);
    expect(result.debug).toMatchObject({ totalEntries: 45, sourceStep: "pcb", detectedUnit: "MM", sourceApp: "Altium Designer 24.8.2.39", extractedThickness: 1.5860014 });
    expect(result.pcbStats.thickness).toBeCloseTo(1.586, 5);
    expect(result.pcbStats.width).toBeCloseTo(68.834, 3);
    expect(result.pcbStats.height).toBeCloseTo(67.335, 3);
    expect(result.boardOutline).toHaveLength(1);
    expect(result.stackup?.layers.find((l) => l.name === "DIELECTRIC_1")).toMatchObject({ type: "dielectric", dielectricThickness: 1.55, er: 4.8 });
    // Its placements are written in Windows-1252 ("PRP Value '1\xB5F'", "125\xB0C"): read so, and said.
    expect(result.debug.diagnostics.issues.map((i) => i.code)).toEqual(["DRILL_HOLES_MISSING", "TEXT_ENCODING_WINDOWS_1252"]);
    expect(result.debug.diagnostics.issues[1].message).toBe("File altium_stage/steps/pcb/layers/comp_+_top/components is not valid UTF-8; read as Windows-1252");
    const j3 = result.components.find((c) => c.refDes === "J3");
    expect(j3).toMatchObject({ partNumber: "61300411821", x: 27.686, y: 71.628, rotation: 270, height: 8.5 });
  }, 30_000);

  it("reads the same preview from both archives", async () => {
    expect(await preview("altium_stage.zip")).toEqual(await preview("altium_stage.tgz"));
  }, 30_000);

  it("numbers its 24 packages as its PKG comments do", async () => {
    const entries = await readArchive(archive("altium_stage.tgz"));
    const eda = entries.find((entry) => entry.path.endsWith("steps/pcb/eda/data"));
    const { packages, commentMismatch } = buildPackageMap(entryText(eda as (typeof entries)[number]), productUnits("INCH"));
    expect(packages.size).toBe(24);
    expect(commentMismatch).toBe(false);
  });

  it("drills its 157 plated holes at the sizes of their symbols", async () => {
    const entries = await readArchive(archive("altium_stage.tgz"));
    const { holes } = readOdbDrillHoles(entries, "pcb");
    const bySize = new Map<string, string[]>();
    for (const hole of holes) {
      const size = hole.dia.toFixed(4);
      bySize.set(size, [...(bySize.get(size) ?? []), `${hole.plating} ${hole.type}`]);
    }
    const summary = [...bySize].map(([size, kinds]) => [size, kinds.length, [...new Set(kinds)].join(",")]).sort();
    expect(summary).toEqual([
      ["0.3000", 9, "PTH VIA"],
      ["0.3500", 4, "PTH VIA"],
      ["0.4000", 15, "PTH VIA"],
      ["0.4500", 62, "PTH VIA"],
      ["0.7112", 26, "PTH VIA"],
      ["0.7700", 24, "PTH PIN"],
      ["0.8500", 3, "PTH PIN"],
      ["1.0200", 14, "PTH PIN"],
    ]);
    expect(holes.find((hole) => hole.x === 27.686 && hole.y === 67.818)).toMatchObject({ dia: 1.0200005, plating: "PTH", type: "PIN" });
  });

  it("reports its vias and pins as drilled and filtered, as none is a mounting hole", async () => {
    const stages: string[] = [];
    const result = await parseOdbPreview(archive("altium_stage.zip"), { onStage: (_stage, message) => stages.push(message) });
    expect(stages).toContain("Kept 0 mechanical holes, ignored 157 via/pin holes.");
    expect(result.drilledHoles).toEqual([]);
    expect(result.debug.diagnostics.issues.find((issue) => issue.code === "DRILL_HOLES_MISSING")?.message).toMatch(/^No mechanical drill hole kept: 157 drill pads were read \(/);
  }, 30_000);

  it("stacks up to about the board thickness it states, with 18 µm copper", async () => {
    const { stackup, debug } = await preview("altium_stage.tgz");
    const copper = stackup?.layers.filter((l) => l.type === "signal").map((l) => [l.name, l.thickness, l.copperThickness]);
    expect(copper).toEqual([
      ["TOP_LAYER", 0.018001, 0.018001],
      ["BOTTOM_LAYER", 0.018001, 0.018001],
    ]);
    // The masks add 0.02 mm to the stated 1.55 mm core and two copper layers; the pastes are no board layer.
    expect(Math.abs((stackup?.totalThickness ?? 0) - (debug.extractedThickness ?? 0))).toBeLessThan(0.03);
  }, 30_000);
});

describe("the KiCad product", () => {
  const name = "kicad_kitchen_sink.tgz";
  let cached: OdbPreviewResult | undefined;
  const preview = async () => (cached ??= await parseOdbPreview(archive(name), { rotationMode: "auto" }));

  it("gives its three top components where comp_+_top puts them, with the sizes of their packages", async () => {
    const result = await preview();
    expect(result.components.map((c) => [c.refDes, c.side, c.x, c.y, c.rotation, c.packageType, c.sizeX, c.sizeY])).toEqual([
      ["R1", "TOP", 125.2, -90.9, 0, "R_0603_1608Metric", 3, 4.56],
      ["D1", "TOP", 105.85, -65.35, 0, "D5", 14.74, 2.84],
      ["P2", "TOP", 88.3, -68.9, 90, "bornier2", 10.46, 13.02],
    ]);
    expect(result.components.every((c) => c.geometry && c.geometry.length > 0)).toBe(true);
    expect(result.debug).toMatchObject({ totalEntries: 83, sourceStep: "pcb", detectedUnit: "MM", productUnit: "MM", productUnitAssumed: false, sourceApp: "KiCad EDA 9.99.0-unknown" });
  });

  it("gives its profile's outer loop and three holes", async () => {
    const result = await preview();
    expect(result.boardOutline).toHaveLength(4);
    expect(result.pcbStats.width).toBeCloseTo(223.1, 6);
    expect(result.pcbStats.height).toBeCloseTo(141.3, 6);
  });

  it("stacks up to its layers' own thicknesses with copper weights in ounces, and names no thickness of its own", async () => {
    const { stackup, pcbStats, debug } = await preview();
    expect(stackup?.layers.map((l) => [l.name, l.type, l.thickness, l.copperThickness])).toEqual([
      ["F.PASTE", "paste", undefined, undefined],
      ["F.MASK", "mask", 0.01, undefined],
      ["F.CU", "signal", 0.0342857143, 0.0342857143],
      ["DIELECTRIC_1", "dielectric", 1.51, undefined],
      ["B.CU", "signal", 0.0342857143, 0.0342857143],
      ["B.MASK", "mask", 0.01, undefined],
      ["B.PASTE", "paste", undefined, undefined],
    ]);
    expect(debug.extractedThickness).toBeNull();
    expect(pcbStats.thickness).toBeCloseTo(1.5985714286, 9);
    expect(debug.diagnostics.issues.map((i) => i.code)).toEqual(["DRILL_HOLES_MISSING"]);
    expect(debug.diagnostics.issues[0].message).toMatch(/^No mechanical drill hole kept: 7 drill pads were read \(3 vias, 4 plated pin holes\)\./);
  });

  it("drills its seven pads at the sizes of their tools in micrometres, none a mounting hole", async () => {
    const entries = await readArchive(archive(name));
    const holes = readOdbDrillHoles(entries, "pcb").holes.map((h) => [h.x, h.y, h.dia, h.plating, h.type]);
    expect(holes).toEqual([
      [120, -102, 0.3, "PTH", "VIA"],
      [118, -102, 0.3, "PTH", "VIA"],
      [120, -103.5, 0.3, "PTH", "VIA"],
      [112.2, -65.35, 1.143, "PTH", "PIN"],
      [88.3, -71.44, 1.524, "PTH", "PIN"],
      [99.5, -65.35, 1.143, "PTH", "PIN"],
      [88.3, -66.36, 1.524, "PTH", "PIN"],
    ]);
    expect((await preview()).drilledHoles).toEqual([]);
  });
});

// Horizon EDA writes some package bodies as SQ records (centre and half side); the box of
// each body is worked out here from the product's own text, not from the imported project.
describe("the Horizon product with square package bodies", () => {
  it("gives each component the body its package's SQ record draws, not the PKG box around its pads", async () => {
    const name = "hz_rp2040_atto.tgz";
    const entries = await readArchive(archive(name));
    const text = (end: string) => entryText(entries.find((entry) => entry.path.endsWith(end))!);
    const squares = text("eda/data")
      .split(/^PKG /m)
      .slice(1)
      .map((block) => /^SQ (\S+) (\S+) (\S+)$/m.exec(block.split(/^PIN /m)[0]))
      .map((sq) => (sq ? { x: Number(sq[1]), y: Number(sq[2]), side: 2 * Number(sq[3]) } : null));
    const result = await parseOdbPreview(archive(name), { rotationMode: "auto" });
    const byRef = new Map(result.components.map((c) => [c.refDes, c]));
    const checked: string[] = [];
    for (const [, pkg, ref] of text("comp_+_top/components").matchAll(/^CMP (\d+) \S+ \S+ \S+ N (\S+)/gm)) {
      const square = squares[Number(pkg)];
      if (!square) continue;
      const points = (byRef.get(ref)?.geometry ?? []).flat();
      const xs = points.map((p) => p.x);
      const ys = points.map((p) => p.y);
      expect([Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)]).toEqual([
        square.x - square.side / 2,
        square.y - square.side / 2,
        square.x + square.side / 2,
        square.y + square.side / 2,
      ]);
      checked.push(`${ref} ${square.side}`);
    }
    expect(checked.sort()).toEqual(["U101 7", "U102 4"]);
  }, 30_000);
});

// Each product's toeprints fit its packages placed as seen from the top, so every component
// stands exactly where and as its CMP record says (read here from the text), on the side of
// its layer: a bottom one turned clockwise and mirrored, as the format places it.
describe.each(["altium_stage.tgz", "kicad_kitchen_sink.tgz", "hz_enmity44.tgz"])("the real product %s", (name) => {
  it("places every component as its record says, its bottom packages drawn from the top", async () => {
    const result = await parseOdbPreview(archive(name), { rotationMode: "auto" });
    const written = new Map<string, [number, number, number, string]>();
    for (const entry of await readArchive(archive(name))) {
      const side = /\/comp_\+_(top|bot)\/components$/.exec(entry.path)?.[1];
      if (!side) continue;
      for (const [, x, y, rotation, ref] of entryText(entry).matchAll(/^CMP \d+ (\S+) (\S+) (\S+) [NM] (\S+)/gm)) {
        written.set(ref, [Number(x), Number(y), Number(rotation), side === "top" ? "TOP" : "BOTTOM"]);
      }
    }
    expect(written.size).toBe(result.count);
    expect(new Map(result.components.map((c) => [c.refDes, [c.x, c.y, c.rotation, c.side]]))).toEqual(written);
    expect(result.debug.bottomPackages).toMatch(/^drawn as seen from the top, placed turned clockwise and mirrored \(/);
    expect(result.debug.diagnostics.issues.map((issue) => issue.code)).not.toContain("TOEPRINTS_UNFIT");
  }, 30_000);
});

// Real products packed again by GNU tar and Python's tarfile, in ways a user's machine does:
// a folder whose name is not ASCII (pax path records), a file appended a second time
// (`tar -r`), a symbolic link where the placements should be.
describe("real products packed again by other tar writers", () => {
  const scratch = mkdtempSync(join(tmpdir(), "ov-repacked-"));
  afterAll(() => rmSync(scratch, { recursive: true, force: true }));
  /** The fixture `name` unpacked into a folder of its own. */
  const unpacked = (name: string) => {
    const folder = mkdtempSync(join(scratch, "product-"));
    execFileSync("tar", ["-xzf", FIXTURES + name, "-C", folder]);
    return folder;
  };
  const tgzFile = (bytes: Buffer, name: string) => new File([new Uint8Array(bytes)], name);
  const withoutTop = (result: OdbPreviewResult, top: string) => JSON.parse(JSON.stringify(result).replaceAll(top, "TOP"));

  it.each([
    ["GNU tar --format=pax", (cwd: string) => execFileSync("tar", ["--format=pax", "-czf", "-", "主板_rp2040"], { cwd })],
    ["Python's tarfile", (cwd: string) =>
      execFileSync("python3", ["-c", "import sys, tarfile\nwith tarfile.open(fileobj=sys.stdout.buffer, mode='w|gz') as t:\n  t.add('主板_rp2040')\n"], { cwd })],
  ])("reads the product in a folder named 主板_rp2040, packed by %s, as its ASCII twin", async (_writer, pack) => {
    const folder = unpacked("hz_rp2040_atto.tgz");
    renameSync(join(folder, "hz_rp2040_atto"), join(folder, "主板_rp2040"));
    const renamed = await parseOdbPreview(tgzFile(pack(folder), "主板_rp2040.tgz"), { rotationMode: "auto" });
    const twin = await parseOdbPreview(archive("hz_rp2040_atto.tgz"), { rotationMode: "auto" });
    expect(renamed.count).toBe(4);
    expect(withoutTop(renamed, "主板_rp2040")).toEqual(withoutTop(twin, "hz_rp2040_atto"));
  }, 30_000);

  it("says a file appended a second time, and reads its last copy as unpacking does", async () => {
    const folder = unpacked("altium_stage.tgz");
    const components = "altium_stage/steps/pcb/layers/comp_+_top/components";
    const tar = join(folder, "appended.tar");
    execFileSync("tar", ["-cf", tar, "altium_stage"], { cwd: folder });
    const whole = readFileSync(join(folder, components), "latin1");
    writeFileSync(join(folder, components), whole.split(/(?=^CMP )/m).slice(0, 3).join(""), "latin1");
    execFileSync("tar", ["-rf", tar, components], { cwd: folder });
    const result = await parseOdbPreview(tgzFile(gzipSync(readFileSync(tar)), "appended.tgz"), { rotationMode: "auto" });
    // The two CMP records kept on the top, and D7 on the bottom.
    expect(result.count).toBe(3);
    expect(result.debug.diagnostics.issues.filter((i) => i.code === "ENTRY_NAMES_COLLIDE")).toEqual([
      { level: "warning", code: "ENTRY_NAMES_COLLIDE", message: `The entry "${components}" is written 2 times in the archive: only the last is read, as unpacking leaves it.` },
    ]);
  }, 30_000);

  it("says a symbolic link standing where the placements should be, which it does not read", async () => {
    const folder = unpacked("altium_stage.tgz");
    const components = "altium_stage/steps/pcb/layers/comp_+_top/components";
    rmSync(join(folder, components));
    symlinkSync("../comp_+_bot/components", join(folder, components));
    const result = await parseOdbPreview(tgzFile(execFileSync("tar", ["-czf", "-", "altium_stage"], { cwd: folder }), "linked.tgz"), { rotationMode: "auto" });
    expect(result.components.map((c) => c.refDes)).toEqual(["D7"]);
    expect(result.debug.diagnostics.issues.filter((i) => i.code === "ENTRY_IS_LINK")).toEqual([
      { level: "warning", code: "ENTRY_IS_LINK", message: `The entry "${components}" is a link to "../comp_+_bot/components", not a file: it is not read.` },
    ]);
  }, 30_000);
});
