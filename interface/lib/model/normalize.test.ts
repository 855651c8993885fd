import { describe, expect, it } from "vitest";
import {
  cleanOutlineLoop,
  filterPersistedBoardSections,
  linearUnitToMmScale,
  normalizeBoardOutlineLoops,
  normalizePcbProject,
  scalePcbProjectToMm,
} from "./normalize";
import { pt, testPart, testProject } from "../../testSupport/model/testProjects";
import type { BoardOutlinePoint, BoardSection, ProjectPayload } from "./types";
import { createEmptyProject, getOwn } from "./types";

describe("cleanOutlineLoop", () => {
  const square = [pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10)];
  it.each<[string, BoardOutlinePoint[], BoardOutlinePoint[] | "same"]>([
    ["a clean loop stays", square, "same"],
    ["a straight closing repeat of 4 points goes", [pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 0)], [pt(0, 0), pt(10, 0), pt(10, 10)]],
    ["a closing repeat of 3 points stays (2 would remain)", [pt(0, 0), pt(10, 0), pt(0, 0)], "same"],
    ["a closing point that ends an arc stays", [pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 0, { angle: 90 })], "same"],
    ["a closing point that ends a clockwise arc stays", [pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 0, { angle: -0.02 })], "same"],
    ["a closing point with a tiny angle counts as straight", [pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 0, { angle: 0.005 })], [pt(0, 0), pt(10, 0), pt(10, 10)]],
    ["several closing repeats all go", [pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10), pt(0, 0), pt(0.0002, 0)], [pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10)]],
    ["points 0.0005 apart collapse to the first", [pt(0, 0), pt(10, 0), pt(10.0005, 0), pt(10, 10)], [pt(0, 0), pt(10, 0), pt(10, 10)]],
    ["an arc end on its predecessor goes like a straight one", [pt(0, 0), pt(10, 0), pt(10, 0, { angle: 45 }), pt(10, 10)], [pt(0, 0), pt(10, 0), pt(10, 10)]],
    ["points 0.0011 apart do not coincide", [pt(0, 0), pt(10, 0), pt(10.0011, 0), pt(10, 10)], "same"],
    ["a full circle on its centre stays", [pt(5, 5), pt(5, 5, { angle: 360 }), pt(5, 5, { angle: -359.9 })], "same"],
    ["fewer than 3 points stay", [pt(0, 0), pt(0, 0)], "same"],
  ])("%s", (_name, loop, expected) => {
    const cleaned = cleanOutlineLoop(loop);
    if (expected === "same") expect(cleaned).toBe(loop);
    else {
      expect(cleaned).not.toBe(loop);
      expect(cleaned).toEqual(expected);
      // The kept points are the input's own objects.
      for (const point of cleaned) expect(loop).toContain(point);
    }
  });

  it("a circle after a repeated centre keeps both", () => {
    const loop = [pt(0, 0), pt(5, 5), pt(5, 5), pt(7, 5, { angle: 360 })];
    expect(cleanOutlineLoop(loop)).toEqual([pt(0, 0), pt(5, 5), pt(7, 5, { angle: 360 })]);
  });
});

describe("normalizeBoardOutlineLoops", () => {
  it("answers a new empty list for absent loops", () => {
    expect(normalizeBoardOutlineLoops(undefined)).toEqual([]);
    expect(normalizeBoardOutlineLoops(null)).toEqual([]);
  });

  it("answers the same list when every loop is clean", () => {
    const loops = [[pt(0, 0), pt(1, 0), pt(1, 1)], [pt(0, 0)]];
    expect(normalizeBoardOutlineLoops(loops)).toBe(loops);
  });

  it("copies the list and keeps clean loops when one changes", () => {
    const clean = [pt(0, 0), pt(1, 0), pt(1, 1)];
    const dirty = [pt(0, 0), pt(1, 0), pt(1, 1), pt(0, 0)];
    const result = normalizeBoardOutlineLoops([clean, dirty]);
    expect(result[0]).toBe(clean);
    expect(result[1]).toHaveLength(3);
  });
});

describe("filterPersistedBoardSections", () => {
  const keep: BoardSection = { kind: "placeKeepout", owner: "MCAD", lines: ["0 0 0 0"] };
  const drop: BoardSection = { kind: "routeOutline", owner: "ECAD", lines: [] };
  it.each<[string, BoardSection[] | undefined, BoardSection[] | "same"]>([
    ["absent", undefined, []],
    ["nothing to drop", [keep], "same"],
    ["drops routeOutline", [drop, keep, drop], [keep]],
  ])("%s", (_name, sections, expected) => {
    const result = filterPersistedBoardSections(sections);
    if (expected === "same") expect(result).toBe(sections);
    else expect(result).toEqual(expected);
  });
});

