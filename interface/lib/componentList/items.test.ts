import { describe, expect, it } from "vitest";
import { testInstance, testPart, testProject } from "../model/testProjects";
import type { ResolvedComponent } from "../model/types";
import {
  buildComponentListItems,
  filterShownComponents,
  formatPower,
  groupKeyOf,
  isItemShown,
  powerValue,
  readFlag,
} from "./items";
import { item } from "./testItems";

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

describe("filterShownComponents", () => {
  const resolved = (refDes: string, active: unknown): ResolvedComponent => ({
    instance: testInstance(refDes, "P", { active: active as boolean }),
    part: testPart("P"),
  });

  it("keeps every component while the switch is off and only active ones while it is on", () => {
    const all = [resolved("A", true), resolved("B", "No"), resolved("C", undefined), resolved("D", 0)];
    expect(filterShownComponents(all, false)).toBe(all);
    expect(filterShownComponents(all, true).map((c) => c.instance.refDes)).toEqual(["A", "C"]);
  });
});
