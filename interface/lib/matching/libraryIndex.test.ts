import { describe, expect, it } from "vitest";
import { buildLibraryIndex, lookupLibraryRecord } from "./libraryIndex";
import { part, record } from "../../testSupport/matching/testFixtures";

describe("buildLibraryIndex", () => {
  it("keeps the last record among part numbers that differ only in case", () => {
    // The library answers in byte order, so upper case comes first.
    const upper = record("ABC", { power: 1 });
    const lower = record("abc", { power: 2 });
    expect(buildLibraryIndex([upper, lower]).byPartNumber.get("abc")).toBe(lower);
  });

  it("keeps every record of a list index in list order", () => {
    const a = record("A", { vendorCode: "MPN" });
    const b = record("B", { vendorCode: " mpn " });
    expect(buildLibraryIndex([a, b]).byMpn.get("mpn")).toEqual([a, b]);
  });

  it("enters no empty or absent field into the list indexes", () => {
    const index = buildLibraryIndex([
      record("A", { vendorCode: "", description: "  ", packageType: '""' }),
      record("B"),
      record(""),
    ]);
    expect(index.byMpn.size + index.byDescription.size + index.byPackage.size).toBe(0);
    expect([...index.byPartNumber.keys()]).toEqual(["a", "b"]);
  });

  it("keeps description keys in order of first appearance", () => {
    const index = buildLibraryIndex([
      record("A", { description: "Z cap" }),
      record("B", { description: "A res" }),
      record("C", { description: "z CAP" }),
    ]);
    expect([...index.byDescription.keys()]).toEqual(["z cap", "a res"]);
  });

  it("builds only the indexes asked for", () => {
    const index = buildLibraryIndex([record("A", { vendorCode: "M", description: "D", packageType: "P" })], ["mpn"]);
    expect(index.byPartNumber.size).toBe(0);
    expect(index.byMpn.size).toBe(1);
    expect(index.byDescription.size + index.byPackage.size).toBe(0);
  });

  it("takes keys that name Object members as plain keys", () => {
    const proto = record("__proto__");
    const ctor = record("constructor");
    const index = buildLibraryIndex([proto, ctor]);
    expect(index.byPartNumber.get("__proto__")).toBe(proto);
    expect(index.byPartNumber.get("constructor")).toBe(ctor);
    expect(index.byPartNumber.get("tostring")).toBeUndefined();
  });
});

describe("lookupLibraryRecord", () => {
  const byPn = record("PN-1");
  const byMpnFirst = record("M1", { vendorCode: "VEND-9" });
  const byMpnSecond = record("M2", { vendorCode: "vend-9" });
  const longDesc = record("D1", { description: "Ceramic capacitor 10uF 0603" });
  const shortDesc = record("D2", { description: "cap" });
  const byPkg = record("P1", { packageType: "SOT-23" });
  const index = buildLibraryIndex([byPn, byMpnFirst, byMpnSecond, longDesc, shortDesc, byPkg]);

  it.each([
    ["part number in other case and quotes", part("'pn-1'"), "partNumber", byPn],
    ["empty part number", part("  "), "partNumber", undefined],
    ["vendor code, first record wins", part("X", { vendorCode: "Vend-9" }), "mpn", byMpnFirst],
    ["no vendor code", part("X"), "mpn", undefined],
    ["package", part("X", { packageType: '"sot-23"' }), "package", byPkg],
    ["description, exact key", part("X", { description: "CAP" }), "comment", shortDesc],
    ["description, a piece of a longer one", part("X", { description: "capacitor 10uF" }), "comment", longDesc],
    ["description containing a library one", part("X", { description: "big ceramic capacitor 10uf 0603 x7r" }), "comment", longDesc],
    ["description found nowhere", part("X", { description: "resistor" }), "comment", undefined],
    ["unknown key", part("PN-1"), "footprint", undefined],
  ])("%s", (_name, p, key, expected) => {
    expect(lookupLibraryRecord(index, p, key)).toBe(expected);
  });
});
