import { describe, expect, it } from "vitest";
import { readIdfFixture as readFixture } from "../../fixtures.mjs";
import { effectiveBoardThickness } from "../model/thickness";
import { getOwn } from "../model/types";
import { sumLayerThickness } from "../stackup/stackup";
import {
  buildIdfProject,
  emnBoardThicknessMm,
  empPathCandidates,
  readTypedThicknessMm,
  resolveEmpPath,
  typedThicknessForImport,
  withBoardThickness,
} from "./importProject";
import { parseEmn } from "./emn";
import { normalizePcbProject } from "../model/normalize";


function importFixture(stem: string) {
  return buildIdfProject({
    emnText: readFixture(stem + ".emn"),
    emnFileName: stem + ".emn",
    empText: readFixture(stem + ".emp"),
  });
}

const EMN = (placement: string, extra = "") => `.HEADER
BOARD_FILE 3.0 "tool" 2024/01/01.12:00:00 1
"board" MM
.END_HEADER
.BOARD_OUTLINE UNOWNED
1.6
0 0 0 0
0 10 0 0
0 10 5 0
0 0 5 0
.END_BOARD_OUTLINE
${extra}.PLACEMENT
${placement}
.END_PLACEMENT
`;

describe("resolveEmpPath", () => {
  it.each([
    ["C:/boards/ctrl.emn", "C:/boards/ctrl.emp"],
    ["D:\\x\\BOARD.EMN", "D:\\x\\BOARD.emp"],
    ["C:\\pcb\\Board.EMN", "C:\\pcb\\Board.emp"],
    ["/home/u/board.v2.emn", "/home/u/board.v2.emp"],
    ["board", "board.emp"],
  ])("%s → %s", (input, expected) => {
    expect(resolveEmpPath(input)).toBe(expected);
  });
});

describe("empPathCandidates", () => {
  it("tries the derived name, then the board file's letter case, then every other case once", () => {
    const candidates = empPathCandidates("/b/BOARD.EMN");
    expect(candidates.slice(0, 2)).toEqual(["/b/BOARD.emp", "/b/BOARD.EMP"]);
    expect(candidates).toHaveLength(8);
    expect(new Set(candidates.map((path) => path.toLowerCase()))).toEqual(new Set(["/b/board.emp"]));
  });

  it("keeps the mixed case of the board file's extension", () => {
    expect(empPathCandidates("/b/x.EmN")[1]).toBe("/b/x.EmP");
  });
});

describe("readTypedThicknessMm", () => {
  it.each([
    ["2", 2],
    [" 1.5748 ", 1.5748],
    ["0x2", 2],
    // Refused as every number field refuses them, not read as their leading digits.
    ["1.2mm", undefined],
    ["1,6", undefined],
    ["0", undefined],
    ["", undefined],
    ["-1", undefined],
    ["abc", undefined],
    ["100.5", undefined],
  ])("%j → %s", (text, expected) => {
    expect(readTypedThicknessMm(text)).toBe(expected);
  });
});

describe("typedThicknessForImport", () => {
  it.each([
    ["the field still holds this file's value", "1.5748", "1.5748", undefined],
    ["the user typed 2 after the file was chosen", "2", "1.5748", 2],
    ["the user cleared the field", "", "1.6", undefined],
    ["the user typed something unreadable", "thick", "1.6", undefined],
  ])("%s", (_name, field, prefilled, expected) => {
    expect(typedThicknessForImport(field, prefilled)).toBe(expected);
  });
});

describe("withBoardThickness", () => {
  it("replaces the board's thickness while the stackup keeps the file's", () => {
    const { project } = importFixture("StickHub_mm");
    const thick = withBoardThickness(project, 2);
    expect(thick.board.thicknessMm).toBe(2);
    expect(thick.board.stackup?.totalThickness).toBeCloseTo(1.6, 9);
    expect(project.board.thicknessMm).toBeCloseTo(1.6, 9);
  });
});

describe("emnBoardThicknessMm", () => {
  it("converts the file's thickness with its header unit", () => {
    expect(emnBoardThicknessMm(parseEmn(readFixture("sample_board.emn")))).toBeCloseTo(1.5748, 10);
    expect(emnBoardThicknessMm(parseEmn(readFixture("StickHub_mm.emn")))).toBeCloseTo(1.6, 10);
  });
});

