import { describe, expect, it } from "vitest";
import { extractThicknessFromEntries, thicknessOfText } from "./thickness";
import { entriesOf } from "../../testSupport/odb/testEntries";
import { productUnits } from "./product";
import type { ImportIssue } from "../import/issues";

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
    ["UNITS=MM\nBOARD_THICKNESS = 1.6e0", 1.6],
    ["UNITS=MM\nBOARD_THICKNESS = 16E-1 MM", 1.6],
    ["UNITS=MM\nPCB_THICKNESS = 62 THOU", 1.5748],
    ["UNITS=MM\nPCB_THICKNESS = 62 mils", 1.5748],
    ["UNITS=MM\nBOARD_THICKNESS = 1600 \u00b5m", 1.6],
    ["UNITS=MM\nBOARD_THICKNESS = 1600 microns", 1.6],
    ["UNITS=MM\nBOARD_THICKNESS = 0.063 inches", 1.6002],
  ])("reads %j", (text, mm) => {
    const value = thicknessOfText(text, productUnits("INCH"));
    if (mm === undefined) expect(value).toBeUndefined();
    else expect(value).toBeCloseTo(mm, 9);
  });
});

describe("thicknessOfText: values the field rule refuses", () => {
  it.each([
    ["a board form", "UNITS=MM\nBOARD_THICKNESS = 1e308\nTHICKNESS = 1.2", 1.2, "1e308 is larger than 1e15 in magnitude"],
    ["a plain form", "UNITS=MM\nTHICKNESS = 1e999", undefined, "1e999 is not a finite number"],
    ["a board form with a unit", "UNITS=MM\nPCB_THICKNESS: 2e20 mil\nPCB_THICKNESS = 1.6", 1.6, "2e20 is larger than 1e15 in magnitude"],
  ])("ignores %s and names it", (_name, text, mm, reason) => {
    const issues: ImportIssue[] = [];
    const value = thicknessOfText(text, productUnits("MM"), { path: "job/misc/attrlist", issues });
    if (mm === undefined) expect(value).toBeUndefined();
    else expect(value).toBeCloseTo(mm, 9);
    expect(issues).toMatchObject([
      { level: "warning", code: "BOARD_THICKNESS_INVALID", lineNumber: 2, message: `job/misc/attrlist line 2: Invalid board thickness: ${reason}; ignored` },
    ]);
  });

  // Said as the board file's reader says a thickness no board has; the thickness read before it (none here) stays.
  it.each([
    ["negative", "BOARD_THICKNESS = -1.6", "-1.6; Board thickness must be a number from 0 to 100 mm"],
    ["0", ".board_thickness = 0", "0 gives the board no thickness"],
    ["NaN", ".board_thickness = NaN", "NaN is not a number"],
    ["inf", "PCB_THICKNESS = inf mm", "inf is not a finite number"],
    ["over the board's range", "BOARD_THICKNESS = 150", "150; Board thickness must be a number from 0 to 100 mm"],
    ["over the range in its own unit", "BOARD_THICKNESS = 5 in", "5; Board thickness must be a number from 0 to 100 mm"],
    ["0 in the plain form", "THICKNESS = 0", "0 gives the board no thickness"],
  ])("ignores a thickness that is %s and names it", (_name, line, reason) => {
    const issues: ImportIssue[] = [];
    expect(thicknessOfText(`UNITS=MM\n${line}`, productUnits("MM"), { path: "p", issues })).toBeUndefined();
    expect(issues).toEqual([{ level: "warning", code: "BOARD_THICKNESS_INVALID", lineNumber: 2, line, message: `p line 2: Invalid board thickness: ${reason}; ignored` }]);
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
