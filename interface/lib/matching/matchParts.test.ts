import { describe, expect, it } from "vitest";
import type { PartDefinition } from "../model/types";
import { getOwn, rememberBuiltEntries } from "../model/types";
import type { LibraryPartRecord } from "./libraryRecord";
import {
  applyActiveByPartNumber,
  matchFreshProjectToLibrary,
  matchPartsToLibrary,
  matchProjectToLibrary,
  matchProjectToLibraryRecord,
  matchStatusFromScore,
  resolveMatchSettings,
  type MatchSettings,
} from "./matchParts";
import { createManualPartMatch } from "./partThermal";
import { deepFreeze, instance, part, project, record } from "../../testSupport/matching/testFixtures";

const FULL_RECORD = record("PN-1", {
  vendorCode: "VC-1",
  description: "Lib description",
  power: 1.5,
  rjb: 10,
  rjc: 5,
  tjLimit: 125,
  tcLimit: 110,
  packageType: "QFN-32",
  footprint: "QFN32_5x5",
  height: 0.9,
  material: "Epoxy Mold",
  thermalModelPath: "thermal-models/pn1.pdml",
});

function onePart(p: PartDefinition, inst = instance("U1", "K1")) {
  return project([["K1", p]], [inst]);
}

function matchedPart(p: PartDefinition, records: LibraryPartRecord[], settings?: Partial<MatchSettings>) {
  return getOwn(matchPartsToLibrary(onePart(p), records, settings).parts, "K1")!;
}

describe("matchStatusFromScore", () => {
  it.each([
    [100, 100, 100, "matched"],
    [95, 100, 100, "unmatched"],
    [95, 90, 80, "matched"],
    [80, 90, 80, "partial"],
    [70, 90, 80, "unmatched"],
    [0, 0, 0, "matched"],
  ] as const)("score %d with thresholds %d/%d is %s", (score, matchedThreshold, partialThreshold, status) => {
    expect(matchStatusFromScore(score, { matchedThreshold, partialThreshold })).toBe(status);
  });
});

describe("resolveMatchSettings", () => {
  it.each([
    ["nothing", undefined, { priority: ["partNumber"], matchedThreshold: 100, partialThreshold: 100 }],
    ["priority only", { priority: ["mpn"] }, { priority: ["mpn"], matchedThreshold: 100, partialThreshold: 100 }],
    ["a non-number threshold", { matchedThreshold: Number.NaN, partialThreshold: 50 }, { priority: ["partNumber"], matchedThreshold: 100, partialThreshold: 50 }],
  ])("%s", (_name, settings, expected) => {
    expect(resolveMatchSettings(settings as Partial<MatchSettings>)).toEqual(expected);
  });
});

