import { describe, expect, it } from "vitest";
import { normalizeMatchKey } from "./matchKey";
import { PartNumberTable } from "./partNumberTable";

describe("PartNumberTable", () => {
  // Pairs of values: the table must find the second after adding the first exactly when their
  // normalised keys are the same.
  it.each([
    ["PN-1", "pn-1"],
    ["  \"PN-1\" ", "pn-1"],
    ["'PN-1", "PN-1\""],
    ["\" PN-1 \"", "PN-1"],
    ["\u00a0PN-1\u3000", "pn-1"],
    ["\u00c9TAGE", "\u00e9tage"],
    ["\u212a1", "k1"],
    ["\u0130X", "i\u0307x"],
    ["\"", ""],
    ["PN-1", "PN-2"],
    ["PN-1", "PN-1 x"],
    ["\t\"\"\n", "''"],
  ])("%j against %j", (added, probed) => {
    const table = new PartNumberTable();
    const slot = table.add(added);
    const sameKey = normalizeMatchKey(added) === normalizeMatchKey(probed) && normalizeMatchKey(added) !== "";
    expect(slot === -1).toBe(normalizeMatchKey(added) === "");
    expect(table.find(probed)).toBe(sameKey ? slot : -1);
  });

  it("numbers keys in order of first addition, survives growth and ignores non-texts", () => {
    const table = new PartNumberTable();
    for (let i = 0; i < 1000; i++) expect(table.add(`PN-${i}`)).toBe(i);
    expect(table.add("\"pn-500\"")).toBe(500);
    expect(table.add(null)).toBe(-1);
    expect(table.find(42)).toBe(-1);
    expect(table.size).toBe(1000);
    expect(table.keys[999]).toBe("pn-999");
    for (let i = 0; i < 1000; i++) expect(table.find(` PN-${i} `)).toBe(i);
    expect(table.find("PN-1000")).toBe(-1);
  });
});
