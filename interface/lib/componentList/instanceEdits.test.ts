import { describe, expect, it } from "vitest";
import { testInstance, testProject } from "../../testSupport/model/testProjects";
import type { ProjectPayload } from "../model/types";
import { applyInstanceChanges, hideOthersChanges, updateInstances, type InstancePatch } from "./instanceEdits";

function project(): ProjectPayload {
  const base = testProject();
  return {
    ...base,
    instances: {
      R1: testInstance("R1", "R0603::RES", { powerDissipationW: 0.5 }),
      R2: testInstance("R2", "R0603::RES", { visible: false }),
      R3: testInstance("R3", "R0603::RES", { active: false, powerDissipationW: 1 }),
    },
  };
}

describe("updateInstances", () => {
  it.each<[string, InstancePatch, Record<string, unknown>]>([
    ["sets the power", { powerDissipationW: 2 }, { R1: 2, R3: 2 }],
    ["clears the power with a key without value", { powerDissipationW: undefined }, { R1: undefined, R3: undefined }],
  ])("%s of the listed instances only", (_, patch, powers) => {
    const after = updateInstances(project(), ["R1", "R3"], patch);
    expect(after.instances.R1.powerDissipationW).toBe(powers.R1);
    expect(after.instances.R3.powerDissipationW).toBe(powers.R3);
    expect("powerDissipationW" in after.instances.R2).toBe(false);
  });

  it("marks a typed power as the user's, also one equal to the library's, while a flag toggle keeps the mark", () => {
    const fromLibrary = (power: number) => testInstance("R1", "R0603::RES", { powerDissipationW: power, powerFromLibrary: true });
    const base = { ...project(), instances: { R1: fromLibrary(0.5) } };
    expect(updateInstances(base, ["R1"], { visible: false }).instances.R1.powerFromLibrary).toBe(true);
    for (const typed of [0.5, 0.7, undefined]) {
      const after = updateInstances(base, ["R1"], { powerDissipationW: typed }).instances.R1;
      expect(after.powerDissipationW).toBe(typed);
      expect("powerFromLibrary" in after).toBe(false);
    }
  });

  it("changes only the fields the patch carries, so a flag toggle keeps the power", () => {
    const after = updateInstances(project(), ["R1", "R3"], { active: true, visible: false });
    expect(after.instances.R1).toEqual({ ...project().instances.R1, visible: false });
    // A flag that changes is marked as set by hand, for the library sync to keep.
    expect(after.instances.R3).toEqual({ ...project().instances.R3, active: true, activeSetByHand: true, visible: false });
  });

  it("keeps unchanged instances, and the project itself when nothing changes", () => {
    const before = project();
    const after = updateInstances(before, ["R1", "R2"], { visible: false });
    expect(after.instances.R2).toBe(before.instances.R2);
    expect(updateInstances(before, ["R2"], { visible: false })).toBe(before);
    expect(updateInstances(before, [], { visible: false })).toBe(before);
    expect(updateInstances(before, ["R2"], { powerDissipationW: undefined })).toBe(before);
  });
});

describe("hideOthersChanges", () => {
  it("leaves exactly the target visible, even when it was hidden, in one new project", () => {
    const before = project();
    const after = applyInstanceChanges(before, hideOthersChanges(["R2"], ["R1", "R2", "R3"]));
    expect(Object.values(after.instances).map((i) => [i.refDes, i.visible])).toEqual([
      ["R1", false],
      ["R2", true],
      ["R3", false],
    ]);
    expect(after.instances.R1.powerDissipationW).toBe(0.5);
  });
});