describe("matchPartsToLibrary", () => {
  describe("priorities and thresholds", () => {
    const libPn = record("PN-1", { description: "from pn" });
    const libMpn = record("OTHER-MPN", { vendorCode: "MPN-7", description: "from mpn" });
    const libPkg = record("OTHER-PKG", { packageType: "SOT-23", description: "from package" });
    const libDesc = record("OTHER-DESC", { description: "Low dropout regulator 3V3" });
    const records = [libPn, libMpn, libPkg, libDesc];
    const candidate = part("PN-1", { vendorCode: "mpn-7", packageType: "sot-23" });

    it.each([
      ["default: part number", undefined, candidate, { status: "matched", confidence: 100, source: "partNumber", matchedRecordId: "PN-1" }],
      ["mpn under default thresholds", { priority: ["mpn"] }, candidate, { status: "unmatched", confidence: 95, source: "mpn", matchedRecordId: "OTHER-MPN" }],
      ["mpn with a lower matched threshold", { priority: ["mpn"], matchedThreshold: 90 }, candidate, { status: "matched", confidence: 95, source: "mpn", matchedRecordId: "OTHER-MPN" }],
      ["package between the thresholds", { priority: ["package"], matchedThreshold: 90, partialThreshold: 60 }, candidate, { status: "partial", confidence: 70, source: "package", matchedRecordId: "OTHER-PKG" }],
      ["first key that finds decides, even a weaker one", { priority: ["package", "partNumber"] }, candidate, { status: "unmatched", confidence: 70, source: "package", matchedRecordId: "OTHER-PKG" }],
      ["a key that finds nothing passes on", { priority: ["mpn", "partNumber"] }, part("PN-1"), { status: "matched", confidence: 100, source: "partNumber", matchedRecordId: "PN-1" }],
      ["an unknown key finds nothing", { priority: ["footprint", "partNumber"] }, candidate, { status: "matched", confidence: 100, source: "partNumber", matchedRecordId: "PN-1" }],
      ["comment by containment", { priority: ["comment"] }, part("X", { description: "dropout regulator" }), { status: "unmatched", confidence: 80, source: "comment", matchedRecordId: "OTHER-DESC" }],
      ["an empty priority finds nothing", { priority: [] }, candidate, { status: "unmatched", confidence: 0, source: "none" }],
    ])("%s", (_name, settings, p, expected) => {
      expect(matchedPart(p, records, settings as Partial<MatchSettings>).match).toStrictEqual(expected);
    });

    it("copies the record's fields even when the thresholds leave it unmatched", () => {
      const result = matchedPart(part("X", { description: "dropout regulator" }), records, { priority: ["comment"] });
      expect(result.description).toBe("Low dropout regulator 3V3");
    });
  });

  describe("what a match copies into the part", () => {
    it("takes every value the record has and keeps the part's own identity fields", () => {
      const geometry = [[{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }]];
      const own = part("'pn-1'", { lengthMm: 5, widthMm: 4, heightMm: 2, geometry, description: "own", footprint: "own-fp" });
      const result = matchedPart(own, [FULL_RECORD]);
      expect(result).toStrictEqual({
        partNumber: "'pn-1'",
        materialName: "Epoxy Mold",
        thermal: own.thermal,
        lengthMm: 5,
        widthMm: 4,
        heightMm: 0.9,
        geometry,
        description: "Lib description",
        footprint: "QFN32_5x5",
        vendorCode: "VC-1",
        packageType: "QFN-32",
        defaultPowerW: 1.5,
        rjbKPerW: 10,
        rjcKPerW: 5,
        tjLimitC: 125,
        tcLimitC: 110,
        thermalModelPath: "thermal-models/pn1.pdml",
        match: { status: "matched", confidence: 100, source: "partNumber", matchedRecordId: "PN-1" },
      });
    });

    it("keeps the part's values where the record has none", () => {
      const own = part("PN-1", { description: "own", packageType: "own-pkg", rjbKPerW: 3, materialName: "Own" });
      const result = matchedPart(own, [record("PN-1")]);
      expect(result).toMatchObject({ description: "own", packageType: "own-pkg", rjbKPerW: 3, materialName: "Own" });
    });

    it("marks a part the library lacks unmatched and keeps what an earlier match copied", () => {
      const earlier = matchedPart(part("PN-1"), [FULL_RECORD]);
      const result = getOwn(matchPartsToLibrary(onePart(earlier), []).parts, "K1")!;
      expect(result.match).toStrictEqual({ status: "unmatched", confidence: 0, source: "none" });
      expect(result).toMatchObject({ defaultPowerW: 1.5, vendorCode: "VC-1", heightMm: 0.9 });
    });
  });

  describe("power and height", () => {
    it.each<[string, number | undefined, number | undefined, boolean | undefined, number | undefined, boolean | undefined]>([
      // name, library power, instance power, instance's powerFromLibrary, power after, flag after
      ["library power fills an instance without power", 2, undefined, undefined, 2, true],
      ["library power 0 is a value", 0, undefined, undefined, 0, true],
      ["an instance's power 0 stays", 2, 0, undefined, 0, undefined],
      ["an instance's own power stays", 2, 0.25, undefined, 0.25, undefined],
      ["no library power leaves an instance without power", undefined, undefined, undefined, undefined, undefined],
      ["a power the library gave follows the library", 0.07, 0.05, true, 0.07, true],
      ["a power the library gave stays while the record has none", undefined, 0.05, true, 0.05, true],
    ])("%s", (_name, libraryPower, instancePower, fromLibrary, expectedInstance, expectedFlag) => {
      const own = {
        ...(instancePower === undefined ? {} : { powerDissipationW: instancePower }),
        ...(fromLibrary === undefined ? {} : { powerFromLibrary: fromLibrary }),
      };
      const inst = instance("U1", "K1", own);
      const result = matchPartsToLibrary(onePart(part("PN-1"), inst), [record("PN-1", { power: libraryPower })]);
      const out = getOwn(result.instances, "U1")!;
      expect(out.powerDissipationW).toBe(expectedInstance);
      expect("powerDissipationW" in out).toBe(expectedInstance !== undefined);
      expect(out.powerFromLibrary).toBe(expectedFlag);
      expect(getOwn(result.parts, "K1")!.defaultPowerW).toBe(libraryPower);
    });

    it.each([
      ["a positive height", 1.2, 1.2],
      ["height 0", 0, 3],
      ["a negative height", -1, 3],
      ["an infinite height", Number.POSITIVE_INFINITY, 3],
      ["no height", undefined, 3],
    ])("%s", (_name, height, expected) => {
      expect(matchedPart(part("PN-1", { heightMm: 3 }), [record("PN-1", { height })]).heightMm).toBe(expected);
    });

    it("fills every instance of a shared part", () => {
      const p = project([["K1", part("PN-1")]], [instance("U1", "K1"), instance("U2", "K1")]);
      const result = matchPartsToLibrary(p, [record("PN-1", { power: 0.5 })]);
      expect(Object.values(result.instances).map((i) => i.powerDissipationW)).toEqual([0.5, 0.5]);
    });
  });

  describe("manual and orphan parts", () => {
    it("leaves a manual part's values alone however the library changed", () => {
      const manual = part("PN-1", { defaultPowerW: 9, description: "mine", match: createManualPartMatch("PN-1") });
      const input = onePart(manual, instance("U1", "K1", { powerDissipationW: 9, powerFromLibrary: true }));
      const result = matchPartsToLibrary(input, [FULL_RECORD]);
      expect(result).toBe(input);
    });

    // An instance whose power was not typed by hand takes its part's power, whether the part
    // was matched or written back; the written-back part keeps its power whatever the record says.
    const written = part("PN-1", { defaultPowerW: 0.3, match: createManualPartMatch("PN-1") });
    it.each<[string, PartDefinition, number | undefined, number]>([
      // name, part, library power, the part's power after
      ["a matched part", part("PN-1"), 0.07, 0.07],
      ["a matched part whose record has no power", part("PN-1", { defaultPowerW: 0.3 }), undefined, 0.3],
      ["a written-back part", written, 0.07, 0.3],
      ["a written-back part whose record has no power", written, undefined, 0.3],
    ])("the instances of %s take its power unless it was typed by hand", (_name, p, libraryPower, partPower) => {
      const input = project(
        [["K1", p]],
        [
          instance("U1", "K1", { powerDissipationW: 0.05, powerFromLibrary: true }),
          instance("U2", "K1", { powerDissipationW: 0.25 }),
          instance("U3", "K1"),
          instance("U4", "K1", { powerDissipationW: 0 }),
        ],
      );
      const result = matchPartsToLibrary(input, [record("PN-1", { power: libraryPower })]);
      expect(Object.values(result.instances).map((i) => [i.powerDissipationW, i.powerFromLibrary])).toEqual([
        [partPower, true],
        [0.25, undefined],
        [partPower, true],
        [0, undefined],
      ]);
      expect(getOwn(result.parts, "K1")!.defaultPowerW).toBe(partPower);
    });

    it("gives nothing to the instances of a written-back part without power", () => {
      const input = onePart(part("PN-1", { match: createManualPartMatch("PN-1") }));
      expect(matchPartsToLibrary(input, [record("PN-1", { power: 0.07 })])).toBe(input);
    });

    it("leaves a part that no instance uses exactly as it was", () => {
      const orphan = part("PN-1", { description: "orphan" });
      const used = part("PN-2");
      const input = project([["K0", orphan], ["K1", used]], [instance("U1", "K1")]);
      const result = matchPartsToLibrary(input, [FULL_RECORD, record("PN-2")]);
      expect(getOwn(result.parts, "K0")).toBe(orphan);
      expect(orphan.match).toBeUndefined();
      expect(getOwn(result.parts, "K1")!.match?.status).toBe("matched");
    });

    it("skips an instance whose part is missing", () => {
      const input = project([["K1", part("PN-1")]], [instance("U1", "missing"), instance("U2", "K1")]);
      const result = matchPartsToLibrary(input, [record("PN-1", { power: 1 })]);
      expect(getOwn(result.instances, "U1")).toBe(getOwn(input.instances, "U1"));
      expect(getOwn(result.instances, "U2")!.powerDissipationW).toBe(1);
    });
  });

  describe("identity and input", () => {
    it("never writes to its input", () => {
      const input = deepFreeze(onePart(part("PN-1")));
      expect(() => matchPartsToLibrary(input, deepFreeze([FULL_RECORD]))).not.toThrow();
    });

    it("returns the same project when matching again changes nothing", () => {
      const once = matchPartsToLibrary(onePart(part("PN-1")), [FULL_RECORD]);
      expect(matchPartsToLibrary(once, [FULL_RECORD])).toBe(once);
      const unmatched = matchPartsToLibrary(once, []);
      expect(matchPartsToLibrary(unmatched, [])).toBe(unmatched);
    });

    it("keeps unchanged parts and instances while replacing changed ones", () => {
      const input = matchPartsToLibrary(
        project([["K1", part("PN-1")], ["K2", part("PN-2")]], [instance("U1", "K1"), instance("U2", "K2")]),
        [record("PN-1"), record("PN-2")],
      );
      const result = matchPartsToLibrary(input, [record("PN-1"), record("PN-2", { power: 3 })]);
      expect(getOwn(result.parts, "K1")).toBe(getOwn(input.parts, "K1"));
      expect(getOwn(result.instances, "U1")).toBe(getOwn(input.instances, "U1"));
      expect(getOwn(result.parts, "K2")!.defaultPowerW).toBe(3);
      expect(result.board).toBe(input.board);
    });

    it.each([["__proto__"], ["constructor"], ["toString"]])("handles %s as a part key and designator", (key) => {
      const input = project([[key, part(key)]], [instance(key, key)]);
      const result = matchPartsToLibrary(input, [record(key, { power: 4 })]);
      expect(Object.getPrototypeOf(result.parts)).toBe(Object.prototype);
      expect(Object.getPrototypeOf(result.instances)).toBe(Object.prototype);
      expect(getOwn(result.parts, key)!.match?.status).toBe("matched");
      expect(getOwn(result.instances, key)!.powerDissipationW).toBe(4);
    });

    it("copies a part whose own keys include __proto__ without touching the copy's prototype", () => {
      const input = onePart(JSON.parse('{"partNumber":"PN-1","__proto__":{"polluted":true}}') as PartDefinition);
      const matched = getOwn(matchPartsToLibrary(input, [FULL_RECORD]).parts, "K1")!;
      expect(Object.getPrototypeOf(matched)).toBe(Object.prototype);
      expect(Object.getOwnPropertyDescriptor(matched, "__proto__")?.value).toEqual({ polluted: true });
      expect(matched.vendorCode).toBe("VC-1");
    });

    it("finds no part through an inherited name", () => {
      const input = project([["K1", part("PN-1")]], [instance("U1", "constructor")]);
      expect(matchPartsToLibrary(input, [record("PN-1")])).toBe(input);
    });
  });
});

