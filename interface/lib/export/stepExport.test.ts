import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import type { BoardOutlinePoint, CanvasFilter, GeoPoint, ProjectPayload } from "../model";
import { pt, testInstance, testPart, testProject } from "../../testSupport/model/testProjects";
import { nextStepProgress, STEP_INPUT_BOUNDS, stepExportBoard, stepExportProject, stepInputCountProblem, stepInputProblem } from "./stepExport";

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


// The table the native export reads too: each bound, and documents made to its edges.
const boundsTable = JSON.parse(readFileSync(fixturePath("cases/step_input_bounds.json"), "utf8")) as {
  bounds: unknown;
  cases: {
    name: string;
    boardLoops?: [number, number][];
    holes?: number;
    boxParts?: number;
    outlinePart?: [number, number][];
    instances?: [number, string][];
    refusal: string | null;
  }[];
};

/** `count` loops of `points` points, for each run; one point object stands for every point (only the counts matter). */
function loopsOf<P>(runs: [number, number][], point: P): P[][] {
  return runs.flatMap(([count, points]) => Array.from({ length: count }, () => new Array<P>(points).fill(point)));
}

function boundsCaseProject(c: (typeof boundsTable.cases)[number]): ProjectPayload {
  const project = testProject();
  project.board.outlineLoops = loopsOf<BoardOutlinePoint>(c.boardLoops ?? [[1, 4]], pt(1, 1));
  const hole = project.board.drilledHoles[0];
  project.board.drilledHoles = new Array(c.holes ?? 0).fill(hole);
  project.parts = {};
  for (let index = 0; index < (c.boxParts ?? 0); index += 1) project.parts[`P${index}`] = testPart(`P${index}`);
  if (c.outlinePart) project.parts.QFN = testPart("QFN", { geometry: loopsOf<GeoPoint>(c.outlinePart, { x: 1, y: 1 }) });
  project.instances = {};
  let number = 0;
  for (const [count, part] of c.instances ?? []) {
    for (let index = 0; index < count; index += 1, number += 1) project.instances[`U${number}`] = testInstance(`U${number}`, part);
  }
  return project;
}

describe("stepInputCountProblem", () => {
  it("holds the bounds of the table of cases", () => {
    expect(STEP_INPUT_BOUNDS).toEqual(boundsTable.bounds);
  });

  it.each(boundsTable.cases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    expect(stepInputCountProblem(boundsCaseProject(c))).toBe(c.refusal);
  });
});

describe("stepInputProblem", () => {
  // The project file's own ranges, by the table its tests read: every value it refuses, the export refuses too.
  const valueTable = JSON.parse(readFileSync(fixturePath("cases/part_value_bounds.json"), "utf8")) as {
    boardCases: { name: string; at: (string | number)[]; value: number; refusal: string | null }[];
  };
  const pathText = (at: readonly (string | number)[]) =>
    at.map((step, index) => (typeof step === "number" ? `[${step}]` : index === 1 && at[0] !== "board" ? `[${JSON.stringify(step)}]` : index === 0 ? step : `.${step}`)).join("");

  it.each(valueTable.boardCases.map((c) => [c.name, c] as const))("%s", async (_name, { at, value, refusal }) => {
    const project = testProject() as unknown as Record<string, never>;
    (project as unknown as ProjectPayload).parts["R0603::RES"].geometry = [[{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }]];
    const holder = at.slice(0, -1).reduce<Record<string | number, unknown>>((inner, step) => inner[step] as Record<string | number, unknown>, project);
    holder[at[at.length - 1]] = value;
    const problem = await stepInputProblem(project as unknown as ProjectPayload);
    expect(problem).toBe(refusal === null ? null : `The STEP export cannot take ${pathText(at)} = ${String(value)}: ${refusal}`);
  });

  it("says a fault the project file names without a range as the file's check says it", async () => {
    const project = testProject();
    project.instances.R2.x = Number.NaN;
    expect(await stepInputProblem(project)).toBe('The STEP export cannot take the project: it does not pass the .ovproj structure check at instances["R2"].x');
  });

  it("says a count over its bound before any value", async () => {
    const project = testProject();
    project.instances.R2.x = Number.NaN;
    project.board.drilledHoles = new Array(500_001).fill(project.board.drilledHoles[0]);
    expect(await stepInputProblem(project)).toBe("The STEP export takes at most 500000 holes: the board has 500001, 1 too many");
    expect(await stepInputProblem(testProject())).toBeNull();
  });
});
