import { describe, expect, it } from "vitest";
import {
  selectBoardOutline,
  selectDrillHoles,
  selectPartForInstance,
  selectPcbStats,
  selectPrimaryInstance,
  selectResolvedComponents,
  selectSelectedInstances,
} from "./selectors";
import { testInstance, testPart, testProject } from "../../testSupport/model/testProjects";

describe("selectBoardOutline", () => {
  it("answers the loops or an empty list", () => {
    const project = testProject();
    expect(selectBoardOutline(project)).toBe(project.board.outlineLoops);
    expect(selectBoardOutline(null)).toEqual([]);
    expect(selectBoardOutline(null)).toBe(selectBoardOutline(undefined));
  });
});

describe("selectDrillHoles", () => {
  it("keeps only position and diameter", () => {
    const project = testProject();
    expect(selectDrillHoles(project)).toEqual([{ x: 5, y: 5, dia: 0.8 }]);
    expect(selectDrillHoles(null)).toEqual([]);
  });
});

describe("selectPcbStats", () => {
  it("answers the stats or null", () => {
    const project = testProject();
    expect(selectPcbStats(project)).toBe(project.board.stats);
    delete project.board.stats;
    expect(selectPcbStats(project)).toBeNull();
    expect(selectPcbStats(null)).toBeNull();
  });
});

describe("selectPartForInstance", () => {
  it.each<[string, string, boolean]>([
    ["an existing part", "R0603::RES", true],
    ["a missing part", "NOPE", false],
    ["an inherited name", "constructor", false],
    ["the prototype's name", "__proto__", false],
  ])("%s", (_name, partId, found) => {
    const project = testProject();
    const part = selectPartForInstance(project, testInstance("X", partId));
    expect(part).toBe(found ? project.parts[partId] : null);
  });

  it("answers null without project or instance", () => {
    expect(selectPartForInstance(null, testInstance("X", "R0603::RES"))).toBeNull();
    expect(selectPartForInstance(testProject(), null)).toBeNull();
  });
});

describe("selectPrimaryInstance", () => {
  it.each<[string | null, string | null]>([
    ["R2", "R2"],
    ["R9", null],
    ["constructor", null],
    [null, null],
  ])("%s -> %s", (refDes, expected) => {
    expect(selectPrimaryInstance(testProject(), refDes)?.refDes ?? null).toBe(expected);
  });
});

describe("selectResolvedComponents", () => {
  it("pairs instances with their parts in instance order and leaves out the unknown", () => {
    const project = testProject();
    project.instances.U1 = testInstance("U1", "hasOwnProperty");
    project.instances.C1 = testInstance("C1", "C::0402");
    project.parts["C::0402"] = testPart("C");
    const resolved = selectResolvedComponents(project);
    expect(resolved.map(({ instance }) => instance.refDes)).toEqual(["R1", "R2", "R3", "C1"]);
    expect(resolved[3].part).toBe(project.parts["C::0402"]);
    expect(selectResolvedComponents(null)).toEqual([]);
  });
});

describe("selectSelectedInstances", () => {
  it("answers the selected ones in instance order", () => {
    const project = testProject();
    expect(selectSelectedInstances(project, ["R3", "R1", "X"]).map((i) => i.refDes)).toEqual(["R1", "R3"]);
    expect(selectSelectedInstances(project, [])).toEqual([]);
    expect(selectSelectedInstances(null, ["R1"])).toEqual([]);
  });
});
