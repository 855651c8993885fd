import { describe, expect, it } from "vitest";
import { extractThicknessFromEntries, thicknessOfText } from "./thickness";
import { entriesOf } from "./testEntries";
import { productUnits } from "./product";

describe("thicknessOfText", () => {
  it.each([
    ["UNITS=INCH\n.board_thickness = 0.062", 1.5748],
    ["UNITS=MM\nBOARD_THICKNESS = 1600 UM", 1.6],
    ["UNITS=MM\nBOARD_THICKNESS = 150", undefined],
    ["UNITS=MM\nTHICKNESS = 1.2\nPCB_THICKNESS = 1.6", 1.6],
    ["UNITS=MM\nTHICKNESS = 1.2\nTHICKNESS = 1.4", 1.2],
    ["UNITS=MM\nPCB THICKNESS: 62 mil", 1.5748],
    ["UNITS=MM\nBOARD_THICKNESS = 0.063 in", 1.6002],
    ["UNITS=MM\nBOARD_THICKNESS = -1\nTHICKNESS=0", undefined],
    ["UNITS=MM\nboard_thicknessx = 1", undefined],
    [".board_thickness = 0.062", 1.5748],
  ])("reads %j", (text, mm) => {
    const value = thicknessOfText(text, productUnits("INCH"));
    if (mm === undefined) expect(value).toBeUndefined();
    else expect(value).toBeCloseTo(mm, 9);
  });
});

describe("extractThicknessFromEntries", () => {
  it("takes the first candidate file that yields one, in archive order", () => {
    const entries = entriesOf({
      "job/steps/pcb/layers/top/attrlist": "UNITS=MM\n.board_thickness = 9",
      "job/misc/attrlist": "UNITS=MM\n.board_thickness = 1.586",
      "job/steps/pcb/profile": "UNITS=MM\nBOARD_THICKNESS=2",
    });
    expect(extractThicknessFromEntries(entries)).toBe(1.586);
    expect(extractThicknessFromEntries(entriesOf({ "job/matrix/matrix": "BOARD_THICKNESS=2" }))).toBeUndefined();
  });
});
