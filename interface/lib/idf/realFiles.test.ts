// The IDF pairs in the shared fixtures were written by other programs: the format's own
// sample (unquoted names) and an EDA tool's exports of two boards in MM and in THOU.

import { describe, expect, it } from "vitest";
import { readIdfFixture as readFixture } from "../../fixtures.mjs";
import type { EmnParseResult } from "../model/importedSources";
import { parseEmn } from "./emn";
import { parseEmpDetailed, parseEmpPartGeometry } from "./emp";

const THOU = 0.0254;
/** THOU files carry one decimal: 0.05 thou is 0.00127 mm. */
const TOLERANCE_MM = 0.003;

describe("parseEmn", () => {
  it.each([
    ["sample_board", "THOU", 11, 3, 91, 2],
    ["StickHub_mm", "MM", 86, 51, 0, 2],
    ["StickHub_thou", "THOU", 86, 51, 0, 2],
    ["pic_programmer_mm", "MM", 56, 0, 245, 1],
    ["pic_programmer_thou", "THOU", 56, 0, 245, 1],
  ])("reads %s: unit %s, %d placements (%d bottom), %d holes, %d loops", (stem, unit, placements, bottom, holes, loops) => {
    const result = parseEmn(readFixture(stem + ".emn"));
    expect(result.header.unit).toBe(unit);
    expect(result.components).toHaveLength(placements);
    expect(result.components.filter((component) => component.side === "BOTTOM")).toHaveLength(bottom);
    expect(result.holes).toHaveLength(holes);
    expect(result.outlineLoops).toHaveLength(loops);
    expect(result.components.every((component) => component.refDes.length > 0 && !component.refDes.includes('"'))).toBe(true);
  });

  it("reads the format's sample with unquoted names, arcs and a circular cut-out", () => {
    const result = parseEmn(readFixture("sample_board.emn"));
    expect(result.header).toMatchObject({ version: "3.0", creationTool: "Sample File Generator", boardName: "sample_board" });
    expect(result.stats.thickness).toBe(62);
    expect(result.components[0]).toEqual({
      packageType: "cs13_a",
      partNumber: "pn-cap",
      refDes: "C1",
      instanceKey: "C1",
      x: 4000,
      y: 1000,
      z: 100,
      rotation: 0,
      side: "TOP",
      placementStatus: "PLACED",
    });
    expect(result.components.find((component) => component.refDes === "U1")).toMatchObject({ side: "BOTTOM", placementStatus: "ECAD" });
    expect(result.outlineLoops[0].filter((point) => point.angle === -180)).toHaveLength(2);
    expect(result.outlineLoops[1].map((point) => point.angle)).toEqual([0, 360]);
    // Every section it holds is one of IDF 3.0's: its place outlines and notes are read as the others.
    expect(result.diagnostics).toBeUndefined();
    expect(result.sectionBlocks.filter((block) => block.key === "placeKeepout")).toHaveLength(2);
    expect(result.sectionBlocks.filter((block) => block.key === "placeOutline").map((block) => block.owner)).toEqual(["MCAD", "UNOWNED"]);
    expect(result.sections.notes).toHaveLength(3);
  });

  it.each(["StickHub_mm", "StickHub_thou", "pic_programmer_mm", "pic_programmer_thou"])("reads %s without diagnostics", (stem) => {
    expect(parseEmn(readFixture(stem + ".emn")).diagnostics).toBeUndefined();
  });

  it("reads quoted hole associations without their quotes", () => {
    const result = parseEmn(readFixture("pic_programmer_mm.emn"));
    const refDes = new Set(result.components.map((component) => component.refDes));
    const pinHoles = result.holes.filter((hole) => hole.type === "PIN");
    expect(pinHoles.length).toBeGreaterThan(0);
    expect(pinHoles.every((hole) => refDes.has(hole.assoc))).toBe(true);
    expect(result.holes.some((hole) => hole.plating === "NPTH")).toBe(true);
  });

  describe.each(["StickHub", "pic_programmer"])("the MM and THOU exports of %s", (board) => {
    const mm = parseEmn(readFixture(board + "_mm.emn"));
    const thou = parseEmn(readFixture(board + "_thou.emn"));
    const close = (a: number, b: number) => Math.abs(a - b) <= TOLERANCE_MM;

    it("agree on the thickness and the outline after scaling", () => {
      expect(close(mm.stats.thickness, thou.stats.thickness * THOU)).toBe(true);
      expect(thou.outlineLoops.map((loop) => loop.length)).toEqual(mm.outlineLoops.map((loop) => loop.length));
      mm.outlineLoops.forEach((loop, loopIndex) =>
        loop.forEach((point, index) => {
          const other = thou.outlineLoops[loopIndex][index];
          expect([close(point.x, other.x * THOU), close(point.y, other.y * THOU), point.angle === other.angle]).toEqual([true, true, true]);
        }),
      );
    });

    it("agree on every placement after scaling", () => {
      const byRef = new Map(thou.components.map((component) => [component.refDes, component] as const));
      for (const component of mm.components) {
        const other = byRef.get(component.refDes);
        expect(other, component.refDes).toBeDefined();
        if (!other) continue;
        expect({ ...other, x: 0, y: 0, z: 0 }).toEqual({ ...component, x: 0, y: 0, z: 0 });
        expect([close(component.x, other.x * THOU), close(component.y, other.y * THOU), close(component.z, other.z * THOU)]).toEqual([true, true, true]);
      }
    });

    it("agree on every hole after scaling", () => {
      expect(thou.holes).toHaveLength(mm.holes.length);
      mm.holes.forEach((hole, index) => {
        const other = thou.holes[index];
        expect([close(hole.dia, other.dia * THOU), close(hole.x, other.x * THOU), close(hole.y, other.y * THOU)]).toEqual([true, true, true]);
        expect([other.plating, other.assoc, other.type, other.owner]).toEqual([hole.plating, hole.assoc, hole.type, hole.owner]);
      });
    });
  });
});

