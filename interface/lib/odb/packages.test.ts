import { describe, expect, it } from "vitest";
import type { ImportIssue } from "../idf/issues";
import type { OdbComponentRecord } from "./components";
import { buildPackageMap, buildPreviewComponent, enrichRecords, guessSizeFromFootprint, mergeRecords, packageNameScore, readFabricationOutlines } from "./packages";
import { productUnits } from "./product";

const record = (extra: Partial<OdbComponentRecord> = {}): OdbComponentRecord => ({ refDes: "R1", pkg: "PKG", x: 0, y: 0, rotation: 0, side: "TOP", ...extra });

describe("buildPackageMap", () => {
  it("numbers packages by the order of their PKG records, reads box and body, and stops the body before pins", () => {
    const text = [
      "UNITS=MM",
      "# PKG 0",
      "PKG RES_0603 0.05 -0.8 -0.4 0.8 0.4;;ID=1",
      "CT",
      "OB -0.8 -0.4 I",
      "OS 0.8 -0.4",
      "OS 0.8 0.4",
      "OE",
      "CE",
      "PIN 1 T -0.5 0 0 U U",
      "CR -0.5 0 0.2",
      "PKG TOO FEW 1",
      "PKG CAP_0402 0.05 -0.5 -0.25 0.5 0.25",
    ].join("\n");
    const { packages, commentMismatch } = buildPackageMap(text, productUnits("INCH"));
    expect([...packages.keys()]).toEqual(["0", "2"]);
    expect(packages.get("0")).toMatchObject({ name: "RES_0603", bbox: { minX: -0.8, minY: -0.4, maxX: 0.8, maxY: 0.4 } });
    expect(packages.get("0")?.geometry?.map((loop) => loop.length)).toEqual([3]);
    expect(packages.get("2")?.name).toBe("CAP_0402");
    expect(commentMismatch).toBe(false);
  });

  it("ignores a package box or outline point that is not finite or too large and names it at its line of the file", () => {
    const text = ["UNITS=MM", "PKG RES_0603 0.05 -0.8 -1e308 0.8 0.4", "CT", "OB -0.8 -0.4 I", "OS 1e999 -0.4", "OS 0.8 0.4", "OS -0.8 0.4", "OE", "CE"].join("\n");
    const issues: ImportIssue[] = [];
    const { packages } = buildPackageMap(text, productUnits("MM"), { path: "job/steps/pcb/eda/data", issues });
    expect(packages.get("0")?.bbox).toBeUndefined();
    expect(packages.get("0")?.geometry?.map((loop) => loop.length)).toEqual([3]);
    expect(issues.map(({ level, code, message }) => [level, code, message])).toEqual([
      ["warning", "PACKAGE_VALUE_INVALID", "job/steps/pcb/eda/data line 2: Invalid package box of RES_0603: min y -1e308 is larger than 1e15 in magnitude; the box is ignored"],
      ["error", "PACKAGE_VALUE_INVALID", "job/steps/pcb/eda/data line 5: Invalid outline point (OS): x 1e999 is not a finite number; point dropped"],
    ]);
  });

  it("notes when a PKG comment disagrees with the order, and scales by the product's unit without UNITS line", () => {
    const { packages, commentMismatch } = buildPackageMap("# PKG 5\nPKG A_1 1 -1 -1 1 1", productUnits("INCH"));
    expect(packages.get("0")?.bbox?.maxX).toBe(25.4);
    expect(commentMismatch).toBe(true);
  });
});

describe("readFabricationOutlines", () => {
  it("closes chains of L records into polygons and drops open ones", () => {
    const text = ["UNITS=MM", "L 0 0 3 0", "L 3 0 3 2", "L 3 2 0 2", "L 0 2 0 0", "L 5 5 6 6", "L 6 6 7 5", "# end"].join("\n");
    expect(readFabricationOutlines(text, productUnits("MM")).map((polygon) => polygon.map((p) => [p.x, p.y]))).toEqual([[[0, 0], [3, 0], [3, 2], [0, 2]]]);
  });
});