describe("buildIdfProject", () => {
  it.each([
    // stem, instances, bottom, holes, library outlines, loops
    ["sample_board", 11, 3, 91, 5, 2],
    ["StickHub_mm", 86, 51, 0, 2, 2],
    ["StickHub_thou", 86, 51, 0, 2, 2],
    ["pic_programmer_mm", 56, 0, 245, 3, 1],
    ["pic_programmer_thou", 56, 0, 245, 3, 1],
  ])("imports %s: %d instances (%d bottom), %d holes, %d library outlines", (stem, instances, bottom, holes, outlines, loops) => {
    const { project, outlineCount } = importFixture(stem);
    const all = Object.values(project.instances);
    expect(all).toHaveLength(instances);
    expect(all.filter((instance) => instance.side === "BOTTOM")).toHaveLength(bottom);
    expect(project.board.drilledHoles).toHaveLength(holes);
    expect(project.board.outlineLoops).toHaveLength(loops);
    expect(outlineCount).toBe(outlines);
    expect(all.every((instance) => getOwn(project.parts, instance.partId) !== undefined)).toBe(true);
    expect(project.metadata).toMatchObject({ sourceFormat: "idf", sourceFileName: stem + ".emn", idfVersion: "3.0" });
    expect(project.board.stackup?.source).toBe("default");
    expect(project.board.stackup?.totalThickness).toBeCloseTo(project.board.thicknessMm, 9);
  });

  it.each(["StickHub", "pic_programmer"])("gives the same project for the mm and thou exports of %s", (board) => {
    const mm = importFixture(board + "_mm").project;
    const thou = importFixture(board + "_thou").project;
    expect(thou.metadata.units).toBe("THOU");
    expect(mm.metadata.units).toBe("MM");
    expect(thou.board.thicknessMm).toBeCloseTo(mm.board.thicknessMm, 2);
    expect(thou.board.stats?.width).toBeCloseTo(mm.board.stats?.width ?? NaN, 2);
    expect(Object.keys(thou.instances)).toEqual(Object.keys(mm.instances));
    for (const [refDes, instance] of Object.entries(mm.instances)) {
      const other = thou.instances[refDes];
      expect(Math.abs(other.x - instance.x)).toBeLessThan(0.003);
      expect(Math.abs(other.y - instance.y)).toBeLessThan(0.003);
      expect(other.rotation).toBeCloseTo(instance.rotation, 1);
      expect(other.side).toBe(instance.side);
    }
    for (const [key, part] of Object.entries(mm.parts)) {
      const other = thou.parts[key];
      expect(other.heightMm ?? 0).toBeCloseTo(part.heightMm ?? 0, 2);
      expect(other.lengthMm ?? 0).toBeCloseTo(part.lengthMm ?? 0, 2);
    }
  });

  it("says a negative thickness and builds the board of the default thickness, as one that gives none", () => {
    const emnText = EMN('"PKG" "PN" U1\n1 1 0 0 TOP PLACED').replace("\n1.6\n", "\n-1.6\n");
    const { project, emn } = buildIdfProject({ emnText, emnFileName: "b.emn", empText: null });
    expect(emn.diagnostics?.filter((issue) => issue.code === "BOARD_THICKNESS_INVALID")).toHaveLength(1);
    expect(project.board.thicknessMm).toBe(0);
    expect(effectiveBoardThickness(project)).toEqual({ mm: 1.6, source: "default" });
  });

  it("reads the format's sample in thou: thickness 62 thou is 1.5748 mm with a stackup for it", () => {
    const { project } = importFixture("sample_board");
    expect(project.board.thicknessMm).toBeCloseTo(1.5748, 10);
    expect(sumLayerThickness(project.board.stackup?.layers ?? [])).toBeCloseTo(1.5748, 10);
    // Unquoted library names meet the board's parts: outline and THOU height in mm.
    const cap = getOwn(project.parts, "pn-cap::cs13_a");
    expect(cap?.heightMm).toBeCloseTo(150 * 0.0254, 10);
    expect(cap?.geometry?.length).toBeGreaterThan(0);
    expect(cap?.lengthMm).toBeGreaterThan(0);
    // Kept keep-outs carry their header records, scaled to mm.
    expect(project.board.sections?.filter((section) => section.kind === "placeKeepout")).toHaveLength(2);
  });

  it("makes one part for two placements of a part, and keeps both records of one designator", () => {
    const { project } = buildIdfProject({
      emnText: EMN(`"SOT23" "BC847" "Q1"
1 1 0 0 TOP PLACED
'SOT23' "BC847" "Q2"
2 2 0 90 BOTTOM mcad
"SOT23" "BC847" "Q2"
3 3 0 45 TOP OTHER`),
      emnFileName: "b.emn",
      empText: null,
    });
    expect(Object.keys(project.parts)).toEqual(["BC847::SOT23"]);
    expect(project.parts["BC847::SOT23"]).toMatchObject({
      partNumber: "BC847",
      packageType: "SOT23",
      materialName: "Typical Plastic Package",
      thermal: { tim: { enabled: false, thicknessMm: 1, materialName: "TIM-3" }, via: { enabled: false, materialName: "Via-3810" } },
    });
    expect(Object.keys(project.instances)).toEqual(["Q1", "Q2", "Q2_2"]);
    expect(project.instances.Q2).toMatchObject({ refDes: "Q2", x: 2, rotation: 90, side: "BOTTOM", placementStatus: "MCAD" });
    expect(project.instances.Q2_2).toMatchObject({ refDes: "Q2_2", x: 3, rotation: 45, side: "TOP", placementStatus: "PLACED", active: true, visible: true });
  });

  it("places both NOREFDES placeholders, so the diagnostics count what the project holds", () => {
    const { project, emn } = buildIdfProject({
      emnText: EMN(`"HOLE" "MH3" "NOREFDES"
1 1 0 0 TOP MCAD
"HOLE" "MH3" "NOREFDES"
9 4 0 0 TOP MCAD`),
      emnFileName: "b.emn",
      empText: null,
    });
    expect(Object.keys(project.instances)).toEqual(["NOREFDES", "NOREFDES_2"]);
    expect(project.instances.NOREFDES_2).toMatchObject({ refDes: "NOREFDES_2", x: 9, y: 4 });
    expect(emn.components).toHaveLength(Object.keys(project.instances).length);
    expect(emn.diagnostics?.map((issue) => [issue.code, issue.level])).toEqual([["PLACEMENT_REFDES_DUPLICATE", "warning"]]);
  });

  it("reads the mcad status and the part number quoted differently in the library file", () => {
    const { project, outlineCount } = buildIdfProject({
      emnText: EMN(`"SOT23" "BC847" "Q1"
1 1 0 0 TOP mcad`),
      emnFileName: "b.emn",
      empText: `.ELECTRICAL
'SOT23' 'BC847' MM 1.1
0 0 0 0
0 5 0 0
0 5 3 0
0 0 3 0
.END_ELECTRICAL
`,
    });
    expect(project.instances.Q1.placementStatus).toBe("MCAD");
    expect(outlineCount).toBe(1);
    expect(project.parts["BC847::SOT23"]).toMatchObject({ lengthMm: 5, widthMm: 3, heightMm: 1.1 });
  });

  it.each([
    ["an electrical block", ".ELECTRICAL", ["0 0 0 0", "0 5 0 0", "0 5 3 0", "0 0 3 0"], 5, 3],
    ["a mechanical block (a heat sink)", ".MECHANICAL", ["0 0 0 0", "0 32 0 0", "0 32 20 0", "0 0 20 0"], 32, 20],
    ["an outline that is one full circle", ".ELECTRICAL", ["0 0 0 0", "0 2.5 0 360"], 5, 5],
    ["a full circle drawn clockwise", ".ELECTRICAL", ["0 1 1 0", "0 1 4 -360"], 6, 6],
  ])("sizes a part from %s of the library file", (_name, directive, rows, length, width) => {
    const { project, outlineCount } = buildIdfProject({
      emnText: EMN(`"PKG" "PN1" "U1"
1 1 0 0 TOP PLACED`),
      emnFileName: "b.emn",
      empText: [directive, '"PKG" "PN1" MM 7.5', ...rows, ".END_" + directive.slice(1), ""].join("\n"),
    });
    expect(outlineCount).toBe(1);
    const part = project.parts["PN1::PKG"];
    expect(part.geometry).toHaveLength(1);
    expect(part.lengthMm).toBeCloseTo(length, 12);
    expect(part.widthMm).toBeCloseTo(width, 12);
    expect(part.heightMm).toBe(7.5);
  });

  it("imports a board without library file: no outline, no height", () => {
    const { project, emp, outlineCount } = buildIdfProject({
      emnText: readFixture("StickHub_mm.emn"),
      emnFileName: "StickHub_mm.emn",
      empText: null,
    });
    expect(emp).toBeNull();
    expect(outlineCount).toBe(0);
    expect(Object.values(project.parts).every((part) => part.geometry === undefined && part.heightMm === undefined)).toBe(true);
  });
});