describe("applyActiveByPartNumber", () => {
  const records = [record("PN-1"), record("'Pn-2'"), record("   ")];

  it.each([
    ["a part number in the library", part("PN-1"), false, true],
    ["in other case and quotes", part('"pn-2"'), false, true],
    ["not in the library", part("PN-3"), true, false],
    ["an empty part number", part(""), true, false],
    ["a manual part in the library", part("pn-1", { match: createManualPartMatch("pn-1") }), false, true],
    ["a manual part not in the library", part("PN-9", { match: createManualPartMatch("PN-9") }), true, false],
  ])("%s", (_name, p, before, after) => {
    const result = applyActiveByPartNumber(onePart(p, instance("U1", "K1", { active: before })), records);
    expect(getOwn(result.instances, "U1")!.active).toBe(after);
  });

  it("deactivates an instance whose part is missing", () => {
    const input = project([], [instance("U1", "__proto__")]);
    expect(getOwn(applyActiveByPartNumber(input, records).instances, "U1")!.active).toBe(false);
  });

  it("returns the same project when no flag changes", () => {
    const input = project([["K1", part("PN-1")], ["K2", part("PN-3")]], [instance("U1", "K1"), instance("U2", "K2", { active: false })]);
    expect(applyActiveByPartNumber(input, records)).toBe(input);
  });

  it("replaces only the instances whose flag changes", () => {
    const input = deepFreeze(project([["K1", part("PN-1")], ["K2", part("PN-3")]], [instance("U1", "K1"), instance("U2", "K2")]));
    const result = applyActiveByPartNumber(input, records);
    expect(getOwn(result.instances, "U1")).toBe(getOwn(input.instances, "U1"));
    expect(getOwn(result.instances, "U2")).toEqual({ ...getOwn(input.instances, "U2"), active: false });
    expect(result.parts).toBe(input.parts);
  });

  it("deactivates every instance against an empty library", () => {
    const input = project([["K1", part("PN-1")]], [instance("U1", "K1"), instance("U2", "K1")]);
    const result = applyActiveByPartNumber(input, []);
    expect(Object.values(result.instances).map((i) => i.active)).toEqual([false, false]);
  });
});

