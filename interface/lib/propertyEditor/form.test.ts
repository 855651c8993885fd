import { describe, expect, it } from "vitest";
import { testInstance, testPart } from "../../testSupport/model/testProjects";
import { INITIAL_PROPERTY_FORM, formLoadKey, loadPropertyForm, selectionPower } from "./form";

describe("formLoadKey", () => {
  it.each([
    [{ refDes: "R1" }, { partNumber: "R0603" }, 1, "R1|||R0603|||1"],
    [{ refDes: "R2" }, { partNumber: "R0603" }, 1, "R2|||R0603|||1"],
    [null, null, 0, "none|||none|||0"],
    [{ refDes: "R1" }, null, 3, "R1|||none|||3"],
  ])("%j, %j, %d gives %j", (primary, part, count, key) => {
    expect(formLoadKey(primary, part, count)).toBe(key);
  });

  it("stays the same when only the part's values change, as after a library refresh", () => {
    const before = testPart("R0603", { description: "old" });
    const after = testPart("R0603", { description: "new", rjbKPerW: 3 });
    expect(formLoadKey({ refDes: "R1" }, after, 1)).toBe(formLoadKey({ refDes: "R1" }, before, 1));
  });
});

describe("selectionPower", () => {
  it.each([
    ["two different powers are mixed", [1, 2], { mixed: true, text: "" }],
    ["equal powers are not", [1.5, 1.5], { mixed: false, text: "1.5" }],
    ["absent and non-finite powers do not count", [undefined, 2, Number.NaN], { mixed: false, text: "2" }],
    ["no power at all gives an empty field", [undefined], { mixed: false, text: "" }],
    ["no instances either", [], { mixed: false, text: "" }],
  ])("%s", (_, powers, expected) => {
    const instances = powers.map((power, i) => testInstance(`R${i}`, "P", power === undefined ? {} : { powerDissipationW: power }));
    expect(selectionPower(instances)).toEqual(expected);
  });
});

describe("loadPropertyForm", () => {
  it("starts from the defaults without an instance or part", () => {
    expect(loadPropertyForm(null, null, [])).toEqual(INITIAL_PROPERTY_FORM);
  });

  it("loads the part's values as text and the thermal block, the height with 3 decimals", () => {
    const part = testPart("U1", {
      description: "MCU",
      defaultPowerW: 0.25,
      materialName: "Silicon",
      heightMm: 1.2,
      rjbKPerW: 12.5,
      rjcKPerW: 3,
      tjLimitC: 125,
      tcLimitC: 105,
      thermalModelPath: "/models/u1.xml",
      thermal: { tim: { enabled: true, thicknessMm: 0.2, materialName: "Gap pad" }, via: { enabled: true, materialName: "Copper" } },
    });
    const primary = testInstance("U1", "U1::QFN", { active: false, powerDissipationW: 0.7 });
    expect(loadPropertyForm(primary, part, [primary])).toEqual({
      power: "0.7",
      active: false,
      visible: true,
      description: "MCU",
      partPower: "0.25",
      materialName: "Silicon",
      height: "1.200",
      rjb: "12.5",
      rjc: "3",
      tjLimit: "125",
      tcLimit: "105",
      thermalModelPath: "/models/u1.xml",
      timEnabled: true,
      timThicknessMm: "0.2",
      timMaterialName: "Gap pad",
      viaEnabled: true,
      viaMaterialName: "Copper",
    });
  });

  it.each<[unknown, unknown, boolean, boolean]>([
    ["No", 0, false, false],
    [" yes ", "false", true, false],
    [undefined, undefined, true, true],
    [1, true, true, true],
  ])("reads stored flags active %j and visible %j as the component list does", (active, visible, isActive, isVisible) => {
    const primary = { ...testInstance("U1", "U1::QFN"), active, visible } as unknown as Parameters<typeof loadPropertyForm>[0];
    expect(loadPropertyForm(primary, testPart("U1"), [])).toMatchObject({ active: isActive, visible: isVisible });
  });

  it("fills a part without a thermal block (an old project file) with the defaults", () => {
    const part = { partNumber: "X" } as unknown as Parameters<typeof loadPropertyForm>[1];
    expect(loadPropertyForm(testInstance("X1", "X"), part, [])).toMatchObject({ timThicknessMm: "1", timMaterialName: "TIM-3", viaMaterialName: "Via-3810" });
  });
});