describe("parseEmpDetailed", () => {
  it.each([
    ["sample_board", 5, "THOU"],
    ["StickHub_mm", 2, "MM"],
    ["StickHub_thou", 2, "MM"],
    ["pic_programmer_mm", 3, "MM"],
    ["pic_programmer_thou", 3, "MM"],
  ])("reads %s: %d definitions in %s without diagnostics", (stem, count, unit) => {
    const result = parseEmpDetailed(readFixture(stem + ".emp"));
    expect(result.diagnostics).toEqual([]);
    expect(result.components).toHaveLength(count);
    expect(result.components.every((definition) => definition.unit === unit && (definition.heightMm ?? 0) > 0)).toBe(true);
    expect(result.components.every((definition) => parseEmpPartGeometry(definition.geometryLines).length === 1)).toBe(true);
  });

  it("reads the sample's unquoted definition lines and converts THOU heights", () => {
    const [first] = parseEmpDetailed(readFixture("sample_board.emp")).components;
    expect(first).toMatchObject({ packageType: "cs13_a", partNumber: "pn-cap", unit: "THOU", propLines: ["PROP CAPACITANCE 100.0", "PROP TOLERANCE 5.0"] });
    expect(first.heightMm).toBeCloseTo(3.81, 9);
  });

  it("reads the same library from the MM and THOU board exports", () => {
    const strip = (result: ReturnType<typeof parseEmpDetailed>) => result.components.map(({ packageType, partNumber, heightMm, geometryLines }) => ({ packageType, partNumber, heightMm, geometryLines }));
    expect(strip(parseEmpDetailed(readFixture("pic_programmer_thou.emp")))).toEqual(strip(parseEmpDetailed(readFixture("pic_programmer_mm.emp"))));
  });

  it("gives every placed part of the board a library definition", () => {
    const board: EmnParseResult = parseEmn(readFixture("pic_programmer_mm.emn"));
    const library = new Set(parseEmpDetailed(readFixture("pic_programmer_mm.emp")).components.map((definition) => definition.packageType + "|" + definition.partNumber));
    expect(board.components.every((component) => library.has(component.packageType + "|" + component.partNumber))).toBe(true);
  });
});
