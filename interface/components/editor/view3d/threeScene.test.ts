// The 3D view's solids built with the scene library's triangulation, written to STL and OBJ
// and read back: closed, facing outwards, of the volume their outlines enclose.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { buildIdfProject } from "../../../lib/idf";
import { type GeoPoint, normalizePcbProject, selectDrillHoles, selectResolvedComponents } from "../../../lib/model";
import {
  buildBoardMesh,
  circlePath,
  groupBaseMesh,
  holeRing,
  layoutComponents,
  modelExportItems,
  boardSolids,
  sceneFrame,
  translationMatrix,
  writeObj,
  writeStl,
  type BoardShape,
  type DrillHole,
  type MeshData,
} from "../../../lib/view3d";
import { boundingBox, isClosedAndConsistent, parseObj, parseStl, signedVolume } from "../../../testSupport/view3d/testMeshes";
import { triangulateWithScene } from "./threeScene";
import { shoelaceArea } from "../../../lib/geometry";

const triangleCount = (mesh: MeshData) => mesh.indices.length / 3;

const FIXTURES = fileURLToPath(new URL("../../../../tests/fixtures/idf/", import.meta.url));

function idfProject(stem: string) {
  const build = buildIdfProject({
    emnText: readFileSync(`${FIXTURES}${stem}.emn`, "utf8"),
    emnFileName: `${stem}.emn`,
    empText: readFileSync(`${FIXTURES}${stem}.emp`, "utf8"),
  });
  return normalizePcbProject(build.project);
}

/** The area the board's caps must cover: outer paths less cut-outs and hole polygons. */
function plannedArea(shapes: readonly BoardShape[]): number {
  let area = 0;
  for (const shape of shapes) {
    area += shoelaceArea(shape.outer);
    for (const cutout of shape.cutouts) area += shoelaceArea(cutout);
    for (const hole of shape.holes) area -= shoelaceArea(holeRing(hole));
  }
  return area;
}

function boardStl(outline: readonly (readonly GeoPoint[])[], holes: readonly DrillHole[], thickness: number) {
  const plan = boardSolids(outline, holes);
  const mesh = buildBoardMesh(plan.shapes, thickness, triangulateWithScene);
  const { triangles } = parseStl(writeStl([{ mesh, matrix: translationMatrix(0, 0, 0) }]).join(""));
  return { plan, mesh, triangles };
}

/** Positions are single precision: compare volumes relatively. */
function expectVolume(triangles: Parameters<typeof signedVolume>[0], expected: number): void {
  expect(Math.abs(signedVolume(triangles) - expected) / expected).toBeLessThan(1e-6);
}

const rect = (x0: number, y0: number, x1: number, y1: number): GeoPoint[] => [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }];

// Reading whole models back takes a few seconds on a busy machine.
const SLOW = { timeout: 60_000 };

describe("buildBoardMesh", () => {
  it.each([
    ["StickHub (arcs, a slot cut-out)", "StickHub_mm", 0],
    ["pic_programmer (245 drilled holes)", "pic_programmer_mm", 245],
  ])("makes %s a closed solid facing outwards", SLOW, (_name, stem, holeCount) => {
    const project = idfProject(stem);
    const { plan, triangles } = boardStl(project.board.outlineLoops, selectDrillHoles(project), project.board.thicknessMm);
    expect(plan.shapes.reduce((sum, shape) => sum + shape.holes.length, 0) + plan.dropped.length).toBe(holeCount);
    expect(isClosedAndConsistent(triangles)).toBe(true);
    expectVolume(triangles, plannedArea(plan.shapes) * project.board.thicknessMm);
  });

  it("gives an outer board with a cut-out and an island inside it two solids", () => {
    const { plan, triangles } = boardStl([rect(0, 0, 100, 60), rect(10, 10, 50, 50), rect(25, 25, 35, 35)], [], 2);
    expect(plan.shapes).toHaveLength(2);
    expectVolume(triangles, (6000 - 1600 + 100) * 2);
    expect(isClosedAndConsistent(triangles)).toBe(true);
  });

  it("keeps the solid whole when holes lie in a cut-out, cross an edge or meet other holes", () => {
    const holes: DrillHole[] = [
      { x: 30, y: 30, dia: 4 }, // in the cut-out
      { x: 99, y: 30, dia: 4 }, // across the outline
      { x: 10, y: 30, dia: 3 }, // across the cut-out's edge
      { x: 70, y: 30, dia: 4 },
      { x: 72, y: 30, dia: 4 }, // over the one before
      { x: 150, y: 30, dia: 4 }, // off the board
    ];
    const { plan, triangles } = boardStl([rect(0, 0, 100, 60), rect(10, 10, 50, 50)], holes, 1.6);
    expect(plan.shapes[0].holes).toEqual([{ x: 70, y: 30, radius: 2 }]);
    expect(isClosedAndConsistent(triangles)).toBe(true);
    expectVolume(triangles, plannedArea(plan.shapes) * 1.6);
  });

  it("gathers hundreds of holes into patches and stays closed", SLOW, () => {
    const holes: DrillHole[] = [];
    for (let i = 0; i < 30; i += 1) for (let j = 0; j < 20; j += 1) holes.push({ x: 1 + i * 1.6 + (j % 3) * 0.1, y: 1 + j * 1.4, dia: 0.4 + (i % 4) * 0.1 });
    const { plan, mesh, triangles } = boardStl([rect(0, 0, 100, 60)], holes, 1.6);
    expect(plan.shapes[0].holes).toHaveLength(600);
    expect(isClosedAndConsistent(triangles)).toBe(true);
    expectVolume(triangles, plannedArea(plan.shapes) * 1.6);
    expect(triangleCount(mesh)).toBe(triangles.length);
  });
});

