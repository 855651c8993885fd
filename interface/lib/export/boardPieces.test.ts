// A board of several pieces (tests/fixtures/cases/board_pieces.json, which the native STEP
// tests read too: a piece with a cut-out, an island inside that cut-out and a piece beside
// them) through every view and export that draws the board. Each either holds every piece
// where it lies, or, as the cleaned IDF pair with its one board outline, says which pieces it
// leaves out. Outputs are read back by our readers and idf2vrml, and checked against the
// fixture's answers worked out by hand.
import { readFileSync } from "node:fs";
import { strFromU8, unzipSync } from "fflate";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { buildIdfProject } from "../idf/importProject";
import { normalizePcbProject } from "../model/normalize";
import { buildOdbProject } from "../odb/odbProject";
import { previewFromEntries } from "../odb/preview";
import { entriesOf } from "../../testSupport/odb/testEntries";
import type { GeoPoint, ProjectPayload } from "../model/types";
import { boardSolids } from "../view3d/board";
import { exportCleanedEcxmlFromCanonicalProject } from "./ecxml";
import { exportIdfFromCanonicalProject } from "./idfPair";
import { exportMaterialMapFromCanonicalProject } from "./layerMap";
import { withPlannedBoard } from "./stepExport";
import { HAS_IDF2VRML, runIdf2vrml } from "../../testSupport/export/testIdf2vrml";
import { decodePng, zipEntries } from "../../testSupport/export/testPng";

type Box = [number, number, number, number];

interface Shared {
  project: ProjectPayload;
  expected: {
    thicknessMm: number;
    pieces: { box: Box; cutouts: number; volumeMm3: number }[];
    boardBox: Box;
    droppedHoles: [number, number][];
    stem: string;
  };
}

const shared = JSON.parse(readFileSync(fixturePath("cases/board_pieces.json"), "utf8")) as Shared;
const { expected } = shared;
const SOURCE = "panel.tar.gz";

function project(): ProjectPayload {
  return normalizePcbProject(structuredClone(shared.project));
}

/** This file's own reading: the box and the shoelace area of a loop of straight sides. */
function boxOf(points: readonly { x: number; y: number }[]): Box {
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
}

function signedArea(loop: readonly GeoPoint[]): number {
  let twice = 0;
  loop.forEach((p, i) => {
    const q = loop[(i + 1) % loop.length];
    twice += p.x * q.y - q.x * p.y;
  });
  return twice / 2;
}

/** The board's points in the model idf2vrml builds of the pair (its first face set), or null without idf2vrml. */
function idf2vrmlBoardPoints(entries: Record<string, Uint8Array>, emnName: string): { x: number; y: number }[] | null {
  if (!HAS_IDF2VRML) return null;
  const { status, output, vrml } = runIdf2vrml(entries, emnName);
  expect(status, output).toBe(0);
  expect(output).not.toMatch(/error|failed|invalid|violation/i);
  const board = /point \[([^\]]*)\]/.exec(vrml ?? "")![1];
  return [...board.matchAll(/(-?[\d.]+) (-?[\d.]+) (-?[\d.]+)/g)].map((m) => ({ x: Number(m[1]), y: Number(m[2]) }));
}

