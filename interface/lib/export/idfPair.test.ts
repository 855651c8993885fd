import { readFileSync } from "node:fs";
import { join } from "node:path";
import { strFromU8, unzipSync } from "fflate";
import { describe, expect, it } from "vitest";
import { buildIdfProject } from "../idf/importProject";
import { normalizeBoardOutlineLoops } from "../model/normalize";
import type { BoardSection, ProjectPayload } from "../model/types";
import { buildOdbProject } from "../odb/odbProject";
import { writeArchive } from "../archive/archive";
import { encodeText } from "../archive/archiveEntry";
import { matchProjectToLibrary } from "../matching/matchParts";
import { toLibraryPartRecord } from "../matching/libraryRecord";
import { partRecordRow } from "../../testSupport/matching/testFixtures";
import { parseOdbPreview } from "../odb/preview";
import { fixturePath } from "../../fixtures.mjs";
import { closeIdfLoop, exportIdfFromCanonicalProject, idfBoardOutline, idfPartOutline } from "./idfPair";
import type { IdfPairExportInput } from "./idfPair";
import { NothingToExportError } from "./common";
import { exportInstance, exportPart, FIXED_TIME, smallExportProject } from "../../testSupport/export/testProject";
import { HAS_IDF2VRML, runIdf2vrml, vrmlShapeBoxes, type Idf2vrmlRun } from "../../testSupport/export/testIdf2vrml";
import type { PartRecord, PartRecordInput } from "../bridge/types";
import type { GeoPoint } from "../model/types";
import { writePartToLibrary } from "../propertyEditor/writeBack";
import { exportCleanedEcxmlFromCanonicalProject } from "./ecxml";

const golden = (name: string) => readFileSync(join(import.meta.dirname, "golden", name), "utf8");

async function exportPair(input: Partial<IdfPairExportInput> & { project: ProjectPayload }) {
  const result = await exportIdfFromCanonicalProject({ sourceFileName: "small_board.emn", includeHoles: true, now: FIXED_TIME, ...input });
  const entries = unzipSync(new Uint8Array(await result.blob.arrayBuffer()));
  const names = Object.keys(entries);
  return { result, names, emn: strFromU8(entries[names[0]]), emp: strFromU8(entries[names[1]]) };
}

