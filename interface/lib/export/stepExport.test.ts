import { describe, expect, it } from "vitest";
import type { CanvasFilter } from "../model";
import { testProject } from "../model/testProjects";
import { nextStepProgress, stepExportProject, stepOutputFolder } from "./stepExport";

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
