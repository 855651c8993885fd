import { describe, expect, it } from "vitest";
import type { ComponentInstance } from "../model";
import { testInstance, testProject } from "../model/testProjects";
import {
  countCanvasInstances,
  isCanvasInstance,
  nextStepProgress,
  stepExportProject,
  stepOutputFolder,
  type CanvasVisibility,
} from "./stepExport";

const canvas = (extra: Partial<CanvasVisibility> = {}): CanvasVisibility => ({
  showActiveOnly: false,
  viewMode: "2d",
  sideFilter: "all",
  ...extra,
});

describe("isCanvasInstance", () => {
  const top = testInstance("A", "P");
  const bottom = testInstance("B", "P", { side: "bottom" });
  const inactive = testInstance("C", "P", { active: false });
  const hidden = testInstance("D", "P", { visible: false });
  const noActiveFlag = { ...testInstance("E", "P") } as Partial<ComponentInstance>;
  delete noActiveFlag.active;

  it.each([
    ["top, filter top", top, canvas({ sideFilter: "top" }), true],
    ["bottom, filter top", bottom, canvas({ sideFilter: "top" }), false],
    ["bottom in any case, filter bottom", bottom, canvas({ sideFilter: "bottom" }), true],
    ["inactive while only active ones show", inactive, canvas({ showActiveOnly: true }), false],
    ["inactive while all show", inactive, canvas(), true],
    ["without an active flag", noActiveFlag as ComponentInstance, canvas({ showActiveOnly: true }), true],
    ["hidden in 2D", hidden, canvas(), false],
    ["hidden and bottom in 3D: only the active test applies", { ...hidden, side: "BOTTOM" }, canvas({ viewMode: "3d", sideFilter: "top" }), true],
    ["inactive in 3D", inactive, canvas({ viewMode: "3d", showActiveOnly: true }), false],
  ])("%s", (_name, instance, view, expected) => {
    expect(isCanvasInstance(instance, view)).toBe(expected);
  });
});

describe("countCanvasInstances", () => {
  it("counts the top side of the test board", () => {
    expect(countCanvasInstances(testProject(), canvas({ sideFilter: "top" }))).toBe(2);
  });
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

describe("stepOutputFolder", () => {
  it.each([
    ["/home/u/out.step", "/home/u"],
    ["C:\\boards\\out.step", "C:\\boards"],
    ["/home/u/dir//", "/home/u"],
    ["/out.step", null],
    ["out.step", null],
  ])("%s", (path, folder) => {
    expect(stepOutputFolder(path)).toBe(folder);
  });
});
