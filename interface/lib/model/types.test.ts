import { describe, expect, it } from "vitest";
import { cleanIdfKeyText, createEmptyProject, getOwn, hasOwn, idfPartKey, odbPartKey, setOwn } from "./types";

describe("cleanIdfKeyText", () => {
  it.each<[string | undefined, string]>([
    ["'RC0603'", "RC0603"],
    ["  SOT23  ", "SOT23"],
    ["\"QFN 32\"", "QFN 32"],
    ["'mixed\"", "mixed"],
    ["' padded '", "padded"],
    [" 'SOT23'", "'SOT23"],
    ["''x''", "'x'"],
    ["'", ""],
    [undefined, ""],
  ])("%j -> %j", (text, expected) => {
    expect(cleanIdfKeyText(text)).toBe(expected);
  });
});

describe("idfPartKey", () => {
  it("strips quotes before trimming, so a blank before a quote keeps the quote", () => {
    expect(idfPartKey("'CAP-10u'", "  C0805  ")).toBe("CAP-10u::C0805");
    expect(idfPartKey("'CAP-10u'", " 'C0805'")).toBe("CAP-10u::'C0805");
  });
});

describe("odbPartKey", () => {
  it.each<[string, string | undefined, string, string]>([
    ["RC0603", "0603", "R1", "RC0603::0603"],
    ["RC0603", "", "R1", "RC0603::R1"],
    ["RC0603", undefined, "R2", "RC0603::R2"],
    [" RC0603 ", " 0603", "R1", " RC0603 :: 0603"],
  ])("%j %j %j -> %j", (partNumber, packageType, refDes, key) => {
    expect(odbPartKey(partNumber, packageType, refDes)).toBe(key);
  });
});

describe("getOwn", () => {
  it.each([["constructor"], ["__proto__"], ["toString"], ["hasOwnProperty"]])("finds no inherited %s", (key) => {
    expect(getOwn({ a: 1 }, key)).toBeUndefined();
    expect(hasOwn({ a: 1 }, key)).toBe(false);
  });

  it("finds own values, also under a parsed __proto__ key", () => {
    const record = JSON.parse('{"__proto__": 5, "constructor": 6}') as Record<string, number>;
    expect(getOwn(record, "__proto__")).toBe(5);
    expect(getOwn(record, "constructor")).toBe(6);
    expect(getOwn(null, "a")).toBeUndefined();
  });
});

describe("setOwn", () => {
  it("stores __proto__ as a key without touching the prototype", () => {
    const record: Record<string, number> = {};
    setOwn(record, "__proto__", 1);
    setOwn(record, "a", 2);
    expect(Object.getPrototypeOf(record)).toBe(Object.prototype);
    expect(Object.keys(record)).toEqual(["__proto__", "a"]);
    expect(JSON.stringify(record)).toBe('{"__proto__":1,"a":2}');
  });
});

describe("createEmptyProject", () => {
  it("is the project both importers start from", () => {
    expect(createEmptyProject()).toEqual({
      parts: {},
      instances: {},
      board: { outlineLoops: [], drilledHoles: [], thicknessMm: 0, stats: { width: 0, height: 0 }, sections: [] },
      metadata: {},
    });
    expect(createEmptyProject().parts).not.toBe(createEmptyProject().parts);
  });
});
