import { describe, expect, it } from "vitest";
import { testInstance, testPart, testProject } from "../../testSupport/model/testProjects";
import { buildComponentListItems, formatPower, groupKeyOf, isItemShown, powerValue } from "./items";
import { item } from "../../testSupport/componentList/testItems";

describe("buildComponentListItems", () => {
  it("lists every instance in map order, with its part's texts; a missing part gives an empty part number", () => {
    const base = testProject();
    const project = {
      ...base,
      parts: { ...base.parts, "U::QFN": testPart("U100", { description: "MCU", packageType: "QFN32" }) },
      instances: {
        U1: testInstance("U1", "U::QFN", { powerDissipationW: 0.5, active: false }),
        R1: base.instances.R1,
        X9: testInstance("X9", "gone"),
      },
    };
    expect(buildComponentListItems(project)).toEqual([
      { refDes: "U1", partNumber: "U100", description: "MCU", packageType: "QFN32", powerDissipationW: 0.5, active: false, visible: true },
      { refDes: "R1", partNumber: "R0603", active: true, visible: true },
      { refDes: "X9", partNumber: "", active: true, visible: true },
    ]);
    expect(groupKeyOf(buildComponentListItems(project)[2])).toBe("Unknown");
  });

  it("answers one empty list without a project", () => {
    expect(buildComponentListItems(null)).toEqual([]);
    expect(buildComponentListItems(null)).toBe(buildComponentListItems(undefined));
  });
});

describe("isItemShown", () => {
  it.each([
    [true, true, false, true],
    [false, true, false, true],
    [false, true, true, false],
    [true, false, false, false],
    ["no", true, true, false],
  ])("active %j, visible %j, active-only %j: %j", (active, visible, activeOnly, shown) => {
    expect(isItemShown(item("R1", "P", { active, visible }), activeOnly)).toBe(shown);
  });
});

describe("powerValue and formatPower", () => {
  it.each<[unknown, number, string]>([
    [1.23456, 1.23456, "1.235"],
    [0, 0, "0.000"],
    [undefined, 0, "-"],
    [Number.NaN, 0, "-"],
    [Number.POSITIVE_INFINITY, 0, "-"],
  ])("%j sums as %j and shows %j", (power, value, text) => {
    expect(powerValue(power)).toBe(value);
    expect(formatPower(power)).toBe(text);
  });
});
