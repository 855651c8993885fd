import { describe, expect, it } from "vitest";
import { caseCollisions } from "./archiveEntry";

describe("caseCollisions", () => {
  it.each([
    ["no two names alike", ["job/a", "job/b"], []],
    ["a name given twice is one name", ["job/a", "job/a"], []],
    ["each group in archive order, each name once", ["job/Data", "x", "job/data", "job/Data", "JOB/data", "y", "Y"], [["job/Data", "job/data", "JOB/data"], ["y", "Y"]]],
  ])("%s", (_name, paths, groups) => {
    expect(caseCollisions(paths)).toEqual(groups);
  });
});