describe("exportIdfFromCanonicalProject", () => {
  it("writes the small board's pair as its golden files", async () => {
    const { result, names, emn, emp } = await exportPair({ project: smallExportProject() });
    expect(result.filename).toBe("small_board_cleaned_idf.zip");
    expect(result.exportedComponentCount).toBe(3);
    expect(names).toEqual(["small_board_cleaned.emn", "small_board_cleaned.emp"]);
    expect(emn).toBe(golden("small_board_cleaned.emn"));
    expect(emp).toBe(golden("small_board_cleaned.emp"));
  });

  it("reads back through the IDF import as the same board and placements", async () => {
    const original = smallExportProject();
    const { emn, emp } = await exportPair({ project: original });
    const { project } = buildIdfProject({ emnText: emn, emnFileName: "small_board_cleaned.emn", empText: emp });
    expect(project.board.thicknessMm).toBeCloseTo(1.6, 6);
    // Every loop is written closed; the store drops the closing point again when it takes the project.
    expect(project.board.outlineLoops[0].at(-1)).toMatchObject({ x: 0, y: 0 });
    expect(normalizeBoardOutlineLoops(project.board.outlineLoops).map((loop) => loop.map(({ x, y }) => [x, y]))).toEqual(
      original.board.outlineLoops.map((loop) => loop.map(({ x, y }) => [x, y])),
    );
    expect(project.board.drilledHoles).toHaveLength(2);
    expect(project.board.sections?.map((s) => [s.kind, s.owner])).toEqual([["routeKeepout", "ECAD"]]);
    const placed = Object.values(project.instances).map((i) => [i.refDes, i.x, i.y, i.rotation, i.side]);
    expect(placed).toEqual([
      ["R1", 10, 20, 0, "TOP"],
      ["R2", 20, 10, 90, "BOTTOM"],
      ["Q<1>", 30, 15, 45, "TOP"],
    ]);
    const resistor = Object.values(project.parts).find((part) => part.partNumber === "RC0603");
    expect(resistor?.heightMm).toBeCloseTo(0.5, 6);
    expect(resistor?.geometry?.[0]).toHaveLength(5);
    expect(resistor?.geometry?.[0].at(-1)).toMatchObject({ x: -0.8, y: -0.4 });
  });

  it.each([
    ["board.emn", "board_cleaned_idf.zip", "board_cleaned.emn", '"board" MM'],
    [null, "ostravane_project_cleaned_idf.zip", "ostravane_project_cleaned.emn", '"Ostravane_Project" MM'],
    ['my "x" board.emn', "my _x_ board_cleaned_idf.zip", "my _x_ board_cleaned.emn", '"my _x_ board" MM'],
  ])("names the files from the source name %j", async (sourceFileName, zipName, emnName, boardLine) => {
    const { result, names, emn } = await exportPair({ project: smallExportProject(), sourceFileName });
    expect(result.filename).toBe(zipName);
    expect(names[0]).toBe(emnName);
    expect(emn.split("\n")[2]).toBe(boardLine);
  });

  // The archive writers' one check of entry names: a name no file should hold writes no pair.
  it.each([
    ["bo\u001bard.emn", 'the entry name "bo\\u001Bard_cleaned.emn" holds the control character U+001B'],
    ["line\nbreak.emn", 'the entry name "line\\u000Abreak_cleaned.emn" holds the control character U+000A'],
  ])("writes no pair for the source name %j", async (sourceFileName, reason) => {
    await expect(exportPair({ project: smallExportProject(), sourceFileName })).rejects.toThrow(`The archive is not written: ${reason}`);
  });

  it("has nothing to export, and writes no pair, for an all-inactive project", async () => {
    const project = smallExportProject();
    for (const instance of Object.values(project.instances)) instance.active = false;
    await expect(exportPair({ project })).rejects.toThrow(NothingToExportError);
    await expect(exportPair({ project })).rejects.toThrow(/None of the project's \d+ component instances is active/);
  });

  it.each([
    ["its stackup's total", { thicknessMm: 0, stackup: { source: "matrix" as const, totalThickness: 2.286, layers: [], warnings: [] } }, "2.286000"],
    ["the default", { thicknessMm: 0 }, "1.600000"],
  ])("writes a board without a thickness of its own with %s", async (_label, board, written) => {
    const project = smallExportProject();
    project.board = { ...project.board, ...board };
    const { emn } = await exportPair({ project });
    expect(emn.split("\n")[5]).toBe(written);
  });

  it.each([
    ["no holes", []],
    ["only unreadable holes", [{ dia: 0, x: 1, y: 1, plating: "PTH", assoc: "BOARD", type: "VIA", owner: "ECAD" }]],
  ])("writes no hole section for %s", async (_label, holes) => {
    const project = smallExportProject();
    project.board.drilledHoles = holes;
    const { emn } = await exportPair({ project });
    expect(emn).not.toContain("DRILLED_HOLES");
  });

  it("leaves the holes out when asked to", async () => {
    const { emn } = await exportPair({ project: smallExportProject(), includeHoles: false });
    expect(emn).not.toContain("DRILLED_HOLES");
  });

  it.each([
    ["placed", "PLACED"],
    ["mcad", "MCAD"],
    [" unplaced ", "UNPLACED"],
    ["whatever", "PLACED"],
    [undefined, "PLACED"],
  ])("writes placement status %j as %s", async (status, written) => {
    const project = smallExportProject();
    project.instances = { R1: exportInstance("R1", { placementStatus: status as never }) };
    const { emn } = await exportPair({ project });
    expect(emn).toContain(`0.000000 0.000000 0.000000 0.000000 TOP ${written}\n`);
  });

  it.each([
    ["BOTTOM", "BOTTOM"],
    ["bot", "BOTTOM"],
    ["top", "TOP"],
    ["", "TOP"],
  ])("writes side %j as %s, as the views read it", async (side, written) => {
    const project = smallExportProject();
    project.instances = { R1: exportInstance("R1", { side }) };
    const { emn } = await exportPair({ project });
    expect(emn).toContain(` ${written} PLACED\n`);
  });

  it.each([
    ["idf", 90, "90.000000"],
    ["odb", 90, "270.000000"],
    ["odb", -45, "45.000000"],
    ["odb", 360, "0.000000"],
    ["odb", 0, "0.000000"],
  ] as const)("writes a %s rotation of %j as the counter-clockwise %s", async (sourceFormat, rotation, written) => {
    const project = smallExportProject();
    project.metadata.sourceFormat = sourceFormat;
    project.instances = { R1: exportInstance("R1", { rotation }) };
    const { emn } = await exportPair({ project });
    expect(emn).toContain(`0.000000 0.000000 0.000000 ${written} TOP PLACED\n`);
  });

  it.each([
    ["ecad", ".ROUTE_KEEPOUT ECAD"],
    ["Mcad", ".ROUTE_KEEPOUT MCAD"],
    ["someone", ".ROUTE_KEEPOUT UNOWNED"],
  ])("opens a keep-out owned by %j with %s", async (owner, opening) => {
    const project = smallExportProject();
    project.board.sections = [{ kind: "routeKeepout", owner: owner as BoardSection["owner"], lines: ["ALL", "0 1.000000 1.000000 0.000000"] }];
    const { emn } = await exportPair({ project });
    expect(emn).toContain(`${opening}\nALL\n0 1.000000 1.000000 0.000000\n.END_ROUTE_KEEPOUT\n`);
  });

  it("writes one library block per package and part number, from the first exported instance", async () => {
    const project = smallExportProject();
    const geometry = [[{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }]];
    project.parts = {
      "U1-key": exportPart({ partNumber: "IC", packageType: "QFN", geometry }),
      "U2-key": exportPart({ partNumber: "IC", packageType: "QFN", geometry, heightMm: 3 }),
    };
    project.instances = {
      U1: exportInstance("U1", { partId: "U1-key", powerDissipationW: 0.25 }),
      U2: exportInstance("U2", { partId: "U2-key", powerDissipationW: 2 }),
    };
    const { emp } = await exportPair({ project });
    expect(emp.match(/\.ELECTRICAL/g)).toHaveLength(1);
    expect(emp).toContain('"QFN" "IC" MM 1.500000\n');
    expect(emp).toContain("PROP POWER_OPR 250.000000\n");
  });

  it("writes defaults for a component without a part", async () => {
    const project = smallExportProject();
    project.instances = { X1: exportInstance("X1", { partId: "gone" }) };
    const { emn, emp } = await exportPair({ project });
    expect(emn).toContain('"UNKNOWN_PKG" "UNKNOWN_PART" "X1"\n');
    expect(emp).not.toContain(".ELECTRICAL");
  });
});

describe("closeIdfLoop", () => {
  it.each([
    ["an open polygon gets its first point again", [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }], 4],
    ["a closed polygon stays", [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 0, y: 0, angle: 90 }], 3],
    ["a circle stays", [{ x: 0, y: 0 }, { x: 1, y: 0, angle: 360 }], 2],
    ["a single point stays", [{ x: 0, y: 0 }], 1],
  ])("%s", (_label, loop, length) => {
    const closed = closeIdfLoop(loop);
    expect(closed).toHaveLength(length);
    expect(closed.at(-1)).toMatchObject(length > loop.length ? { ...loop[0], angle: 0 } : loop.at(-1)!);
  });
});