describe("a board of several pieces", () => {
  it("is written to the cleaned IDF pair as its largest piece, and the result says which pieces it leaves out", async () => {
    const result = await exportIdfFromCanonicalProject({ project: project(), sourceFileName: SOURCE, includeHoles: true });
    expect(result.leftOut).toBe(
      "The IDF board file holds one outline: it holds the largest of the board's 3 pieces and leaves out 2 pieces, " +
        "at x 70 to 100, y 0 to 20 mm; x 25 to 35, y 15 to 25 mm.",
    );
    const entries = unzipSync(new Uint8Array(await result.blob.arrayBuffer()));
    const emnName = `${expected.stem}_cleaned.emn`;
    const emn = strFromU8(entries[emnName]);
    const { project: reread } = buildIdfProject({ emnText: emn, emnFileName: emnName, empText: strFromU8(entries[`${expected.stem}_cleaned.emp`]) });
    // The outline counter-clockwise, its one cut-out clockwise: no piece written as a cut-out.
    const loops = reread.board.outlineLoops.map((loop) => loop.slice(0, -1));
    expect(loops.map(boxOf)).toEqual([expected.pieces[0].box, [15, 10, 45, 30]]);
    expect(loops.map(signedArea)).toEqual([2400, -600]);
    // The holes of the pieces left out go with them; the piece's own and the cut-out's stay.
    expect(reread.board.drilledHoles.map((hole) => [hole.x, hole.y])).toEqual([[5, 35], ...expected.droppedHoles]);
    expect(Object.keys(reread.instances).sort()).toEqual(["R1", "R2", "R3"]);

    // idf2vrml builds the board of the largest piece alone, as the result says.
    const points = idf2vrmlBoardPoints(entries, emnName);
    if (points) expect(boxOf(points)).toEqual(expected.pieces[0].box);
  });

  it("is read from an ODB++ profile of two islands (a panel) as two pieces, the IDF pair naming the one it leaves out", async () => {
    const product = entriesOf({
      "job/matrix/matrix": "LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n",
      "job/steps/pcb/profile": "UNITS=MM\nOB 0 0 I\nOS 40 0\nOS 40 30\nOS 0 30\nOE\nOB 50 0 I\nOS 70 0\nOS 70 30\nOS 50 30\nOE\n",
      "job/steps/pcb/layers/comp_+_top/components": "UNITS=MM\nCMP 0 20 15 0 N R1 RES\nCMP 0 60 15 0 N R2 RES\n",
    });
    const { project: panel } = buildOdbProject(previewFromEntries(product, "raw"), "job.tgz");
    const result = await exportIdfFromCanonicalProject({ project: panel, sourceFileName: "job.tgz", includeHoles: true });
    expect(result.leftOut).toBe("The IDF board file holds one outline: it holds the largest of the board's 2 pieces and leaves out the piece at x 50 to 70, y 0 to 30 mm.");
    expect(withPlannedBoard(panel).board.outlineLoops.map(boxOf)).toEqual([
      [0, 0, 40, 30],
      [50, 0, 70, 30],
    ]);
  });

  it("writes a board of one piece, its cut-out included, without a word of anything left out", async () => {
    const single = project();
    const [, cutout, , outline] = single.board.outlineLoops;
    single.board.outlineLoops = [cutout, outline];
    const result = await exportIdfFromCanonicalProject({ project: single, sourceFileName: SOURCE, includeHoles: true });
    expect(result.leftOut).toBeUndefined();
  });

  it("is held whole by the 3D view's board, each piece with its area, cut-outs and holes", () => {
    const board = project().board;
    const solids = boardSolids(board.outlineLoops, board.drilledHoles);
    expect(solids.shapes.map((shape) => [boxOf(pointsOf(shape.outer)), shape.cutouts.length, shape.holes.length])).toEqual(
      expected.pieces.map((piece) => [piece.box, piece.cutouts, 1]),
    );
    expect(solids.dropped).toEqual([{ hole: 3, reason: "inCutout" }]);
    expect(solids.shapes.map((shape) => Math.abs(ringArea(shape.outer)))).toEqual(expected.pieces.map((piece) => piece.box).map(([x0, y0, x1, y1]) => (x1 - x0) * (y1 - y0)));
  });

  it("is sent whole to the STEP export: every piece's loops and the holes the pieces drill", () => {
    const sent = withPlannedBoard(project()).board;
    expect(sent.outlineLoops.map(boxOf)).toEqual([expected.pieces[0].box, [15, 10, 45, 30], expected.pieces[1].box, expected.pieces[2].box]);
    expect(sent.drilledHoles.map((hole) => [hole.x, hole.y])).toEqual([[5, 35], [95, 15], [30, 22]]);
  });

  it("spans every piece in the cleaned ECXML board box", async () => {
    const xml = await (await exportCleanedEcxmlFromCanonicalProject({ project: project(), sourceFileName: SOURCE })).blob.text();
    const board = /<printedCircuitBoard>([\s\S]*?)<\/printedCircuitBoard>/.exec(xml)![1];
    const [x, y, , sx, sy] = [...board.matchAll(/<([xyz])>([^<]+)<\/\1>/g)].slice(0, 6).map((m) => Number(m[2]) * 1000);
    expect([x, y, x + sx, y + sy].map((value) => Number(value.toFixed(6)))).toEqual(expected.boardBox);
  });

  it("fills every piece and neither the cut-out nor the gap in the layer map", async () => {
    const withCore = project();
    withCore.board.stackup = { source: "matrix", layers: [{ id: "core", name: "Core", order: 0, type: "dielectric", material: "FR-4" }], warnings: [] };
    const files = await zipEntries((await exportMaterialMapFromCanonicalProject({ project: withCore, sourceFileName: SOURCE })).blob);
    const row = strFromU8(files["layer_map.csv"]).split("\n")[1].split(",");
    const [minX, maxX, minY, maxY] = row.slice(1, 5).map(Number);
    expect([minX, minY, maxX, maxY]).toEqual(expected.boardBox);
    const mask = decodePng(files["core_layer.png"]);
    const alphaAt = (x: number, y: number) => {
      const c = Math.floor(((x - minX) / (maxX - minX)) * mask.width);
      const r = Math.floor(((y - minY) / (maxY - minY)) * mask.height);
      return mask.pixels[(r * mask.width + c) * 4 + 3];
    };
    // Material on the large piece, the piece beside it and the island; none in the cut-out or between the pieces.
    expect([alphaAt(8, 30), alphaAt(85, 5), alphaAt(30, 18), alphaAt(40, 15), alphaAt(65, 10), alphaAt(85, 30)]).toEqual([255, 255, 255, 0, 0, 0]);
  });
});

