import { describe, expect, it } from "vitest";
import { boardThicknessText, defaultMaterialName, initialPadThicknessText, initialViaThicknessText, readTypedNumber } from "./thermalDialogRules";

const names = (...list: string[]) => list.map((name) => ({ name }));

describe("defaultMaterialName", () => {
  it.each([
    [names("FR4", "Via-3810", "TIM-3"), "via", "Via-3810"],
    [names("FR4", "VIA", "via 3810"), "via", "via 3810"],
    [names("FR4", "Copper via fill", "Via"), "via", "Via"],
    [names("FR4", "Copper via fill"), "via", "Copper via fill"],
    [names("FR4", "Copper"), "via", "FR4"],
    [names("FR4", "tim_3"), "pad", "tim_3"],
    [names("FR4", "TIM-5"), "pad", "FR4"],
    [[], "pad", ""],
  ] as const)("chooses from %j for a %s", (list, kind, chosen) => {
    expect(defaultMaterialName(list, kind)).toBe(chosen);
  });
});

describe("readTypedNumber", () => {
  it.each([
    ["1.6abc", 1.6],
    [" 2", 2],
    ["abc", Number.NaN],
    ["", Number.NaN],
  ])("reads %j as %j", (text, value) => {
    expect(readTypedNumber(text)).toBe(value);
  });
});

describe("boardThicknessText", () => {
  it.each([
    ["b.emn", 1.6, "1.6"],
    ["b.emn", 0, ""],
    [null, 1.6, ""],
  ])("with file %j and thickness %j gives %j", (file, thickness, text) => {
    expect(boardThicknessText(file, thickness)).toBe(text);
  });
});

describe("initialViaThicknessText", () => {
  const none = { userThicknessMm: null, boardThicknessMm: 0, thicknessText: "", boardThicknessText: "" };
  it.each([
    [{ ...none, userThicknessMm: 2, boardThicknessMm: 1.6 }, "2"],
    [{ ...none, boardThicknessMm: 1.6 }, "1.6"],
    [{ ...none, thicknessText: "1.2mm" }, "1.2"],
    [{ ...none, boardThicknessText: "0.8" }, "0.8"],
    [{ ...none, thicknessText: "-1" }, ""],
    [none, ""],
  ])("%j gives %j", (sources, text) => {
    expect(initialViaThicknessText(sources)).toBe(text);
  });
});

describe("initialPadThicknessText", () => {
  it("takes the typed thickness, else the board's", () => {
    expect(initialPadThicknessText({ userThicknessMm: null, boardThicknessMm: 1.6, thicknessText: "1.2", boardThicknessText: "1.6" })).toBe("1.2");
    expect(initialPadThicknessText({ userThicknessMm: null, boardThicknessMm: 1.6, thicknessText: "", boardThicknessText: "1.6" })).toBe("1.6");
  });
});
