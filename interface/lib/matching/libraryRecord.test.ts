import { describe, expect, it } from "vitest";
import type { PartRecord } from "../bridge/types";
import { readLibraryAnswer, toLibraryPartRecord } from "./libraryRecord";
import { partRecordRow } from "../../testSupport/matching/testFixtures";

function row(extra: Partial<PartRecord> = {}): PartRecord {
  return partRecordRow({ id: 7, partNumber: "PN-1", createdAt: "2026-01-01 00:00:00", ...extra });
}

describe("toLibraryPartRecord", () => {
  it("leaves out null values and the fields matching does not use", () => {
    expect(toLibraryPartRecord(row({ rja: 12 }))).toEqual({ partNumber: "PN-1" });
  });

  it("carries every value, 0 and the empty text included, and renames materialName", () => {
    const full = row({
      vendorCode: "V",
      description: "",
      power: 0,
      rjb: 1,
      rjc: 2,
      tjLimit: 125,
      tcLimit: 100,
      packageType: "QFN",
      footprint: "FP",
      height: 0.9,
      thermalModelPath: "models/a.pdml",
      materialName: "Mold",
    });
    expect(toLibraryPartRecord(full)).toEqual({
      partNumber: "PN-1",
      vendorCode: "V",
      description: "",
      power: 0,
      rjb: 1,
      rjc: 2,
      tjLimit: 125,
      tcLimit: 100,
      packageType: "QFN",
      footprint: "FP",
      height: 0.9,
      material: "Mold",
      thermalModelPath: "models/a.pdml",
    });
  });

  it("drops values of the wrong type", () => {
    const bad = row({ power: "5" as unknown as number, description: 3 as unknown as string });
    expect(toLibraryPartRecord(bad)).toEqual({ partNumber: "PN-1" });
  });
});

describe("readLibraryAnswer", () => {
  it("reads a list of records in order", () => {
    const answer = readLibraryAnswer([row({ partNumber: "A" }), row({ partNumber: "B", power: 1 })]);
    expect(answer).toEqual({ ok: true, records: [{ partNumber: "A" }, { partNumber: "B", power: 1 }] });
  });

  it("reads an empty list as an empty library", () => {
    expect(readLibraryAnswer([])).toEqual({ ok: true, records: [] });
  });

  it.each([
    ["null", null, "Library answer is not a list of part records"],
    ["an object", { parts: [] }, "Library answer is not a list of part records"],
    ["a text", "[]", "Library answer is not a list of part records"],
    ["a list with null", [row(), null], "Library record 2 has no part number"],
    ["a record without part number", [{ id: 1 }], "Library record 1 has no part number"],
  ])("refuses %s as a whole", (_name, value, error) => {
    expect(readLibraryAnswer(value)).toEqual({ ok: false, error });
  });
});