// The box of an outline counts its arcs: a board or part drawn with arcs spans its true
// extent in the status bar's W × H and in a part's Length × Width.
describe("the box of an outline drawn with arcs", () => {
  const board = (loop: string) => `.HEADER
BOARD_FILE 3.0 "tool" 2024/01/01.12:00:00 1
"board" MM
.END_HEADER
.BOARD_OUTLINE UNOWNED
1.6
${loop}
.END_BOARD_OUTLINE
.PLACEMENT
"PKG" "PN" "U1"
20 10 0 0 TOP PLACED
.END_PLACEMENT
`;
  const library = (loop: string) => `.HEADER
LIBRARY_FILE 3.0 "tool" 2024/01/01.12:00:00 1
.END_HEADER
.ELECTRICAL
"PKG" "PN" MM 1.0
${loop}
.END_ELECTRICAL
`;
  const SQUARE = "0 0 0 0\n0 10 0 0\n0 10 10 0\n0 0 10 0\n0 0 0 0";

  it.each([
    // IDF's own circle form: the centre, then a point on the circle at 360°.
    ["a circle of diameter 50 in IDF's circle form", "0 25 25 0\n0 50 25 360", 50, 50],
    ["an obround 60 × 20", "0 10 0 0\n0 50 0 0\n0 50 20 180\n0 10 20 0\n0 10 0 180", 60, 20],
    ["a circle of diameter 30 drawn as two half circles", "0 0 15 0\n0 30 15 180\n0 0 15 180", 30, 30],
  ])("gives %s its whole width and height", (_label, loop, width, height) => {
    const { project } = buildIdfProject({ emnText: board(loop), emnFileName: "board.emn", empText: null });
    expect(normalizePcbProject(project).board.stats).toMatchObject({ width, height });
  });

  it.each([
    ["an obround part 10 × 4", "0 -3 -2 0\n0 3 -2 0\n0 3 2 180\n0 -3 2 0\n0 -3 -2 180", 10, 4],
    ["a circle part of diameter 3 drawn as two half circles", "0 -1.5 0 0\n0 1.5 0 180\n0 -1.5 0 180", 3, 3],
    ["a circle part in IDF's circle form", "0 0 0 0\n0 2 0 360", 4, 4],
  ])("gives %s its whole length and width", (_label, loop, length, width) => {
    const { project } = buildIdfProject({ emnText: board(SQUARE), emnFileName: "board.emn", empText: library(loop) });
    const part = Object.values(project.parts)[0];
    expect(part.lengthMm).toBeCloseTo(length, 9);
    expect(part.widthMm).toBeCloseTo(width, 9);
  });
});

// One line splitter for every reader: a pair whose lines end in carriage returns alone (or in
// both) is the same board as the pair as written.
describe("an IDF pair whatever its line ends", () => {
  it.each([
    ["carriage returns alone", "\r"],
    ["carriage returns and line feeds", "\r\n"],
  ])("reads the pair with lines ending in %s as the pair as written", (_label, end) => {
    const stem = "StickHub_mm";
    const written = importFixture(stem);
    const ended = (text: string) => text.split(/\r?\n/).join(end);
    const read = buildIdfProject({ emnText: ended(readFixture(stem + ".emn")), emnFileName: stem + ".emn", empText: ended(readFixture(stem + ".emp")) });
    expect(read.emn.refusal).toBeUndefined();
    expect(read.project).toEqual(written.project);
    expect(Object.keys(read.project.instances)).toHaveLength(86);
  });
});
