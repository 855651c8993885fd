import { describe, expect, it } from "vitest";
import { testInstance, testPart, testProject } from "../../testSupport/model/testProjects";
import type { PartDefinition, ProjectPayload } from "../model/types";
import {
  MATERIAL_NONE,
  partMaterialPatch,
  partNumberPatch,
  partNumberProblem,
  partTextPatch,
  timEnabledPatch,
  timMaterialPatch,
  timThicknessPatch,
  updatePart,
  updatePartThermal,
  viaEnabledPatch,
  viaMaterialPatch,
} from "./partEdits";

const KEY = "U1::QFN";

function project(extra: Partial<PartDefinition> = {}): ProjectPayload {
  const base = testProject();
  return {
    ...base,
    parts: { ...base.parts, [KEY]: testPart("U1", { materialName: "Silicon", rjbKPerW: 4, ...extra }) },
    instances: { ...base.instances, U1: testInstance("U1", KEY) },
  };
}

describe("updatePart", () => {
  it("lays the patch over the part, clears fields the patch names without value and keeps the part number", () => {
    const before = project();
    const after = updatePart(before, KEY, { description: "MCU", rjbKPerW: undefined, partNumber: "other" } as never);
    expect(after.parts[KEY]).toEqual({ ...testPart("U1", { materialName: "Silicon" }), description: "MCU" });
    expect(after.parts["R0603::RES"]).toBe(before.parts["R0603::RES"]);
    expect(before.parts[KEY].rjbKPerW).toBe(4);
  });

  it("answers the same project for a missing part or a patch that changes nothing", () => {
    const before = project();
    expect(updatePart(before, "missing", { description: "x" })).toBe(before);
    expect(updatePart(before, KEY, { rjbKPerW: 4, description: undefined })).toBe(before);
  });
});

describe("Part tab patches", () => {
  it.each([
    ["a number field reads the number rule", partNumberPatch("rjcKPerW", " 0x10 "), { rjcKPerW: 16 }],
    // A default power typed "r0.05" is no number: the stored one stays, and the field says why.
    ["an unreadable number changes nothing", partNumberPatch("defaultPowerW", "r0.05"), {}],
    ["a decimal comma changes nothing", partNumberPatch("heightMm", "1,6"), {}],
    // A height of 2000 mm is no part's: the library and the project file refuse it, so the field keeps the stored one.
    ["a number outside the library's range changes nothing", partNumberPatch("heightMm", "2000"), {}],
    ["a junction limit below absolute zero changes nothing", partNumberPatch("tjLimitC", "-300"), {}],
    ["a number within the range is stored", partNumberPatch("tjLimitC", "-40"), { tjLimitC: -40 }],
    ["blanks clear the field", partNumberPatch("defaultPowerW", "  "), { defaultPowerW: undefined }],
    ["a text field is trimmed", partTextPatch("description", "  MCU "), { description: "MCU" }],
    ["an empty text clears", partTextPatch("thermalModelPath", "   "), { thermalModelPath: undefined }],
    ["a material name is stored", partMaterialPatch("FR-4"), { materialName: "FR-4" }],
    ["\"None\" clears the material", partMaterialPatch(MATERIAL_NONE), { materialName: undefined }],
  ])("%s", (_, patch, expected) => {
    expect(patch).toEqual(expected);
    expect(Object.keys(patch)).toEqual(Object.keys(expected));
  });

  it.each([
    ["heightMm", "2000", "Height must be a number from 0 to 1000 mm"],
    ["defaultPowerW", "-1", "Power must be a number from 0 to 10000 W"],
    ["heightMm", "1.6", null],
    ["heightMm", "", null],
  ] as const)("the %s field typed %j says %j", (field, text, expected) => {
    expect(partNumberProblem(field, text)).toBe(expected);
  });

  it("choosing None in the Part tab clears materialName of the part", () => {
    expect("materialName" in updatePart(project(), KEY, partMaterialPatch(MATERIAL_NONE)).parts[KEY]).toBe(false);
  });
});

describe("updatePartThermal", () => {
  const thermal = { tim: { enabled: true, thicknessMm: 0.5, materialName: "Pad" }, via: { enabled: false, materialName: "Via-3810" } };

  it("lays each carried block over the part's, keeping the fields the block lacks", () => {
    const after = updatePartThermal(project({ thermal }), KEY, { tim: { enabled: false } });
    expect(after.parts[KEY].thermal).toEqual({ ...thermal, tim: { enabled: false, thicknessMm: 0.5, materialName: "Pad" } });
  });

  it("answers the same project when nothing changes", () => {
    const before = project({ thermal });
    expect(updatePartThermal(before, KEY, { via: { enabled: false } })).toBe(before);
  });
});

describe("Thermal tab patches", () => {
  const part = testPart("U1", { thermal: { tim: { enabled: true, thicknessMm: 0.5, materialName: "Pad" }, via: { enabled: true, materialName: "Cu" } } });

  it.each([
    ["Has TIM unticked keeps thickness and material", timEnabledPatch(part, false), { tim: { enabled: false, thicknessMm: 0.5, materialName: "Pad" } }],
    ["a thickness is read by the number rule", timThicknessPatch(part, "0.25"), { tim: { enabled: true, thicknessMm: 0.25, materialName: "Pad" } }],
    ["an unreadable thickness stores 1", timThicknessPatch(part, "thin"), { tim: { enabled: true, thicknessMm: 1, materialName: "Pad" } }],
    ["an empty thickness stores 1", timThicknessPatch(part, ""), { tim: { enabled: true, thicknessMm: 1, materialName: "Pad" } }],
    ["None as TIM material stores TIM-3", timMaterialPatch(part, MATERIAL_NONE), { tim: { enabled: true, thicknessMm: 0.5, materialName: "TIM-3" } }],
    ["Has Via unticked keeps the material", viaEnabledPatch(part, false), { via: { enabled: false, materialName: "Cu" } }],
    ["None as via material stores Via-3810", viaMaterialPatch(part, MATERIAL_NONE), { via: { enabled: true, materialName: "Via-3810" } }],
    ["a via material is stored", viaMaterialPatch(part, "Solder"), { via: { enabled: true, materialName: "Solder" } }],
  ])("%s", (_, patch, expected) => {
    expect(patch).toEqual(expected);
  });

  it("fills the current values of a part without a thermal block from the defaults", () => {
    const bare = { partNumber: "X" } as unknown as PartDefinition;
    expect(timEnabledPatch(bare, true)).toEqual({ tim: { enabled: true, thicknessMm: 1, materialName: "TIM-3" } });
  });
});
