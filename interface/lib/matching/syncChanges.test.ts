import { describe, expect, it } from "vitest";
import { describeLibrarySyncChanges, hasLibrarySyncChanges, librarySyncChanges, type LibrarySyncChanges } from "./syncChanges";
import { instance, part, project } from "../../testSupport/matching/testFixtures";

const NONE: LibrarySyncChanges = { deactivated: [], activated: [], repowered: [], revalued: [], partNumberOf: new Map() };

describe("librarySyncChanges", () => {
  it("names the instances whose flag or power changed and the part numbers whose values changed, not a new match block alone", () => {
    const before = project(
      [["K1", part("PN-1")], ["K2", part("PN-2")], ["K3", part("PN-3")]],
      [instance("U1", "K1"), instance("U2", "K1", { active: false }), instance("U3", "K2"), instance("U4", "K3")],
    );
    const after = {
      ...before,
      parts: {
        ...before.parts,
        K1: { ...before.parts.K1, defaultPowerW: 0.2 },
        K3: { ...before.parts.K3, match: { status: "unmatched" as const, confidence: 0, source: "none" as const } },
      },
      instances: {
        ...before.instances,
        U1: { ...before.instances.U1, powerDissipationW: 0.2 },
        U2: { ...before.instances.U2, active: true },
        U3: { ...before.instances.U3, active: false },
      },
    };
    expect(librarySyncChanges(before, after)).toEqual({
      deactivated: ["U3"],
      activated: ["U2"],
      repowered: ["U1"],
      revalued: ["PN-1"],
      partNumberOf: new Map([["U1", "PN-1"], ["U2", "PN-1"], ["U3", "PN-2"]]),
    });
  });

  it("finds nothing in a sync that kept the project", () => {
    const same = project([["K1", part("PN-1")]], [instance("U1", "K1")]);
    expect(hasLibrarySyncChanges(librarySyncChanges(same, same))).toBe(false);
  });
});

describe("describeLibrarySyncChanges", () => {
  const many = Array.from({ length: 12 }, (_, i) => `R${i + 1}`);
  const partsOf = (entries: Array<[string, string]>) => ({ partNumberOf: new Map(entries) });
  it.each<[string, Partial<LibrarySyncChanges>, string[]]>([
    ["nothing", {}, []],
    ["one instance set inactive", { deactivated: ["BUZ1"], ...partsOf([["BUZ1", "BUZ"]]) }, ["1 instance of 1 part is not in this library and was set inactive: BUZ1."]],
    [
      "many instances of one part, more names than are shown",
      { activated: many, ...partsOf(many.map((refDes) => [refDes, "R-10K"])) },
      ["12 instances of 1 part are in this library and were set active: R1, R2, R3, R4, R5, R6, R7, R8, R9, R10 and 2 more."],
    ],
    [
      "every kind, in order",
      { revalued: ["PN-1", "PN-2"], repowered: ["U1"], deactivated: ["U2", "U3", "U4"], ...partsOf([["U1", "PN-1"], ["U2", "PN-2"], ["U3", "PN-3"], ["U4", "PN-3"]]) },
      [
        "3 instances of 2 parts are not in this library and were set inactive: U2, U3, U4.",
        "1 instance of 1 part took a new power from the library: U1.",
        "2 part numbers took new values from the library: PN-1, PN-2.",
      ],
    ],
  ])("%s", (_name, changes, expected) => {
    expect(describeLibrarySyncChanges({ ...NONE, ...changes })).toEqual(expected);
  });
});
