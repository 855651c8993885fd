import { describe, expect, it } from "vitest";
import type { CanvasFilter } from "../model";
import { pt, testProject } from "../../testSupport/model/testProjects";
import { nextStepProgress, stepExportBoard, stepExportProject } from "./stepExport";

const canvas = (extra: Partial<CanvasFilter> = {}): CanvasFilter => ({
  showActiveOnly: false,
  viewMode: "2d",
  sideFilter: "all",
  ...extra,
});

describe("stepExportProject", () => {
  it("sends the project itself in mode all and a filtered copy in mode canvas", () => {
    const project = testProject();
    expect(stepExportProject(project, "all", canvas({ sideFilter: "top" }))).toBe(project);
    const sent = stepExportProject(project, "canvas", canvas({ sideFilter: "bottom" }));
    expect(Object.keys(sent.instances)).toEqual(["R3"]);
    expect(sent.parts).toBe(project.parts);
    expect(Object.keys(project.instances)).toHaveLength(3);
  });
});

describe("stepExportBoard", () => {
  const rect = (x0: number, y0: number, x1: number, y1: number, id: number) => [pt(x0, y0, { id }), pt(x1, y0, { id }), pt(x1, y1, { id }), pt(x0, y1, { id })];
  const hole = (x: number, y: number, dia: number) => ({ x, y, dia, plating: "NPTH", assoc: "BOARD", type: "MTG", owner: "UNOWNED" });

  it("sends the plan's loops outer first and only the holes it keeps", () => {
    const board = testProject().board;
    // A cut-out listed first with id 0, a line, then the board; holes in the cut-out, across the edge, kept.
    board.outlineLoops = [rect(10, 10, 20, 20, 0), [pt(0, 0, { id: 2 }), pt(5, 0, { id: 2 })], rect(0, 0, 40, 30, 1)];
    board.outlineLoops[0][2] = pt(20, 20, { id: 0, angle: 30 });
    board.drilledHoles = [hole(15, 15, 1), hole(39.8, 10, 1), hole(30, 25, 1), hole(5, 5, 2)];
    const sent = stepExportBoard(board);
    expect(sent.outlineLoops.map((loop) => [loop[0].x, loop[0].y, loop[0].id])).toEqual([
      [0, 0, 0],
      [10, 10, 1],
    ]);
    // Each point as it was but for its id, arcs included.
    expect(sent.outlineLoops[1][2]).toEqual({ x: 20, y: 20, id: 1, angle: 30 });
    expect(sent.drilledHoles.map((entry) => [entry.x, entry.y])).toEqual([
      [30, 25],
      [5, 5],
    ]);
    expect(sent.thicknessMm).toBe(board.thicknessMm);
    expect(board.outlineLoops[0][0].id).toBe(0);
  });
});

describe("nextStepProgress", () => {
  it("climbs quickly at first and stops at 92", () => {
    const seen = [5];
    while (seen.length < 24) seen.push(nextStepProgress(seen[seen.length - 1]));
    expect(seen.slice(0, 14)).toEqual([5, 20, 32, 42, 51, 58, 64, 69, 73, 76, 78, 80, 82, 83]);
    // 22 ticks of 220 ms reach 92, and it stays there.
    expect(seen[22]).toBe(92);
    expect(seen[21]).toBeLessThan(92);
    expect(nextStepProgress(92)).toBe(92);
  });
});