/** Shoelace area of the written points (arcs as chords), positive counter-clockwise. */
function writtenArea(loop: readonly { x: number; y: number }[]): number {
  let twice = 0;
  for (let i = 0, j = loop.length - 1; i < loop.length; j = i++) twice += loop[j].x * loop[i].y - loop[i].x * loop[j].y;
  return twice / 2;
}

const square = (x: number, y: number, side: number) => [
  { x, y },
  { x: x + side, y },
  { x: x + side, y: y + side },
  { x, y: y + side },
];
const clockwise = <P,>(loop: P[]) => [...loop].reverse();

/**
 * A board as ODB++ products give it: a clockwise outline with a counter-clockwise cut-out,
 * and a connector package of two loops (a shell and its latch beside it), as IDF 3.0 readers
 * refuse them unless the writer turns and picks the loops.
 */
function twoLoopProject(): ProjectPayload {
  const project = smallExportProject();
  project.board.outlineLoops = [clockwise(square(0, 0, 40)).map((p) => ({ ...p, id: 0 })), square(10, 10, 5).map((p) => ({ ...p, id: 1 }))];
  project.parts["R0603::RC0603"].geometry = [
    square(-1, -1, 1),
    // The shell, clockwise, with one rounded corner: a clockwise quarter arc ends at (3, 1).
    [{ x: -2, y: -2 }, { x: -2, y: 2 }, { x: 2, y: 2 }, { x: 3, y: 1, angle: -90 }, { x: 3, y: -2 }],
  ];
  return project;
}