describe("normalizePcbProject", () => {
  it("answers the very project when it is already normal, also for a parsed copy", () => {
    const project = testProject();
    expect(normalizePcbProject(project)).toBe(project);
    const parsed = JSON.parse(JSON.stringify(project)) as ProjectPayload;
    expect(normalizePcbProject(parsed)).toBe(parsed);
  });

  it("fills sections and stats, and a second pass answers the same object", () => {
    const project = testProject();
    delete project.board.sections;
    delete project.board.stats;
    const first = normalizePcbProject(project);
    expect(first).not.toBe(project);
    expect(first.board.sections).toEqual([]);
    expect(first.board.stats).toEqual({ width: 50, height: 40 });
    expect(first.instances).toBe(project.instances);
    expect(first.metadata).toBe(project.metadata);
    expect(first.parts).toBe(project.parts);
    expect(normalizePcbProject(first)).toBe(first);
    // The input is not changed.
    expect(project.board.stats).toBeUndefined();
  });

  it("keeps key order when it copies, so compact JSON compares", () => {
    const project = testProject();
    project.board.outlineLoops[0].push(pt(0, 0));
    project.parts["R0603::RES"] = testPart("R0603", { lengthMm: 0 });
    const result = normalizePcbProject(project);
    expect(Object.keys(result)).toEqual(Object.keys(project));
    expect(Object.keys(result.board)).toEqual(Object.keys(project.board));
    expect(Object.keys(result.parts["R0603::RES"])).toEqual(Object.keys(project.parts["R0603::RES"]));
    const expected = testProject();
    expected.parts["R0603::RES"] = testPart("R0603", { lengthMm: 2 });
    expect(JSON.stringify(result)).toBe(JSON.stringify(expected));
  });

  it("gives a missing holes list an array", () => {
    const project = testProject();
    delete (project.board as Partial<typeof project.board>).drilledHoles;
    expect(normalizePcbProject(project).board.drilledHoles).toEqual([]);
  });

  it.each<[string, { width: number; height: number } | undefined, BoardOutlinePoint[][], { width: number; height: number }]>([
    ["computed without stats", undefined, [[pt(-5, 2), pt(15, 2), pt(15, 12)]], { width: 20, height: 10 }],
    ["a positive width stays, a zero height is computed", { width: 50, height: 0 }, [[pt(0, 0), pt(10, 0), pt(10, 30)]], { width: 50, height: 30 }],
    ["no outline gives 0 × 0", undefined, [], { width: 0, height: 0 }],
    ["non-finite points are ignored", undefined, [[pt(0, 0), pt(Number.NaN, 100), pt(4, Infinity), pt(8, 3)]], { width: 8, height: 3 }],
    ["a negative width is replaced", { width: -3, height: 7 }, [[pt(0, 0), pt(6, 1)]], { width: 6, height: 7 }],
  ])("stats: %s", (_name, stats, loops, expected) => {
    const project = createEmptyProject();
    project.board.outlineLoops = loops;
    if (stats) project.board.stats = stats;
    else delete project.board.stats;
    expect(normalizePcbProject(project).board.stats).toEqual(expected);
  });

  it("keeps a board whose zero stats match its empty outline", () => {
    const project = createEmptyProject();
    expect(normalizePcbProject(project)).toBe(project);
  });

  it.each<[string, Parameters<typeof testPart>[1], { lengthMm?: number; widthMm?: number } | "same"]>([
    ["positive sizes stay", {}, "same"],
    ["length 0 becomes 2", { lengthMm: 0 }, { lengthMm: 2, widthMm: 0.8 }],
    ["absent sizes become 2 × 2", { lengthMm: undefined, widthMm: undefined }, { lengthMm: 2, widthMm: 2 }],
    ["non-finite width becomes 2", { widthMm: Number.NaN }, { lengthMm: 1.6, widthMm: 2 }],
    ["geometry without sizes stays", { lengthMm: undefined, widthMm: undefined, geometry: [[{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }]] }, "same"],
    ["an empty geometry does not count", { lengthMm: -1, geometry: [] }, { lengthMm: 2, widthMm: 0.8 }],
  ])("part sizes: %s", (_name, extra, expected) => {
    const project = testProject();
    const part = testPart("X", extra);
    const before = { ...part };
    project.parts = { "A::B": testPart("A"), "X::Y": part, "C::D": testPart("C") };
    const result = normalizePcbProject(project);
    if (expected === "same") {
      expect(result).toBe(project);
      return;
    }
    expect(Object.keys(result.parts)).toEqual(["A::B", "X::Y", "C::D"]);
    expect(result.parts["A::B"]).toBe(project.parts["A::B"]);
    expect(result.parts["X::Y"]).toMatchObject(expected);
    expect(part).toEqual(before);
  });

  it("keeps imported part keys such as __proto__ as own keys when it copies", () => {
    const project = testProject();
    project.parts = JSON.parse(
      `{"__proto__": ${JSON.stringify(testPart("P", { lengthMm: 0 }))}, "constructor": ${JSON.stringify(testPart("C"))}}`,
    );
    const result = normalizePcbProject(project);
    expect(Object.getPrototypeOf(result.parts)).toBe(Object.prototype);
    expect(Object.keys(result.parts)).toEqual(["__proto__", "constructor"]);
    expect(getOwn(result.parts, "__proto__")?.lengthMm).toBe(2);
    expect(JSON.stringify(result.parts)).toContain('"__proto__":{"partNumber":"P"');
  });
});