describe("matchProjectToLibraryRecord", () => {
  const input = deepFreeze(
    project(
      [
        ["PN-1::QFN", part("PN-1", { packageType: "QFN" })],
        ["PN-1::SOIC", part("'pn-1'", { packageType: "SOIC" })],
        ["PN-1::HAND", part("PN-1", { defaultPowerW: 0.2, match: createManualPartMatch("PN-1") })],
        ["PN-2", part("PN-2", { defaultPowerW: 3 })],
      ],
      [
        instance("U1", "PN-1::QFN", { active: false }),
        instance("U2", "PN-1::SOIC"),
        instance("U3", "PN-1::SOIC", { powerDissipationW: 0 }),
        instance("U4", "PN-1::HAND"),
        instance("U5", "PN-2", { active: false }),
      ],
    ),
  );
  const pn1 = record("PN-1", { power: 1.5, description: "stored" });

  it("does to the instances of the record's part number, in every package, what a sync with the record does", () => {
    const reached = matchProjectToLibraryRecord(input, pn1);
    const synced = matchProjectToLibrary(input, [pn1]);
    for (const ref of ["U1", "U2", "U3", "U4"]) expect(reached.instances[ref]).toStrictEqual(synced.instances[ref]);
    for (const key of ["PN-1::QFN", "PN-1::SOIC", "PN-1::HAND"]) expect(reached.parts[key]).toStrictEqual(synced.parts[key]);
    expect(["U1", "U2", "U3", "U4"].map((ref) => reached.instances[ref].powerDissipationW)).toEqual([1.5, 1.5, 0, 0.2]);
  });

  it("leaves every instance and part of another part number as it is, where a sync with that record alone would mark them unmatched", () => {
    const reached = matchProjectToLibraryRecord(input, pn1);
    expect(reached.instances.U5).toBe(input.instances.U5);
    expect(reached.parts["PN-2"]).toBe(input.parts["PN-2"]);
    expect(matchProjectToLibraryRecord(input, record("PN-9", { power: 1 }))).toBe(input);
  });
});

