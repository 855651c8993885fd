import { describe, expect, it } from "vitest";
import { createEmptyProject, type ProjectPayload } from "../../lib/model/types";
import { boardThicknessText, defaultMaterialName, initialThicknessText, padThicknessNote, readDialogThickness } from "./thermalDialogRules";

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

function projectOf(thicknessMm: number, totalThickness?: number): ProjectPayload {
  const project = createEmptyProject();
  project.board.thicknessMm = thicknessMm;
  if (totalThickness !== undefined) project.board.stackup = { source: "matrix", totalThickness, layers: [], warnings: [] };
  return project;
}

describe("readDialogThickness", () => {
  const asks = "Please provide a positive PCB thickness in mm.";
  it.each([
    ["1.6", { value: 1.6 }],
    [" 2", { value: 2 }],
    ["0x10", { value: 16 }],
    ["1,6", { problem: `"1,6" is not a number: write decimals with a point (1.6). ${asks}` }],
    ["1.6abc", { problem: `"1.6abc" is not a number. ${asks}` }],
    ["0", { problem: asks }],
    ["", { problem: asks }],
  ])("reads %j as %j", (text, read) => {
    expect(readDialogThickness(text, asks)).toEqual(read);
  });
});

describe("initialThicknessText and boardThicknessText", () => {
  it.each([
    ["the user's thickness first", projectOf(1.6), 2, "2"],
    ["the board's", projectOf(1.6), null, "1.6"],
    ["the stackup's total, rounded for showing", projectOf(0, 2.2859999999999996), null, "2.286"],
    ["the default for a board that names none", projectOf(0, 0), null, "1.6"],
    ["the default without a project", null, null, "1.6"],
  ])("%s", (_name, project, user, text) => {
    expect(initialThicknessText(project, user)).toBe(text);
    expect(boardThicknessText("b.emn", project, user)).toBe(text);
    expect(boardThicknessText(null, project, user)).toBe("");
  });

  it("says in the pad dialog's note when the thickness is the default", () => {
    expect(padThicknessNote(projectOf(0), null, "1.6")).toBe("Default from imported PCB: 1.6 mm (default, the board gives none)");
    expect(padThicknessNote(projectOf(1.2), null, "1.2")).toBe("Default from imported PCB: 1.2 mm");
    expect(padThicknessNote(projectOf(1.2), null, "")).toBe("Required for Top or Top + Bottom export");
  });
});