describe("the loops of the cleaned pair", () => {
  it("turns the board outline counter-clockwise and its cut-outs clockwise, circles as they are", () => {
    const { loops } = idfBoardOutline({ outlineLoops: [...twoLoopProject().board.outlineLoops, [{ x: 30, y: 30 }, { x: 31, y: 30, angle: 360 }]] });
    expect(loops.map((loop) => Math.sign(writtenArea(loop)))).toEqual([1, -1, 0]);
    for (const loop of loops.slice(0, 2)) expect(loop.at(-1)).toMatchObject({ x: loop[0].x, y: loop[0].y });
    expect(loops[2]).toEqual([{ x: 30, y: 30 }, { x: 31, y: 30, angle: 360 }]);
  });

  it("writes the outer loop of a part, counter-clockwise, its arc turned with it", () => {
    const outline = idfPartOutline(twoLoopProject().parts["R0603::RC0603"].geometry!)!;
    expect(outline.map(({ x, y, angle }) => [x, y, angle ?? 0])).toEqual([
      [-2, -2, 0],
      [3, -2, 0],
      [3, 1, 0],
      [2, 2, 90],
      [-2, 2, 0],
      [-2, -2, 0],
    ]);
    expect(idfPartOutline([[{ x: 0, y: 0 }]])).toBeNull();
    // A contour that starts with its first point twice (as KiCad's ODB++ packages do) is written without the repeat.
    const repeated = [{ x: -1, y: 1 }, { x: -1, y: 1 }, { x: 1, y: 1 }, { x: 1, y: -1 }, { x: -1, y: -1 }, { x: -1, y: 1 }];
    expect(idfPartOutline([repeated])!.map(({ x, y }) => [x, y])).toEqual([[-1, 1], [-1, -1], [1, -1], [1, 1], [-1, 1]]);
    expect(idfPartOutline([[{ x: 0, y: 0 }, { x: 0.5, y: 0, angle: 360 }], square(0, 0, 0.5)])).toEqual([
      { x: 0, y: 0 },
      { x: 0.5, y: 0, angle: 360 },
    ]);
  });

  it("writes the board's outline first whatever the loops' order", () => {
    const cutout = square(10, 10, 20);
    const outline = [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 80 }, { x: 0, y: 80 }];
    const { loops } = idfBoardOutline({ outlineLoops: [cutout, outline] });
    expect(loops.map((loop) => writtenArea(loop))).toEqual([8000, -400]);
  });

  it("writes the hull of a part drawn as two rectangles beside each other", () => {
    const lower = [{ x: -1.27, y: -2.54 }, { x: 3.81, y: -2.54 }, { x: 3.81, y: 0 }, { x: -1.27, y: 0 }];
    const upper = [{ x: -1.27, y: 0.01 }, { x: 3.81, y: 0.01 }, { x: 3.81, y: 2.55 }, { x: -1.27, y: 2.55 }];
    const outline = idfPartOutline([lower, upper])!;
    const xs = outline.map((p) => p.x);
    const ys = outline.map((p) => p.y);
    expect([Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys)].map((v) => Number(v.toFixed(6)))).toEqual([5.08, 5.09]);
    expect(writtenArea(outline)).toBeCloseTo(5.08 * 5.09, 9);
  });

  it("gives each electrical block one outline", async () => {
    const { emp } = await exportPair({ project: twoLoopProject() });
    const block = emp.split(".ELECTRICAL\n")[1].split(".END_ELECTRICAL")[0];
    const loopNumbers = block.split("\n").filter((line) => /^\d+ /.test(line)).map((line) => line.split(" ")[0]);
    expect(new Set(loopNumbers)).toEqual(new Set(["0"]));
  });
});