describe("matchProjectToLibrary", () => {
  it("matches quoted part numbers in any case, but not across blanks inside the quotes", () => {
    const input = project(
      [["K1", part('"abc-1"')], ["K2", part("'ABC-1")], ["K3", part('" ABC-1 "')]],
      [instance("U1", "K1"), instance("U2", "K2"), instance("U3", "K3")],
    );
    const result = matchProjectToLibrary(input, [record("ABC-1", { power: 1 })]);
    expect(Object.values(result.parts).map((p) => p.match?.status)).toEqual(["matched", "matched", "unmatched"]);
    expect(Object.values(result.instances).map((i) => i.active)).toEqual([true, true, false]);
  });

  it("uses the later of two records that differ only in case", () => {
    const result = matchProjectToLibrary(onePart(part("Abc")), [record("ABC", { power: 1 }), record("abc", { power: 2 })]);
    expect(getOwn(result.parts, "K1")!.match?.matchedRecordId).toBe("abc");
    expect(getOwn(result.instances, "U1")!.powerDissipationW).toBe(2);
  });

  it("gives what matching and then the active flags give, in one pass", () => {
    const input = project(
      [
        ["K1", part("PN-1")],
        ["K2", part("'pn-2'", { match: createManualPartMatch("pn-2") })],
        ["K3", part("PN-3", { heightMm: 4 })],
        ["K4", part("")],
        ["orphan", part("PN-1")],
      ],
      [
        instance("U1", "K1"),
        instance("U2", "K2", { active: false }),
        instance("U3", "K3", { powerDissipationW: 0 }),
        instance("U4", "K4"),
        instance("U5", "missing"),
        instance("U6", "K1", { active: false }),
      ],
    );
    const records = [record("PN-1", { power: 1, height: 2 }), record("PN-2", { power: 5 }), record("")];
    expect(matchProjectToLibrary(input, records)).toStrictEqual(applyActiveByPartNumber(matchPartsToLibrary(input, records), records));
  });

  it("keeps apart part keys that share a part number or a part object", () => {
    const shared = part("PN-2");
    const orphan = part("pn-1");
    const input = project(
      [["K1", part("PN-1")], ["K2", part("'pn-1'")], ["K3", shared], ["K4", shared], ["K5", orphan], ["K6", part("")]],
      [instance("U1", "K2"), instance("U2", "K1"), instance("U3", "K4"), instance("U4", "K3"), instance("U5", "K1"), instance("U6", "K6")],
    );
    const result = matchProjectToLibrary(input, [record("PN-1", { power: 1 }), record("PN-2", { description: "two" })]);
    const parts = result.parts;
    expect(Object.keys(parts)).toEqual(["K1", "K2", "K3", "K4", "K5", "K6"]);
    expect([parts.K1.partNumber, parts.K2.partNumber, parts.K3.description, parts.K4.description]).toEqual(["PN-1", "'pn-1'", "two", "two"]);
    expect(parts.K3).not.toBe(parts.K4);
    expect(parts.K5).toBe(orphan);
    expect(parts.K6.match?.status).toBe("unmatched");
    expect(Object.values(result.instances).map((i) => [i.active, i.powerDissipationW])).toEqual([
      [true, 1], [true, 1], [true, undefined], [true, undefined], [true, 1], [false, undefined],
    ]);
  });

  it("matches a project it matched before as it matches a copy it has never seen, against another library too", () => {
    const input = project(
      [["K1", part("PN-1")], ["K2", part("PN-2")], ["K3", part("PN-3")]],
      [instance("U1", "K1"), instance("U2", "K2", { active: false }), instance("U3", "K3"), instance("U4", "K1"), instance("U5", "missing")],
    );
    const unseen = (p: typeof input) => ({ ...p, parts: { ...p.parts }, instances: { ...p.instances } });
    const first = matchProjectToLibrary(input, [record("PN-1", { power: 1 }), record("PN-2", { description: "two" })]);
    const libraries = [
      [record("PN-1", { power: 1 }), record("PN-2", { description: "two" })],
      [record("PN-3", { power: 3, height: 2 }), record("PN-2", { description: "2" })],
      [],
    ];
    for (const records of libraries) {
      expect(matchProjectToLibrary(first, records)).toStrictEqual(matchProjectToLibrary(unseen(first), records));
      expect(matchProjectToLibrary(input, records)).toStrictEqual(matchProjectToLibrary(unseen(input), records));
    }
    expect(matchProjectToLibrary(first, libraries[0])).toBe(first);
  });
});

