// The ODB++ product in tests/fixtures/odb was written by Altium Designer 24.8.2, packed as a
// gzip tar and as a ZIP; both must read to the same preview.

import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { readArchive } from "../archive/archive";
import { readOdbDrillHoles } from "./drill";
import { buildPackageMap } from "./packages";
import { parseOdbPreview, type OdbPreviewResult } from "./preview";
import { entryText } from "../archive/archiveEntry";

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
    expect(result.debug.diagnostics.issues.map((i) => i.code)).toEqual(["DRILL_HOLES_MISSING"]);
    const j3 = result.components.find((c) => c.refDes === "J3");
    expect(j3).toMatchObject({ partNumber: "61300411821", x: 27.686, y: 71.628, rotation: 270, height: 8.5 });
  }, 30_000);

  it("reads the same preview from both archives", async () => {
    expect(await preview("altium_stage.zip")).toEqual(await preview("altium_stage.tgz"));
  }, 30_000);

  it("numbers its 24 packages as its PKG comments do", async () => {
    const entries = await readArchive(archive("altium_stage.tgz"));
    const eda = entries.find((entry) => entry.path.endsWith("steps/pcb/eda/data"));
    const { packages, commentMismatch } = buildPackageMap(entryText(eda as (typeof entries)[number]), 25.4);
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
  }, 30_000);

  it("stacks up to about the board thickness it states, with 18 µm copper", async () => {
    const { stackup, debug } = await preview("altium_stage.tgz");
    const copper = stackup?.layers.filter((l) => l.type === "signal").map((l) => [l.name, l.thickness, l.copperThickness]);
    expect(copper).toEqual([
      ["TOP_LAYER", 0.018001, 0.018001],
      ["BOTTOM_LAYER", 0.018001, 0.018001],
    ]);
    // Masks and pastes add 0.025 mm to the stated 1.55 mm core and two copper layers.
    expect(Math.abs((stackup?.totalThickness ?? 0) - (debug.extractedThickness ?? 0))).toBeLessThan(0.03);
  }, 30_000);
});
