import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { boardSideOfSideWord, boardSideOfToken, boardSideOfWord } from "./sideTokens";

// The side words the native side reads too: a side field holding one of them names the side
// the model's own reading gives it.
const sideTable = JSON.parse(readFileSync(fixturePath("cases/side_cases.json"), "utf8")) as { cases: { side: string; top: boolean }[] };

describe("boardSideOfSideWord", () => {
  it.each([
    ["TOP", "TOP"],
    ["top", "TOP"],
    [" Bot ", "BOTTOM"],
    ["BOTTOM\u00a0", "BOTTOM"],
    ["\ufeffbottom", "BOTTOM"],
    // The letters and digits of an ODB++ side column are no side words.
    ["T", undefined],
    ["B", undefined],
    ["1", undefined],
    ["Bottomless", undefined],
    ["", undefined],
  ])("%j -> %s", (word, side) => {
    expect(boardSideOfSideWord(word)).toBe(side);
  });
});

describe("boardSideOfToken", () => {
  it.each([
    ["TOP", "TOP"],
    ["top", "TOP"],
    ["T", "TOP"],
    ["0", "TOP"],
    ["BOTTOM", "BOTTOM"],
    ["Bot", "BOTTOM"],
    ["b", "BOTTOM"],
    ["1", "BOTTOM"],
    ["\u00a0B\ufeff", "BOTTOM"],
    ["Bottomless", undefined],
    ["MIRROR", undefined],
    ["2", undefined],
    ["", undefined],
  ])("%j -> %s", (token, side) => {
    expect(boardSideOfToken(token)).toBe(side);
  });
});

describe("boardSideOfWord", () => {
  it.each(sideTable.cases)("the shared word $side -> top $top", ({ side, top }) => {
    expect(boardSideOfWord(side)).toBe(top ? "TOP" : "BOTTOM");
  });

  it.each([
    ["B", "TOP", "BOTTOM"],
    ["1", "TOP", "BOTTOM"],
    ["0", "BOTTOM", "TOP"],
    ["", "BOTTOM", "BOTTOM"],
    [" ", "BOTTOM", "BOTTOM"],
    ["front", "BOTTOM", "TOP"],
  ] as const)("%j with fallback %s -> %s", (word, fallback, side) => {
    expect(boardSideOfWord(word, fallback)).toBe(side);
  });
});