describe("linearUnitToMmScale", () => {
  it.each<[string | undefined | null, number]>([
    ["thou", 0.0254],
    [" Mil ", 0.0254],
    ["MIL", 0.0254],
    ["in", 25.4],
    ["INCH", 25.4],
    ["microns", 0.001],
    ["Micron", 0.001],
    ["um", 0.001],
    ["\u00b5m", 0.001],
    ["\u00b5M", 0.001],
    ["mm", 1],
    ["cm", 1],
    ["", 1],
    [undefined, 1],
    [null, 1],
  ])("%j scales by %d", (unit, factor) => {
    expect(linearUnitToMmScale(unit)).toBe(factor);
  });
});

describe("scalePcbProjectToMm", () => {
  function projectInThou(): ProjectPayload {
    const project = testProject();
    project.board.outlineLoops = [[pt(0, 0), pt(1000, 0), pt(1000, 1000, { angle: 90, arcCenterX: 500, arcCenterY: 500 })]];
    project.board.stats = { width: 1000, height: 1000 };
    project.board.thicknessMm = 62;
    project.board.drilledHoles = [{ dia: 40, x: 100, y: 200, plating: "PTH", assoc: "BOARD", type: "PIN", owner: "ECAD" }];
    project.board.sections = [{ kind: "placeKeepout", owner: "MCAD", lines: ["0 100 100 0"] }];
    project.board.stackup = {
      source: "default",
      totalThickness: 62,
      layers: [{ id: "a", name: "A", order: 1, type: "signal", thickness: 1.4, coverPercent: 20, er: 4 }],
      warnings: [],
    };
    project.instances = { U1: { refDes: "U1", partId: "P", x: 1000, y: 500, z: 10, rotation: 90, side: "TOP", active: true, visible: true } };
    project.parts = { P: testPart("P", { lengthMm: 100, widthMm: 50, heightMm: 20, geometry: [[{ x: -50, y: -25 }, { x: 50, y: 25, angle: 180 }]] }) };
    return project;
  }

  it("scales every length in place and leaves texts, thermal data and angles", () => {
    const project = projectInThou();
    scalePcbProjectToMm(project, "THOU");
    const close = (value: number | undefined, expected: number) => expect(value).toBeCloseTo(expected, 9);
    const corner = project.board.outlineLoops[0][2];
    close(corner.x, 25.4);
    close(corner.arcCenterX, 12.7);
    close(corner.arcCenterY, 12.7);
    expect(corner.angle).toBe(90);
    close(project.board.stats?.width, 25.4);
    close(project.board.thicknessMm, 1.5748);
    close(project.board.drilledHoles[0].dia, 1.016);
    close(project.board.drilledHoles[0].y, 5.08);
    close(project.board.stackup?.totalThickness, 1.5748);
    close(project.board.stackup?.layers[0].thickness, 0.03556);
    expect(project.board.stackup?.layers[0].coverPercent).toBe(20);
    expect(project.board.sections?.[0].lines).toEqual(["0 100 100 0"]);
    close(project.instances.U1.x, 25.4);
    close(project.instances.U1.z, 0.254);
    expect(project.instances.U1.rotation).toBe(90);
    const part = project.parts.P;
    close(part.lengthMm, 2.54);
    close(part.heightMm, 0.508);
    close(part.geometry?.[0][1].x, 1.27);
    expect(part.geometry?.[0][1].angle).toBe(180);
    expect(part.thermal.tim.thicknessMm).toBe(1);
  });

  it.each([["MM"], ["cm"], [undefined]])("leaves a project in %s alone", (unit) => {
    const project = projectInThou();
    const before = JSON.stringify(project);
    scalePcbProjectToMm(project, unit);
    expect(JSON.stringify(project)).toBe(before);
  });

  it("adds no keys that were absent", () => {
    const project = createEmptyProject();
    delete project.board.stats;
    project.instances = { R1: { refDes: "R1", partId: "P", x: 1, y: 1, rotation: 0, side: "TOP", active: true, visible: true } };
    project.parts = { P: testPart("P", { lengthMm: undefined, widthMm: undefined }) };
    delete project.parts.P.lengthMm;
    delete project.parts.P.widthMm;
    scalePcbProjectToMm(project, "in");
    expect(project.board.stats).toBeUndefined();
    expect("z" in project.instances.R1).toBe(false);
    expect("lengthMm" in project.parts.P).toBe(false);
    expect(project.instances.R1.x).toBeCloseTo(25.4);
  });
});