/** Runs idf2vrml over the pair: its exit status and output. */
async function readByIdf2vrml(result: { blob: Blob }, emnName: string): Promise<Idf2vrmlRun> {
  return runIdf2vrml(unzipSync(new Uint8Array(await result.blob.arrayBuffer())), emnName);
}

describe.skipIf(!HAS_IDF2VRML)("exportIdfFromCanonicalProject read by idf2vrml", () => {
  it.each([
    ["the small board", smallExportProject],
    ["a clockwise board with a cut-out and a part of two loops", twoLoopProject],
  ])("reads the pair of %s into a model with the library's outlines", async (_label, project) => {
    const { result } = await exportPair({ project: project() });
    const { status, output, vrml } = await readByIdf2vrml(result, "small_board_cleaned.emn");
    expect(status).toBe(0);
    expect(output).not.toMatch(/error|failed|invalid|warning/i);
    expect(output).toContain("'R0603_RC0603'");
    expect(vrml).toContain("Transform");
  });

  it("writes a part number read as Windows-1252 (µ as the byte B5, as Altium 20 writes it) in UTF-8, matched to its library record", async () => {
    const latin = (text: string) => Uint8Array.from(text, (character) => character.charCodeAt(0));
    const product = writeArchive(
      [
        { path: "job/misc/info", data: encodeText("UNITS=MM\n") },
        { path: "job/steps/pcb/profile", data: encodeText("OB 0 0 I\nOS 30 0\nOS 30 20\nOS 0 20\nOE\n") },
        { path: "job/steps/pcb/layers/comp_+_top/components", data: latin("UNITS=MM\nCMP 0 10 5 0 N L4 10.0_\xb5H\n") },
      ],
      "job.zip",
    );
    const preview = await parseOdbPreview(new File([product as BlobPart], "job.zip"), { rotationMode: "raw" });
    expect(preview.components.map((c) => c.partNumber)).toEqual(["10.0_µH"]);
    expect(preview.debug.diagnostics.issues.filter((i) => i.code === "TEXT_ENCODING_WINDOWS_1252").map((i) => i.message)).toEqual([
      "File job/steps/pcb/layers/comp_+_top/components is not valid UTF-8; read as Windows-1252",
    ]);
    const project = matchProjectToLibrary(buildOdbProject(preview, "job.zip").project, [toLibraryPartRecord(partRecordRow({ partNumber: "10.0_µH", power: 0.5 }))]);
    expect(Object.values(project.parts).map((part) => part.match?.status)).toEqual(["matched"]);
    expect(project.instances.L4).toMatchObject({ active: true, powerDissipationW: 0.5 });
    const result = await exportIdfFromCanonicalProject({ project, sourceFileName: "job.zip", includeHoles: true, now: FIXED_TIME });
    const files = Object.values(unzipSync(new Uint8Array(await result.blob.arrayBuffer())));
    for (const bytes of files) {
      const hex = Buffer.from(bytes).toString("hex");
      expect(hex).toContain(Buffer.from("10.0_µH").toString("hex"));
      expect(hex).not.toContain("efbfbd");
    }
  });

  // The Altium product's board is one clockwise loop; the KiCad one's is clockwise with
  // cut-outs, which idf2vrml refuses unless the outline runs counter-clockwise.
  it.each([
    ["altium_stage.tgz", 94, /_61300411821'/],
    ["kicad_kitchen_sink.tgz", null, /OBJECTn0 = '/],
  ])("reads the cleaned pair of the ODB++ product %s", async (name, count, object) => {
    const preview = await parseOdbPreview(new File([readFileSync(fixturePath(`odb/${name}`))], name), { rotationMode: "auto" });
    const { project } = buildOdbProject(preview, name);
    const result = await exportIdfFromCanonicalProject({ project, sourceFileName: name, includeHoles: true });
    if (count !== null) expect(result.exportedComponentCount).toBe(count);
    expect(result.exportedComponentCount).toBeGreaterThan(0);
    const { status, output, vrml } = await readByIdf2vrml(result, `${name.replace(/\.tgz$/, "")}_cleaned.emn`);
    expect(status).toBe(0);
    expect(output).not.toMatch(/error|failed|invalid|warning|violation/i);
    expect(output).toMatch(object);
    expect(vrml).toContain("Transform");
  }, 60_000);
});
if (!HAS_IDF2VRML) console.warn("idf2vrml (Debian package kicad) is not installed: the cleaned IDF pair is not checked by it");

// One part number in three packages, as an Allegro product gives its test points: TESTPT1
// in TP60C33D (TP5–TP9, a circle of 1 mm), TP60C_SMD (TP2, TP3, a 1.27 mm square) and
// TP1-8040 (TP1, TP4, a circle of 1.524 mm). Update Part Library on TP1 copies the record's
// package onto all three parts, as every library sync does; each part keeps its outline.
describe("a part number in three packages after Update Part Library", () => {
  const circle = (diameter: number): GeoPoint[] => [{ x: 0, y: 0 }, { x: diameter / 2, y: 0, angle: 360 }];
  const square = (side: number): GeoPoint[] => [
    { x: -side / 2, y: -side / 2 },
    { x: side / 2, y: -side / 2 },
    { x: side / 2, y: side / 2 },
    { x: -side / 2, y: side / 2 },
  ];
  const PACKAGES: Array<[string, GeoPoint[], string[]]> = [
    ["TP60C33D", circle(1), ["TP5", "TP6", "TP7", "TP8", "TP9"]],
    ["TP60C_SMD", square(1.27), ["TP2", "TP3"]],
    ["TP1-8040", circle(1.524), ["TP1", "TP4"]],
  ];

  async function updatedProject(): Promise<ProjectPayload> {
    const project = smallExportProject();
    project.metadata = { sourceFormat: "odb" };
    project.parts = {};
    project.instances = {};
    let x = 2;
    for (const [pkg, loop, refs] of PACKAGES) {
      project.parts[`TESTPT1::${pkg}`] = exportPart({ partNumber: "TESTPT1", packageType: pkg, footprint: pkg, geometry: [loop], heightMm: 0.5 });
      for (const ref of refs) project.instances[ref] = exportInstance(ref, { partId: `TESTPT1::${pkg}`, x: (x += 3), y: 10 });
    }
    project.parts["TESTPT1::TP1-8040"].defaultPowerW = 0.8;
    let current = project;
    const stored = (input: PartRecordInput): PartRecord => ({
      id: 1, vendorCode: null, description: null, power: null, rja: null, rjb: null, rjc: null, tjLimit: null, tcLimit: null,
      packageType: null, footprint: null, height: null, thermalModelPath: null, materialName: null, createdAt: "", updatedAt: "", ...input,
    });
    const deps = { getProject: () => current, setProject: (next: ProjectPayload) => void (current = next), batchGetParts: async () => [], upsertPart: async (input: PartRecordInput) => stored(input) };
    await writePartToLibrary(deps, "TESTPT1::TP1-8040");
    return current;
  }

  it("gives each outline an entry of its own, places each instance with its own, and says so", async () => {
    const project = await updatedProject();
    expect(new Set(Object.values(project.parts).map((part) => part.packageType))).toEqual(new Set(["TP1-8040"]));
    const { result, emn, emp } = await exportPair({ project, sourceFileName: "beagle.tgz" });
    const headers = emp.split("\n").filter((line, index, lines) => lines[index - 1] === ".ELECTRICAL");
    expect(headers).toEqual(['"TP1-8040" "TESTPT1" MM 0.500000', '"TP1-8040_2" "TESTPT1" MM 0.500000', '"TP1-8040_3" "TESTPT1" MM 0.500000']);
    expect(emn).toContain('"TP1-8040_2" "TESTPT1" "TP2"\n');
    expect(emn).toContain('"TP1-8040_3" "TESTPT1" "TP1"\n');
    expect(result.leftOut).toBeUndefined();
    expect(result.note).toBe(
      "The IDF library file gives each outline a name of its own: part TESTPT1 of package TP1-8040 comes in 3 outlines, " +
        "written as TP1-8040 (TP5, TP6, TP7 and 2 more), TP1-8040_2 (TP2, TP3) and TP1-8040_3 (TP1, TP4).",
    );
  });

  it("keeps one entry for parts of one name and one outline", async () => {
    const project = await updatedProject();
    for (const part of Object.values(project.parts)) part.geometry = [circle(1)];
    const { result, emp } = await exportPair({ project });
    expect(emp.match(/\.ELECTRICAL/g)).toHaveLength(1);
    expect(result.note).toBeUndefined();
  });

  it.skipIf(!HAS_IDF2VRML)("writes a pair whose every body idf2vrml reads as the cleaned ECXML places it", async () => {
    const project = await updatedProject();
    const { result } = await exportPair({ project, sourceFileName: "beagle.tgz" });
    const { status, output, vrml } = await readByIdf2vrml(result, "beagle_cleaned.emn");
    expect(status).toBe(0);
    expect(output).not.toMatch(/error|failed|invalid|warning/i);
    const ecxml = await exportCleanedEcxmlFromCanonicalProject({ project, sourceFileName: "beagle.tgz" });
    const blocks = Array.from((await ecxml.blob.text()).matchAll(/<solid3dBlock>([\s\S]*?)<\/solid3dBlock>/g), ([, block]) => {
      const numbers = Array.from(block.matchAll(/<[xy]>([^<]+)<\/[xy]>/g), (match) => Number(match[1]) * 1000);
      const [x, y, width, height] = [numbers[0], numbers[1], numbers[2], numbers[3]];
      return [x, y, x + width, y + height];
    });
    const bodies = vrmlShapeBoxes(vrml ?? "").slice(1).map((box) => [box.minX, box.minY, box.maxX, box.maxY]);
    expect(bodies).toHaveLength(9);
    // Along x, the instances' order; idf2vrml draws circles as polygons, within 0.01 mm of them.
    const byX = (boxes: number[][]) => [...boxes].sort((a, b) => a[0] + a[2] - (b[0] + b[2]));
    const written = byX(blocks);
    byX(bodies).forEach((body, index) => body.forEach((value, at) => expect(value).toBeCloseTo(written[index][at], 2)));
  });
});
