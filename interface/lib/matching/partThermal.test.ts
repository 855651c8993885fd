import { describe, expect, it } from "vitest";
import { createDefaultPartThermal, createManualPartMatch } from "./partThermal";

describe("createDefaultPartThermal", () => {
  it("gives interface material and via off with their default thickness and materials", () => {
    expect(createDefaultPartThermal()).toEqual({
      tim: { enabled: false, thicknessMm: 1, materialName: "TIM-3" },
      via: { enabled: false, materialName: "Via-3810" },
    });
  });

  it("gives a new block each time, so editing one part leaves the others", () => {
    const a = createDefaultPartThermal();
    const b = createDefaultPartThermal();
    expect(a).not.toBe(b);
    expect(a.tim).not.toBe(b.tim);
    expect(a.via).not.toBe(b.via);
  });
});

describe("createManualPartMatch", () => {
  it("names the part's own number as the record", () => {
    expect(createManualPartMatch("PN-1")).toEqual({
      status: "manual",
      confidence: 100,
      source: "manual",
      matchedRecordId: "PN-1",
    });
  });
});
