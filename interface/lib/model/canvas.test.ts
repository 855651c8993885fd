import { describe, expect, it } from "vitest";
import {
  countCanvasInstances,
  isCanvasInstance,
  readFlag,
  selectCanvasInstances,
  selectViewComponents,
  type CanvasFilter,
} from "./canvas";
import { testInstance, testPart, testProject } from "../../testSupport/model/testProjects";
import type { ComponentInstance, ResolvedComponent } from "./types";

const canvas = (extra: Partial<CanvasFilter> = {}): CanvasFilter => ({ showActiveOnly: false, viewMode: "2d", sideFilter: "all", ...extra });

/** An instance as an old project file may hold it: flags as texts or numbers, or missing. */
function storedInstance(refDes: string, flags: { active?: unknown; visible?: unknown; side?: string }): ComponentInstance {
  const instance: Record<string, unknown> = { ...testInstance(refDes, "R0603::RES"), ...flags };
  for (const key of ["active", "visible"]) if (!(key in flags)) delete instance[key];
  return instance as unknown as ComponentInstance;
}

describe("readFlag", () => {
  it.each<[unknown, boolean]>([
    [true, true],
    [false, false],
    [0, false],
    [2, true],
    [Number.NaN, true],
    [" No ", false],
    ["FALSE", false],
    ["0", false],
    ["yes", true],
    ["1", true],
    ["maybe", true],
    ["", true],
    [undefined, true],
    [null, true],
  ])("%j reads %j", (value, expected) => {
    expect(readFlag(value)).toBe(expected);
  });
});

describe("isCanvasInstance", () => {
  it.each<[string, ComponentInstance, Partial<CanvasFilter>, boolean]>([
    ["top, filter top", storedInstance("A", {}), { sideFilter: "top" }, true],
    ["bottom, filter top", storedInstance("B", { side: "bottom" }), { sideFilter: "top" }, false],
    ["bottom in any case, filter bottom", storedInstance("B", { side: "bottom" }), { sideFilter: "bottom" }, true],
    // The side rule of the views: only BOTTOM and BOT (trimmed, any case) are bottom.
    ["BOT, filter bottom", storedInstance("B", { side: " Bot " }), { sideFilter: "bottom" }, true],
    ["a lower-case top, filter top", storedInstance("A", { side: "top" }), { sideFilter: "top" }, true],
    ["an unknown side word is top", storedInstance("A", { side: "T" }), { sideFilter: "bottom" }, false],
    ["inactive while only active ones show", storedInstance("C", { active: false }), { showActiveOnly: true }, false],
    ["inactive while all show", storedInstance("C", { active: false }), {}, true],
    ["active as the text No", storedInstance("C", { active: "No" }), { showActiveOnly: true }, false],
    ["active as the number 0", storedInstance("C", { active: 0 }), { showActiveOnly: true }, false],
    ["without an active flag", storedInstance("E", {}), { showActiveOnly: true }, true],
    ["hidden in 2D", storedInstance("D", { visible: false }), {}, false],
    ["visible as the text false in 2D", storedInstance("D", { visible: "false" }), {}, false],
    ["hidden and bottom in 3D: only the active test applies", storedInstance("D", { visible: false, side: "BOTTOM" }), { viewMode: "3d", sideFilter: null }, true],
    ["inactive in 3D", storedInstance("C", { active: "no" }), { viewMode: "3d", showActiveOnly: true, sideFilter: null }, false],
  ])("%s", (_name, instance, extra, expected) => {
    expect(isCanvasInstance(instance, canvas(extra))).toBe(expected);
  });
});

describe("selectViewComponents", () => {
  const resolved = (refDes: string, active: unknown): ResolvedComponent => ({
    instance: storedInstance(refDes, { active }),
    part: testPart("P"),
  });

  it("hands every component while the switch is off and only active ones while it is on", () => {
    const all = [resolved("A", true), resolved("B", "No"), resolved("C", undefined), resolved("D", 0)];
    expect(selectViewComponents(all, false)).toBe(all);
    expect(selectViewComponents(all, true).map((c) => c.instance.refDes)).toEqual(["A", "C"]);
    const allActive = [resolved("A", true), resolved("C", "yes")];
    expect(selectViewComponents(allActive, true)).toBe(allActive);
  });
});

describe("selectCanvasInstances and countCanvasInstances", () => {
  // R1 and R2 on top, R3 below; R2 hidden, R1 inactive; X9's part is missing, so no view draws it.
  const project = testProject();
  project.instances.R1 = { ...project.instances.R1, active: false };
  project.instances.R2 = { ...project.instances.R2, visible: false };
  project.instances.X9 = testInstance("X9", "gone");

  it.each<[string, Partial<CanvasFilter>, string[]]>([
    ["2D, all sides", {}, ["R1", "R3"]],
    ["2D, top only, active only", { sideFilter: "top", showActiveOnly: true }, []],
    ["2D, bottom only", { sideFilter: "bottom" }, ["R3"]],
    ["3D, active only", { viewMode: "3d", sideFilter: null, showActiveOnly: true }, ["R2", "R3"]],
    ["3D, all", { viewMode: "3d", sideFilter: null }, ["R1", "R2", "R3"]],
  ])("%s", (_name, extra, expected) => {
    expect(Object.keys(selectCanvasInstances(project, canvas(extra)))).toEqual(expected);
    expect(countCanvasInstances(project, canvas(extra))).toBe(expected.length);
  });
});
