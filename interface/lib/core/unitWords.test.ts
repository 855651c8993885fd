import { describe, expect, it } from "vitest";
import { linearUnitToMmScale } from "../model/normalize";
import { unitWordFactor } from "../odb/odbText";
import { isImperialUnitWord, lengthUnitOf, mmPerUnit, UNIT_WORD_PATTERN } from "./unitWords";

const WORDS: Array<[string, number | undefined]> = [
  ["mm", 1],
  ["MM", 1],
  ["mil", 0.0254],
  ["MILS", 0.0254],
  ["Thou", 0.0254],
  ["inch", 25.4],
  ["INCHES", 25.4],
  ["in", 25.4],
  ["um", 0.001],
  ["\u00b5m", 0.001],
  ["\u03bcm", 0.001],
  ["\u039cM", 0.001],
  ["micron", 0.001],
  ["MICRONS", 0.001],
  [" mil ", 0.0254],
  ["cm", undefined],
  ["", undefined],
];

describe("mmPerUnit", () => {
  it.each(WORDS)("%j is %s mm", (word, mm) => {
    expect(mmPerUnit(word)).toBe(mm);
  });

  it.each(WORDS)("%j reads alike in the IDF scaling and the ODB++ readers", (word, mm) => {
    expect(linearUnitToMmScale(word)).toBe(mm ?? 1);
    expect(unitWordFactor(word)).toBe(mm ?? 1);
  });
});

describe("lengthUnitOf", () => {
  // The unit named is the one whose factor the word reads as: a reader that switches on the
  // unit and one that scales by the factor agree.
  const FACTOR_OF_UNIT = { MM: 1, MIL: 0.0254, INCH: 25.4, MICRON: 0.001 } as const;
  it.each(WORDS)("%j names the unit of %s mm", (word, mm) => {
    const unit = lengthUnitOf(word);
    expect(unit === undefined ? undefined : FACTOR_OF_UNIT[unit]).toBe(mm);
  });
});

describe("UNIT_WORD_PATTERN", () => {
  const whole = new RegExp(`^(?:${UNIT_WORD_PATTERN})$`, "i");
  it.each(WORDS)("matches %j exactly when the table knows it", (word, mm) => {
    expect(whole.test(word.trim())).toBe(mm !== undefined);
  });

  // Unanchored, as the readers use it after a number: a word is taken whole, not as the shorter word it starts with.
  it.each(["inches", "INCH", "mils", "microns", "Micron", "mm", "\u00b5m"])("takes %j whole", (word) => {
    expect(new RegExp(`(${UNIT_WORD_PATTERN})`, "i").exec(`1.6 ${word}`)?.[1]).toBe(word);
  });
});

describe("isImperialUnitWord", () => {
  it.each([
    ["INCH", true],
    ["inches", true],
    ["MILS", true],
    ["thou", true],
    ["MM", false],
    ["\u00b5m", false],
    ["", false],
  ])("%j: %s", (word, imperial) => {
    expect(isImperialUnitWord(word)).toBe(imperial);
  });
});
