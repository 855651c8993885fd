import { describe, expect, it } from "vitest";
import {
  cleanIdfKeyText,
  createEmptyProject,
  getOwn,
  hasOwn,
  idfPartKey,
  keyedKeys,
  keyedValues,
  mapKeyedValues,
  odbPartKey,
  rememberBuiltEntries,
  setOwn,
  type KeyedRecord,
} from "./types";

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

// Keys as designators come in real files, in the order a builder puts them in: integer-like
// ones ("1", "42", the largest array index) are listed by every object before the others and
// in numeric order; "01", "-1", "1.5" and one past the largest index are ordinary keys.
const MIXED_KEYS = ["R1", "42", "b", "1", "0", "__proto__", "4294967294", "4294967295", "01", "-1", "1.5", "7", "C10"];

/** A map built key by key in the order given, each value naming its key, with the values in that order. */
function builtMap(keys: readonly string[]): { record: KeyedRecord<{ key: string }>; values: { key: string }[] } {
  const record: KeyedRecord<{ key: string }> = {};
  const values = keys.map((key) => ({ key }));
  keys.forEach((key, index) => setOwn(record, key, values[index]));
  return { record, values };
}

/**
 * Whether the map's keys and values are kept (each reader answers the same list again, not
 * one it listed anew) and are what the engine lists, each value under its key.
 */
function expectKnownEntriesListed(record: KeyedRecord<unknown>): void {
  const keys = keyedKeys(record);
  expect(keyedKeys(record)).toBe(keys);
  expect(keys).toEqual(Object.keys(record));
  const values = keyedValues(record);
  expect(keyedValues(record)).toBe(values);
  values.forEach((value, index) => expect(value).toBe(record[keys[index]]));
}

/** Whether nothing of the map is kept: each reading of its keys lists them anew. */
function expectNothingKept(record: KeyedRecord<unknown>): void {
  expect(keyedKeys(record)).not.toBe(keyedKeys(record));
}

describe("rememberBuiltEntries", () => {
  it.each<[string, string[]]>([
    ["designators only", ["R2", "R1", "C10"]],
    ["integer-like designators among them", MIXED_KEYS],
  ])("keeps %s in the order the map lists them, each value beside its key", (_name, keys) => {
    const { record, values } = builtMap(keys);
    rememberBuiltEntries(record, keys, values);
    expectKnownEntriesListed(record);
  });

  // An edit that adds or removes keys builds its map in the order of the list it has and records that list.
  it.each<[string, (keys: readonly string[]) => string[]]>([
    ["an integer-like key added last", (keys) => [...keys, "3"]],
    ["a designator added last", (keys) => [...keys, "A1"]],
    ["a key added first", (keys) => ["Z9", ...keys]],
    ["an integer-like key removed", (keys) => keys.filter((key) => key !== "42")],
    ["a designator removed", (keys) => keys.filter((key) => key !== "b")],
  ])("gives the order of a map with %s", (_name, edit) => {
    const before = builtMap(MIXED_KEYS);
    rememberBuiltEntries(before.record, MIXED_KEYS, before.values);
    const keys = edit(keyedKeys(before.record));
    const after = builtMap(keys);
    rememberBuiltEntries(after.record, keys, after.values);
    expectKnownEntriesListed(after.record);
    expectKnownEntriesListed(before.record);
  });
});

describe("keyedKeys", () => {
  it.each<[string, string[]]>([
    ["a small map", MIXED_KEYS],
    ["a long map", [...MIXED_KEYS, ...Array.from({ length: 2000 }, (_, index) => (index % 2 === 0 ? `U${index}` : String(index * 3)))]],
  ])("lists %s never remembered as Object.keys does", (_name, keys) => {
    const { record } = builtMap(keys);
    expect(keyedKeys(record)).toEqual(Object.keys(record));
    expect(keyedKeys(record)).toEqual(Object.keys(record));
  });
});

describe("mapKeyedValues", () => {
  // The map an edit starts from: one an import remembered, one whose keys a reader listed, one never listed.
  const SOURCES: [string, () => KeyedRecord<{ key: string }>][] = [
    ["a remembered map", () => {
      const { record, values } = builtMap(MIXED_KEYS);
      rememberBuiltEntries(record, MIXED_KEYS, values);
      return record;
    }],
    ["a map whose keys were listed", () => {
      const { record } = builtMap([...MIXED_KEYS, ...Array.from({ length: 1100 }, (_, index) => `U${index}`)]);
      keyedKeys(record);
      return record;
    }],
    ["a map never remembered", () => builtMap(MIXED_KEYS).record],
  ];

  it.each(SOURCES)("makes a new map of %s's keys in its order, records them, and leaves the old map as it was", (_name, source) => {
    const before = source();
    const keysBefore = Object.keys(before);
    const valuesBefore = Object.values(before);
    const after = mapKeyedValues(before, (value, key) => (key === "1" || key === "__proto__" || key === "b" ? { key: key + "!" } : value));
    expect(after).not.toBe(before);
    expect(Object.getPrototypeOf(after)).toBe(Object.prototype);
    expect(Object.keys(after)).toEqual(keysBefore);
    expect(JSON.stringify(after)).toBe(JSON.stringify(before).replace(/"key":"(1|__proto__|b)"/g, '"key":"$1!"'));
    expectKnownEntriesListed(after);
    expect(Object.keys(before)).toEqual(keysBefore);
    Object.values(before).forEach((value, index) => expect(value).toBe(valuesBefore[index]));
    expect(after.R1).toBe(before.R1);
  });

  it.each(SOURCES)("answers %s itself when no value changes", (_name, source) => {
    const before = source();
    expect(mapKeyedValues(before, (value) => value)).toBe(before);
  });

  it("hands each value its own key, in order", () => {
    const seen: [string, string][] = [];
    mapKeyedValues(builtMap(MIXED_KEYS).record, (value, key) => (seen.push([key, value.key]), value));
    expect(seen.map(([key]) => key)).toEqual(Object.keys(builtMap(MIXED_KEYS).record));
    for (const [key, named] of seen) expect(named).toBe(key);
  });
});

describe("keyedValues", () => {
  const LONG_KEYS = [...MIXED_KEYS, ...Array.from({ length: 1100 }, (_, index) => (index % 2 === 0 ? `U${index}` : String(index * 3)))];
  // Every way a map comes to a reader: remembered by its builder, made by an edit, its keys listed before, never listed.
  it.each<[string, () => KeyedRecord<{ key: string }>, boolean]>([
    ["a remembered map", () => {
      const { record, values } = builtMap(MIXED_KEYS);
      rememberBuiltEntries(record, MIXED_KEYS, values);
      return record;
    }, true],
    ["an edited map", () => mapKeyedValues(builtMap(LONG_KEYS).record, (value, key) => (key === "42" ? { key } : value)), true],
    ["a long map whose keys were listed", () => {
      const { record } = builtMap(LONG_KEYS);
      keyedKeys(record);
      return record;
    }, true],
    ["a small map never listed", () => builtMap(MIXED_KEYS).record, false],
    ["a long map never listed", () => builtMap(LONG_KEYS).record, true],
  ])("lists %s's values as Object.values does, each beside its key", (_name, source, keptAfter) => {
    const record = source();
    expect(keyedValues(record)).toEqual(Object.values(record));
    keyedValues(record).forEach((value, index) => expect(value).toBe(record[keyedKeys(record)[index]]));
    if (keptAfter) expectKnownEntriesListed(record);
    else expectNothingKept(record);
  });
});