describe("groupBaseMesh", () => {
  it.each([
    ["the default box", { bodies: [{ outer: Float64Array.of(-1, -1, 1, -1, 1, 1, -1, 1), holes: [] }] }, 4],
    [
      "a ring-shaped body",
      { bodies: [{ outer: circlePath(0, 0, 3, 32), holes: [circlePath(0, 0, 1, 16)] }] },
      shoelaceArea(circlePath(0, 0, 3, 32)) - shoelaceArea(circlePath(0, 0, 1, 16)),
    ],
    [
      "two bodies beside each other",
      { bodies: [{ outer: Float64Array.of(0, 0, 2, 0, 2, 1, 0, 1), holes: [] }, { outer: Float64Array.of(3, 0, 4, 0, 4, 1, 3, 1), holes: [] }] },
      3,
    ],
  ])("extrudes %s through height 1, closed", (_name, group, area) => {
    const { triangles } = parseStl(writeStl([{ mesh: groupBaseMesh(group, triangulateWithScene), matrix: translationMatrix(0, 0, 0) }]).join(""));
    expect(isClosedAndConsistent(triangles)).toBe(true);
    expectVolume(triangles, area);
  });
});

describe("model export of a real board", () => {
  const project = idfProject("StickHub_mm");
  const components = selectResolvedComponents(project);
  const frame = sceneFrame(project.board.outlineLoops, components, project.board.thicknessMm);
  const board = buildBoardMesh(boardSolids(project.board.outlineLoops, []).shapes, frame.thicknessMm, triangulateWithScene);
  const layout = layoutComponents(components, frame.thicknessMm, project.metadata.sourceFormat);
  const groups = layout.groups.map((group) => ({ mesh: groupBaseMesh(group, triangulateWithScene), matrices: group.matrices }));
  const model = translationMatrix(-frame.centerX, -frame.centerY, -frame.thicknessMm / 2);
  const expectedTriangles = triangleCount(board) + groups.reduce((sum, group) => sum + (triangleCount(group.mesh) * group.matrices.length) / 16, 0);
  const bottomCount = components.filter((component) => component.instance.side === "BOTTOM").length;

  it("holds bottom (mirrored) parts", () => {
    expect(bottomCount).toBe(51);
  });

  it.each([
    ["STL", (text: string) => parseStl(text).triangles, writeStl],
    ["OBJ", (text: string) => parseObj(text).triangles, writeObj],
  ] as const)("writes %s that reads back with every body facing outwards", SLOW, (_name, read, write) => {
    const triangles = read(write(modelExportItems(board, groups, model)).join(""));
    expect(triangles).toHaveLength(expectedTriangles);
    expect(isClosedAndConsistent(triangles)).toBe(true);
    // Every body on its own has a positive volume, so each instance's triangles do too.
    let at = triangleCount(board);
    expect(signedVolume(triangles.slice(0, at))).toBeGreaterThan(0);
    for (const group of groups) {
      const size = triangleCount(group.mesh);
      for (let member = 0; member < group.matrices.length / 16; member += 1) {
        expect(signedVolume(triangles.slice(at, at + size))).toBeGreaterThan(0);
        at += size;
      }
    }
    const box = boundingBox(triangles);
    // The board's middle sits at the origin; bottom parts hang below its lower face.
    expect(box.min[2]).toBeLessThan(-frame.thicknessMm / 2);
    expect(box.max[2]).toBeGreaterThan(frame.thicknessMm / 2);
    expect(Math.abs(box.min[0] + box.max[0])).toBeLessThan(frame.width * 2);
  });
});