function pointsOf(ring: ArrayLike<number>): { x: number; y: number }[] {
  const points: { x: number; y: number }[] = [];
  for (let at = 0; at < ring.length; at += 2) points.push({ x: ring[at], y: ring[at + 1] });
  return points;
}

/** The shoelace area of a ring of coordinates. */
function ringArea(ring: ArrayLike<number>): number {
  return signedArea(pointsOf(ring));
}

// A bow tie read from an IDF board file in thou, and two pieces across each other read from
// an ODB++ profile: the board plan names each once, at import, and every export that draws
// the board refuses it with the same text; the cleaned ECXML, whose board is the outline's
// box, is written with that text as its notice.
describe("a board whose outline loops cross", () => {
  const bowTieEmn = [
    ".HEADER",
    'BOARD_FILE 3.0 "tool" 2024/01/01.12:00:00 1',
    '"bowtie" THOU',
    ".END_HEADER",
    ".BOARD_OUTLINE UNOWNED",
    "62",
    "0 0 0 0",
    "0 1000 1000 0",
    "0 1000 0 0",
    "0 0 1000 0",
    "0 0 0 0",
    ".END_BOARD_OUTLINE",
    ".PLACEMENT",
    '"R2012" "RES" "R1"',
    "300 500 0 0 TOP PLACED",
    ".END_PLACEMENT",
    "",
  ].join("\n");
  const bowTie = buildIdfProject({ emnText: bowTieEmn, emnFileName: "bowtie.emn", empText: null });
  const overlapping = previewFromEntries(
    entriesOf({
      "job/matrix/matrix": "LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n",
      "job/steps/pcb/profile": "UNITS=MM\nOB 0 0 I\nOS 40 0\nOS 40 30\nOS 0 30\nOE\nOB 30 10 I\nOS 60 10\nOS 60 20\nOS 30 20\nOE\n",
      "job/steps/pcb/layers/comp_+_top/components": "UNITS=MM\nCMP 0 20 15 0 N R1 RES\n",
    }),
    "raw",
  );
  const cases = [
    {
      name: "an IDF bow tie",
      issues: bowTie.emn.diagnostics ?? [],
      project: bowTie.project,
      reason: "The board outline crosses itself at x 12.7, y 12.7 mm.",
      code: "OUTLINE_SELF_CROSSING",
    },
    {
      name: "ODB++ pieces across each other",
      issues: overlapping.debug.diagnostics.issues,
      project: buildOdbProject(overlapping, "job.tgz").project,
      reason: "The board's pieces overlap: loops of its outline cross each other at x 40, y 10 mm.",
      code: "OUTLINE_PIECES_OVERLAP",
    },
  ];

  it.each(cases)("$name is an error of the import's diagnostics", ({ issues, reason, code }) => {
    expect(issues.filter((issue) => issue.code.startsWith("OUTLINE_"))).toEqual([expect.objectContaining({ level: "error", code, message: reason })]);
  });

  it.each(cases)("$name is refused by the IDF pair and the layer map with the diagnostic's text", async ({ project: board, reason }) => {
    await expect(exportIdfFromCanonicalProject({ project: board, sourceFileName: "board", includeHoles: true })).rejects.toThrow(reason);
    await expect(exportMaterialMapFromCanonicalProject({ project: board, sourceFileName: "board" })).rejects.toThrow(reason);
  });

  it.each(cases)("$name is written to the cleaned ECXML with the diagnostic's text as its notice", async ({ project: board, reason }) => {
    const result = await exportCleanedEcxmlFromCanonicalProject({ project: board, sourceFileName: "board" });
    expect(result.leftOut).toBe(reason);
  });

  it("leaves a board whose pieces only meet along an edge without a word, at import and export", async () => {
    const touching = previewFromEntries(
      entriesOf({
        "job/matrix/matrix": "LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n",
        "job/steps/pcb/profile": "UNITS=MM\nOB 0 0 I\nOS 40 0\nOS 40 30\nOS 0 30\nOE\nOB 40 10 I\nOS 60 10\nOS 60 20\nOS 40 20\nOE\n",
        "job/steps/pcb/layers/comp_+_top/components": "UNITS=MM\nCMP 0 20 15 0 N R1 RES\n",
      }),
      "raw",
    );
    expect(touching.debug.diagnostics.issues.map((issue) => issue.code)).not.toContain("OUTLINE_PIECES_OVERLAP");
    const result = await exportCleanedEcxmlFromCanonicalProject({ project: buildOdbProject(touching, "job.tgz").project, sourceFileName: "board" });
    expect(result.leftOut).toBeUndefined();
  });
});
