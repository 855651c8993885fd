import { describe, expect, it } from "vitest";
import { testInstance, testPart, testProject } from "../../testSupport/model/testProjects";
import type { ProjectPayload } from "../model/types";
import { hideInstances, hideOtherInstances, partNumberKey, selectSamePartNumber, setActiveFlag } from "./selectionEdits";

function project(): ProjectPayload {
  const base = testProject();
  return {
    ...base,
    parts: { ...base.parts, "C::CAP": testPart("C0402"), "X::NONE": testPart("  ") , "Y::NONE": testPart("") },
    instances: {
      ...base.instances,
      C1: testInstance("C1", "C::CAP", { visible: false, active: false }),
      X1: testInstance("X1", "X::NONE"),
      Y1: testInstance("Y1", "Y::NONE"),
      Z1: testInstance("Z1", "missing"),
    },
  };
}

describe("partNumberKey", () => {
  it.each([
    ["R0603", "R0603"],
    [" R0603 ", "R0603"],
    ["", "Unknown"],
    [undefined, "Unknown"],
  ])("%j counts as %j", (partNumber, key) => {
    expect(partNumberKey(partNumber)).toBe(key);
  });
});

describe("selectSamePartNumber", () => {
  it.each([
    ["the picked component's part number, other sides included", "R2", [], null, ["R1", "R2", "R3"], "R1"],
    ["the primary stays when among them", "R2", ["R3"], "R3", ["R1", "R2", "R3"], "R3"],
    ["without a pick, those of the selection, hidden ones included", null, ["C1", "R1"], "C1", ["R1", "R2", "R3", "C1"], "C1"],
    ["empty part numbers count as Unknown together", "X1", [], null, ["X1", "Y1"], "X1"],
    ["a pick without a part takes nothing", "Z1", ["R1"], "R1", [], null],
  ])("%s", (_, picked, selected, primary, expected, expectedPrimary) => {
    expect(selectSamePartNumber(project(), picked, selected, primary)).toEqual({ selectedRefDes: expected, primaryRefDes: expectedPrimary });
  });
});

describe("setActiveFlag", () => {
  it("changes only the flag of the listed instances, copying what changes", () => {
    const before = project();
    const after = setActiveFlag(before, ["R1", "C1"], false);
    expect(after.instances.R1.active).toBe(false);
    expect(after.instances.C1).toBe(before.instances.C1);
    expect(after.instances.R2).toBe(before.instances.R2);
    expect(before.instances.R1.active).toBe(true);
    expect(Object.keys(after.instances)).toEqual(Object.keys(before.instances));
  });

  it("answers the same project when nothing changes", () => {
    const before = project();
    expect(setActiveFlag(before, ["R1"], true)).toBe(before);
  });
});

describe("hideInstances", () => {
  it("hides the listed ones only", () => {
    const after = hideInstances(project(), ["R1"]);
    expect(Object.values(after.instances).filter((instance) => !instance.visible).map((instance) => instance.refDes)).toEqual(["R1", "C1"]);
  });
});

describe("hideOtherInstances", () => {
  it("shows the listed ones and hides every other instance that has a part", () => {
    const after = hideOtherInstances(project(), ["C1"]);
    const visible = Object.values(after.instances).filter((instance) => instance.visible).map((instance) => instance.refDes);
    expect(visible).toEqual(["C1", "Z1"]);
  });
});
