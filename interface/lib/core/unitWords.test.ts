import { describe, expect, it } from "vitest";
import { linearUnitToMmScale } from "../model/normalize";
import { unitWordFactor } from "../odb/odbText";
import { isImperialUnitWord, mmPerUnit, UNIT_WORD_PATTERN } from "./unitWords";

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

describe("UNIT_WORD_PATTERN", () => {
  const whole = new RegExp(`^(?:${UNIT_WORD_PATTERN})$`, "i");
  it.each(WORDS)("matches %j exactly when the table knows it", (word, mm) => {
    expect(whole.test(word.trim())).toBe(mm !== undefined);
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