describe("enrichRecords", () => {
  it("takes the smallest fabrication outline around the position, moved to the origin", () => {
    const small = [{ x: 8.5, y: 9, id: 1 }, { x: 11.5, y: 9, id: 2 }, { x: 11.5, y: 11, id: 3 }, { x: 8.5, y: 11, id: 4 }];
    const frame = [{ x: 0, y: 0, id: 1 }, { x: 20, y: 0, id: 2 }, { x: 20, y: 20, id: 3 }, { x: 0, y: 20, id: 4 }];
    const records = [record({ x: 10, y: 10, cmpPkgIndex: "0" })];
    enrichRecords(records, { fabrication: { TOP: [frame, small] }, packages: new Map([["0", { name: "IGNORED" }]]) });
    expect(records[0]).toMatchObject({ sizeX: 3, sizeY: 2, shapeHint: "rect" });
    expect(records[0].pkgGeometry?.[0][0]).toEqual({ x: -1.5, y: -1, id: 1 });
    expect(records[0].packageNameHint).toBeUndefined();
  });

  it("takes name, box and outline of the record's package", () => {
    const records = [record({ cmpPkgIndex: "0", footprintHint: "X" })];
    enrichRecords(records, { packages: new Map([["0", { name: "RES_0603", bbox: { minX: -0.8, minY: -0.4, maxX: 0.8, maxY: 0.4 } }]]) });
    expect(records[0]).toMatchObject({ packageNameHint: "RES_0603", footprintHint: "RES_0603", sizeX: 1.6, sizeY: 0.8, shapeHint: "rect" });
  });
});

describe("mergeRecords", () => {
  it("keeps the first position and takes better names and missing values from later records", () => {
    const merged = mergeRecords([
      record({ x: 1, partNumberHint: "10K" }),
      record({ refDes: "C1" }),
      record({ x: 2, partNumberHint: "RES-10K-0603", height: 1.2, sizeX: 1, sizeY: 2, shapeHint: "circle" }),
    ]);
    expect(merged.map((r) => r.refDes)).toEqual(["R1", "C1"]);
    expect(merged[0]).toMatchObject({ x: 1, partNumberHint: "RES-10K-0603", height: 1.2, sizeX: 1, sizeY: 2, shapeHint: "circle" });
  });
});

describe("guessSizeFromFootprint", () => {
  it.each([
    ["C_0805_2012Metric", { sizeX: 2, sizeY: 1.25, shapeHint: "rect" }],
    ["Crystal_HC49-4H_d1050", { sizeX: 1.05, sizeY: 1.05, shapeHint: "circle" }],
    ["CP_Radial_D8.0mm", undefined],
    ["SOT_3x3", { sizeX: 3, sizeY: 3, shapeHint: "rect" }],
    ["QFN-32_5x5mm", { sizeX: 5, sizeY: 5, shapeHint: "rect" }],
    ["PAD_1500_1500", { sizeX: 1.5, sizeY: 1.5, shapeHint: "rect" }],
    ["FID_ROUND_1x1", { sizeX: 1, sizeY: 1, shapeHint: "circle" }],
    ["", undefined],
  ])("%j", (name, size) => {
    expect(guessSizeFromFootprint(name)).toEqual(size);
  });
});

describe("buildPreviewComponent", () => {
  it("draws a box around the pins when nothing else gives a size", () => {
    const component = buildPreviewComponent(record({ x: 1, topPins: [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 2, y: 0 }] }));
    const [loop] = component.geometry ?? [];
    expect(loop.map((p) => [p.x, p.y].map((v) => Math.round(v * 1000) / 1000))).toEqual([[-1.4, -0.5], [1.4, -0.5], [1.4, 0.5], [-1.4, 0.5]]);
    expect(component.sizeX).toBeUndefined();
  });

  it("takes the size and a centred rectangle from the footprint name, and names from the hints", () => {
    const component = buildPreviewComponent(record({ footprintHint: "R_0603", partNumberHint: "", partNo: "PN-1", description: "res" }));
    expect(component).toMatchObject({ packageType: "R_0603", partNumber: "PN-1", footprint: "R_0603", sizeX: 1.6, sizeY: 0.8, shapeHint: "rect", description: "res", active: true, visible: true });
    expect(component.geometry?.[0][0]).toMatchObject({ x: -0.8, y: -0.4 });
  });

  it("falls back to the record's own names and no geometry", () => {
    expect(buildPreviewComponent(record())).toMatchObject({ packageType: "PKG", partNumber: "PKG", footprint: null, geometry: null });
  });
});

describe("packageNameScore", () => {
  it.each([
    ["", -1000],
    ["[Unspecified]", -900],
    ["RES0805", 19],
    ["QFN_32", 61],
  ])("%j scores %s", (text, score) => {
    expect(packageNameScore(text)).toBe(score);
  });
});
