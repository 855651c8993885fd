import { describe, expect, it } from "vitest";
import type { OdbComponentRecord } from "./components";
import { planOutlineShapes } from "../model/boardPlan";
import { placedBodyBox } from "../model/partOutline";
import { readContours } from "./contours";
import { buildPackageMap, buildPreviewComponent, enrichRecords, guessSizeFromFootprint, mergeRecords, packageBodyLoops, packageNameScore, readFabricationOutlines } from "./packages";
import { productUnits } from "./product";
import type { ImportIssue } from "../import/issues";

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
    expect(packages.get("0")?.pins).toEqual([{ x: -0.5, y: 0 }]);
    expect(packages.get("2")?.name).toBe("CAP_0402");
    expect(packages.get("2")?.pins).toBeUndefined();
    expect(commentMismatch).toBe(false);
  });

  it("reads every contour of a body up to its first pin, its islands as one body", () => {
    const text = [
      "UNITS=MM",
      "PKG PG1350 3.8 -9 -8.5 9 8.5",
      ...["CT", "OB 2.5 -3.15 I", "OS -2.5 -3.15", "OS -2.5 -6.25", "OS 2.5 -6.25", "OS 2.5 -3.15", "OE", "CE"],
      ...["CT", "OB 9 8.5 I", "OS -9 8.5", "OS -9 -8.5", "OS 9 -8.5", "OS 9 8.5", "OE", "CE"],
      "PIN 1 T 0 5.9 0 E T",
      "CR 0 5.9 1",
    ].join("\n");
    const geometry = buildPackageMap(text, productUnits("MM")).packages.get("0")?.geometry ?? [];
    expect(geometry.map((loop) => loop.map((p) => [p.x, p.y]))).toEqual([[[9, 8.5], [-9, 8.5], [-9, -8.5], [9, -8.5], [9, 8.5]]]);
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

describe("packageBodyLoops", () => {
  // Contour records of one package body, each rectangle (x0, y0, x1, y1) drawn as OB/OS with its flag.
  const box = (flag: "I" | "H", x0: number, y0: number, x1: number, y1: number) => ["CT", `OB ${x0} ${y0} ${flag}`, `OS ${x1} ${y0}`, `OS ${x1} ${y1}`, `OS ${x0} ${y1}`, `OS ${x0} ${y0}`, "OE", "CE"];
  /** What the part outline rule makes of the loops: each shape's outer box and its cut-outs' boxes. */
  const planned = (lines: string[]) => {
    const loops = packageBodyLoops(readContours(lines.join("\n")));
    return planOutlineShapes(loops).map((shape) => [shape.outer, ...shape.cutouts].map((at) => boxOfLoop(loops[at])));
  };
  const boxOfLoop = (loop: readonly { x: number; y: number }[]) => {
    const xs = loop.map((p) => p.x);
    const ys = loop.map((p) => p.y);
    return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
  };

  it.each([
    ["an island inside the body, listed first (a key switch)", [...box("I", -2.5, -6.25, 2.5, -3.15), ...box("I", -9, -8.5, 9, 8.5)], [[[-9, -8.5, 9, 8.5]]]],
    ["a shaft circle inside the body (a rotary encoder)", ["CR 0 0 3", ...box("I", -6.2, -6.7, 6.2, 6.7)], [[[-6.2, -6.7, 6.2, 6.7]]]],
    ["a body with a hole", [...box("I", 0, 0, 10, 10), ...box("H", 2, 2, 4, 4)], [[[0, 0, 10, 10], [2, 2, 4, 4]]]],
    ["two bodies beside each other", [...box("I", 0, 0, 4, 2), ...box("I", 6, 0, 10, 2)], [[[0, 0, 4, 2]], [[6, 0, 10, 2]]]],
    ["a hole outside every island", [...box("I", 0, 0, 4, 4), ...box("H", 6, 0, 7, 1)], [[[0, 0, 4, 4]]]],
    ["a hole inside a hole of its island", [...box("I", 0, 0, 10, 10), ...box("H", 2, 2, 8, 8), ...box("H", 3, 3, 4, 4)], [[[0, 0, 10, 10], [2, 2, 8, 8]]]],
    ["an island in a hole of the body", [...box("I", 0, 0, 10, 10), ...box("H", 2, 2, 8, 8), ...box("I", 4, 4, 6, 6)], [[[0, 0, 10, 10], [2, 2, 8, 8]], [[4, 4, 6, 6]]]],
    ["an island with a hole, inside a larger island", [...box("I", 0, 0, 10, 10), ...box("I", 2, 2, 8, 8), ...box("H", 3, 3, 4, 4)], [[[0, 0, 10, 10]]]],
    [
      "an island reaching out of the body, starting inside it",
      [...box("I", -9, -3, 9, 22.5), "CT", "OB 0 9 I", "OS 9.6 9", "OS 9.6 -9", "OS -9.6 -9", "OS -9.6 9", "OS 0 9", "OE", "CE"],
      [[[-9, -3, 9, 22.5]], [[-9.6, -9, 9.6, 9]]],
    ],
    ["shape records, one inside the other", ["RC -2 -2 4 4", "RC -1 -1 2 2"], [[[-2, -2, 2, 2]]]],
  ])("%s", (_name, lines, shapes) => {
    expect(planned(lines)).toEqual(shapes);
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

  it("puts a fabrication outline of a turned bottom-side part into its own coordinates, so that it is placed back where the layer draws it", () => {
    const drawn = [{ x: 8.5, y: 9, id: 1 }, { x: 11.5, y: 9, id: 2 }, { x: 11.5, y: 11, id: 3 }, { x: 8.5, y: 11, id: 4 }];
    const records = [record({ x: 10, y: 10, rotation: 90, side: "BOTTOM" })];
    enrichRecords(records, { fabrication: { BOTTOM: [drawn] } });
    expect(records[0]).toMatchObject({ sizeX: 2, sizeY: 3, pkgGeometryFromBoard: true });
    expect(placedBodyBox({ geometry: records[0].pkgGeometry }, records[0], "odb")).toEqual({ x: 8.5, y: 9, width: 3, height: 2 });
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
    const component = buildPreviewComponent(record({ x: 1, topPins: [{ pin: 0, x: 0, y: 0 }, { pin: 1, x: 1, y: 0 }, { pin: 2, x: 2, y: 0 }] }));
    const [loop] = component.geometry ?? [];
    expect(loop.map((p) => [p.x, p.y].map((v) => Math.round(v * 1000) / 1000))).toEqual([[-1.4, -0.5], [1.4, -0.5], [1.4, 0.5], [-1.4, 0.5]]);
    expect(component.sizeX).toBeUndefined();
  });

  it("draws the box around the pins in the part's own coordinates, so that placed it lies around them", () => {
    const turned = record({ x: 10, y: 10, rotation: 90, topPins: [{ pin: 0, x: 10, y: 9 }, { pin: 1, x: 10, y: 11 }] });
    const component = buildPreviewComponent(turned);
    const box = placedBodyBox({ geometry: component.geometry ?? [] }, turned, "odb");
    expect([box?.x, box?.y, box?.width, box?.height].map((v) => Math.round((v ?? NaN) * 1000) / 1000)).toEqual([9.5, 8.6, 1, 2.8]);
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