describe("matchFreshProjectToLibrary", () => {
  const input = project(
    [
      ["K1", part("PN-1")],
      ["K2", part("'pn-2'", { match: createManualPartMatch("pn-2") })],
      ["K3", part("PN-3", { heightMm: 4, description: "own" })],
      ["K4", part("")],
      ["orphan", part("PN-1")],
      ["__proto__", part("pn-3")],
    ],
    [
      instance("U1", "K1"),
      instance("U2", "K2", { active: false }),
      instance("U3", "K3", { powerDissipationW: 0 }),
      instance("U4", "K4"),
      instance("U5", "missing"),
      instance("U6", "K1", { active: false, activeSetByHand: true }),
      instance("U7", "__proto__"),
      instance("U8", "K3"),
    ],
  );
  const libraries: [string, LibraryPartRecord[]][] = [
    ["a library of some of the parts", [record("PN-1", { power: 1, height: 2 }), record("PN-2", { power: 5 }), record("PN-3", { power: 3, vendorCode: "V3" })]],
    ["an empty library", []],
    ["records that differ only in case", [record("PN-1", { power: 1 }), record("pn-1", { power: 2, height: -1 })]],
  ];

  it.each(libraries)("writes in place what the copying match gives, against %s", (_name, records) => {
    const fresh = structuredClone(input);
    const { parts, instances } = fresh;
    const matched = matchFreshProjectToLibrary(fresh, records);
    expect(matched).toBe(fresh);
    expect(matched.parts).toBe(parts);
    expect(matched.instances).toBe(instances);
    expect(matched).toStrictEqual(matchProjectToLibrary(input, records));
    expect(Object.getPrototypeOf(matched.parts)).toBe(Object.prototype);
  });

  it("matches an instance map through the entries its builder recorded as through its own keys", () => {
    for (const [, records] of libraries) {
      const fresh = structuredClone(input);
      rememberBuiltEntries(fresh.instances, Object.keys(fresh.instances), Object.values(fresh.instances));
      expect(matchFreshProjectToLibrary(fresh, records)).toStrictEqual(matchProjectToLibrary(input, records));
    }
  });

  it("leaves nothing for the next sync against the same library to change", () => {
    const records = libraries[0][1];
    const fresh = matchFreshProjectToLibrary(structuredClone(input), records);
    expect(matchProjectToLibrary(fresh, records)).toBe(fresh);
  });
});
