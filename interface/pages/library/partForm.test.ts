import { describe, expect, it } from "vitest";
import type { PartRecord } from "../../lib/bridge";
import {
  partFormProblem,
  EMPTY_PART_FORM,
  partDialogTitle,
  partFormFromRecord,
  partInputFromForm,
  replacesOtherRecord,
} from "./partForm";

function record(overrides: Partial<PartRecord> = {}): PartRecord {
  return {
    id: 7,
    partNumber: "U1",
    vendorCode: "VC",
    description: "MCU",
    power: 0,
    rja: 55.5,
    rjb: 0,
    rjc: 12,
    tjLimit: 0,
    tcLimit: 110,
    packageType: "QFN",
    footprint: "QFN-48",
    height: 0,
    thermalModelPath: "/models/u1.step",
    materialName: "FR4",
    createdAt: "",
    updatedAt: "",
    ...overrides,
  };
}

describe("partFormFromRecord", () => {
  it("shows a stored 0 for power and resistances but an empty field for limits and height", () => {
    const form = partFormFromRecord(record());
    expect([form.power, form.rjb, form.rjc, form.tjLimit, form.tcLimit, form.height]).toEqual(["0", "0", "12", "", "110", ""]);
  });

  it("shows absent values as empty fields", () => {
    const form = partFormFromRecord(record({ vendorCode: null, power: null, materialName: null, thermalModelPath: null }));
    expect([form.vendorCode, form.power, form.materialName, form.thermalModelPath]).toEqual(["", "", "", ""]);
  });
});

describe("partDialogTitle", () => {
  it("reads Edit Part for a form opened on a record and Add Part for a new one, whatever its part number", () => {
    expect(partDialogTitle(EMPTY_PART_FORM)).toBe("Add Part");
    expect(partDialogTitle({ ...EMPTY_PART_FORM, partNumber: "X" })).toBe("Add Part");
    expect(partDialogTitle(partFormFromRecord(record()))).toBe("Edit Part");
    expect(partDialogTitle({ ...partFormFromRecord(record()), partNumber: "" })).toBe("Edit Part");
  });
});

describe("partInputFromForm", () => {
  it("keeps the edited record's Rja and footprint, which the dialog does not show", () => {
    const input = partInputFromForm({ ...partFormFromRecord(record()), power: "1.5" });
    expect(input).toEqual({
      partNumber: "U1",
      vendorCode: "VC",
      description: "MCU",
      power: 1.5,
      rja: 55.5,
      rjb: 0,
      rjc: 12,
      tcLimit: 110,
      packageType: "QFN",
      footprint: "QFN-48",
      materialName: "FR4",
      thermalModelPath: "/models/u1.step",
    });
  });

  it("trims texts, leaves out empty ones and sends a blank part number as the empty text", () => {
    const input = partInputFromForm({ ...EMPTY_PART_FORM, partNumber: "   ", vendorCode: "  A  ", description: "   " });
    expect(input).toEqual({ partNumber: "", vendorCode: "A" });
  });

  it.each([
    ["", undefined],
    ["   ", undefined],
    [" 2.5 ", 2.5],
    ["0x10", 16],
    ["1e3", 1000],
    ["abc", undefined],
    ["Infinity", undefined],
  ])("reads the number field %j as %j", (typed, expected) => {
    expect(partInputFromForm({ ...EMPTY_PART_FORM, partNumber: "P", height: typed }).height).toBe(expected);
  });
});

describe("partFormProblem", () => {
  it.each([
    [{ power: "r0.05" }, 'Default power: "r0.05" is not a number.'],
    [{ rjb: "1,6" }, 'Rjb: "1,6" is not a number: write decimals with a point (1.6).'],
    [{ power: "", height: " 0x10 " }, null],
  ])("%j gives %j", (fields, problem) => {
    expect(partFormProblem({ ...EMPTY_PART_FORM, partNumber: "P", ...fields })).toBe(problem);
  });
});

describe("replacesOtherRecord", () => {
  const stored = [record({ partNumber: "U1" }), record({ id: 8, partNumber: "U2" })];

  it.each([
    ["saving a record under its own number", partFormFromRecord(stored[0]), false],
    ["renaming a record onto another's number", { ...partFormFromRecord(stored[0]), partNumber: " U2 " }, true],
    ["renaming a record onto a free number", { ...partFormFromRecord(stored[0]), partNumber: "U3" }, false],
    ["adding a part whose number is taken", { ...EMPTY_PART_FORM, partNumber: "U2" }, true],
    ["adding a part whose number is free", { ...EMPTY_PART_FORM, partNumber: "U9" }, false],
  ])("%s", (_name, form, expected) => {
    expect(replacesOtherRecord(form, stored)).toBe(expected);
  });
});

