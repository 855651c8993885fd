import { describe, expect, it } from "vitest";
import {
  calculateBoardStats,
  parseBoardOutlineSectionDetailed,
  parseDrilledHoleLine,
  parseDrilledHolesSectionDetailed,
  parseEmn,
  parsePlacementLocation,
  parsePlacementSection,
  readEmnHeader,
  readIdfFileType,
  resolveSectionOwner,
  splitEmnSections,
} from "./emn";

const text = (...lines: string[]) => lines.join("\n");
const codes = (issues: readonly { code: string }[] | undefined) => (issues ?? []).map((issue) => issue.code);

describe("splitEmnSections", () => {
  it("puts raw lines into their sections and leaves directive lines out", () => {
    const split = splitEmnSections(
      text(".HEADER", "BOARD_FILE 3.0 x", ".END_HEADER", ".BOARD_OUTLINE MCAD", "  1.6  ", "", "0 0 0", ".END_BOARD_OUTLINE", "stray"),
    );
    expect(split.sections.header).toEqual(["BOARD_FILE 3.0 x"]);
    expect(split.sections.boardOutline).toEqual(["  1.6  ", "", "0 0 0"]);
    expect(split.sectionOwners).toEqual({ header: "UNOWNED", boardOutline: "MCAD" });
    // A line between sections belongs to none: it is said, not dropped without a word.
    expect(split.issues).toEqual([
      { level: "warning", code: "LINES_OUTSIDE_SECTION", message: "A line outside any section (line 9) was not read", lineNumber: 9, line: "stray" },
    ]);
  });

  it("says each run of lines between sections once, blank lines and comments left alone", () => {
    const split = splitEmnSections(text("a", "", "# note", "b", ".HEADER", "x", ".END_HEADER", "", "# end", "c"));
    expect(split.issues.map((issue) => [issue.message, issue.lineNumber, issue.line])).toEqual([
      ["2 lines outside any section (lines 1 to 4) were not read", 1, "a"],
      ["A line outside any section (line 10) was not read", 10, "c"],
    ]);
  });

  it.each([
    [".BOARD_OUTLINE", "boardOutline"],
    [".OTHER_OUTLINE MCAD", "otherOutline"],
    [".ROUTE_OUTLINE ECAD", "routeOutline"],
    [".PLACE_OUTLINE MCAD", "placeOutline"],
    [".ROUTE_KEEPOUT", "routeKeepout"],
    [".PLACE_KEEPOUT", "placeKeepout"],
    [".VIA_KEEPOUT", "viaKeepout"],
    [".PLACE_REGION", "placeRegion"],
    [".DRILLED_HOLES", "drilledHoles"],
    [".NOTES", "notes"],
    [".PLACEMENT", "placementRaw"],
    [".HEADER", "header"],
  ] as const)("opens %s as %s", (directive, key) => {
    const split = splitEmnSections(text(directive, "row", ".END_X"));
    expect(split.sections[key]).toEqual(["row"]);
  });

  it("reports an unknown directive, drops its rows and warns of its end marker", () => {
    const split = splitEmnSections(text(".PANEL_OUTLINE", "0 1 2 0", ".END_PANEL_OUTLINE"));
    expect(codes(split.issues)).toEqual(["DIRECTIVE_UNKNOWN", "LINES_OUTSIDE_SECTION", "END_MARKER_UNEXPECTED"]);
    expect(split.issues[0]).toMatchObject({ level: "warning", message: "Unknown directive: .PANEL_OUTLINE", lineNumber: 1 });
    expect(split.issues[1]).toMatchObject({ lineNumber: 2, line: "0 1 2 0" });
    expect(split.issues[2]).toMatchObject({ message: "Unexpected end marker: .END_PANEL_OUTLINE", lineNumber: 3, line: ".END_PANEL_OUTLINE" });
    expect(split.sections.other).toEqual([".PANEL_OUTLINE"]);
  });

  it("leaves the open section open across an unknown directive", () => {
    const split = splitEmnSections(text(".PLACEMENT", ".BOARD_NOTES", "row", ".END_PLACEMENT"));
    expect(split.sections.placementRaw).toEqual(["row"]);
    expect(codes(split.issues)).toEqual(["DIRECTIVE_UNKNOWN"]);
  });

  it("accepts an end marker that starts with the expected one", () => {
    expect(splitEmnSections(text(".PLACEMENT", "a", ".END_PLACEMENT_X")).issues).toEqual([]);
  });

  it("reports a mismatched end marker and closes the section all the same", () => {
    const split = splitEmnSections(text(".PLACEMENT", "a", ".END_HEADER", "b"));
    expect(split.issues).toEqual([
      {
        level: "error",
        code: "END_MARKER_MISMATCH",
        message: "End marker mismatch: .END_HEADER, expected .END_PLACEMENT",
        lineNumber: 3,
        section: "placementRaw",
        line: ".END_HEADER",
      },
      { level: "warning", code: "LINES_OUTSIDE_SECTION", message: "A line outside any section (line 4) was not read", lineNumber: 4, line: "b" },
    ]);
    expect(split.sections.placementRaw).toEqual(["a"]);
  });

  it("reports a section closed by the next directive", () => {
    const split = splitEmnSections(text(".BOARD_OUTLINE", "1.6", "  .PLACEMENT", "x", ".END_PLACEMENT"));
    expect(split.issues).toEqual([
      {
        level: "warning",
        code: "SECTION_IMPLICIT_CLOSE",
        message: "Section boardOutline implicitly closed by .PLACEMENT",
        lineNumber: 3,
        section: "boardOutline",
        line: "  .PLACEMENT",
      },
    ]);
    expect(split.sections.placementRaw).toEqual(["x"]);
  });

  it("reports a section still open at the end on the line after the last text line", () => {
    const split = splitEmnSections(".PLACEMENT\r\na\r\nb\r\n");
    expect(split.issues).toEqual([
      {
        level: "error",
        code: "SECTION_UNCLOSED_AT_EOF",
        message: "Section placementRaw missing .END_PLACEMENT at EOF",
        lineNumber: 4,
        section: "placementRaw",
      },
    ]);
    expect(split.sections.placementRaw).toEqual(["a", "b", ""]);
  });

  it("joins repeated sections but keeps each occurrence as a block with its owner", () => {
    const split = splitEmnSections(
      text(".PLACE_KEEPOUT MCAD", "TOP 0", ".END_PLACE_KEEPOUT", ".PLACE_KEEPOUT ECAD", "BOTTOM 5", ".END_PLACE_KEEPOUT"),
    );
    expect(split.sections.placeKeepout).toEqual(["TOP 0", "BOTTOM 5"]);
    expect(split.sectionBlocks).toEqual([
      { key: "placeKeepout", owner: "MCAD", lineNumber: 1, lines: ["TOP 0"] },
      { key: "placeKeepout", owner: "ECAD", lineNumber: 4, lines: ["BOTTOM 5"] },
    ]);
  });
});

describe("resolveSectionOwner", () => {
  it.each([
    [".BOARD_OUTLINE MCAD", "MCAD"],
    [".PLACE_KEEPOUT ECAD TOP", "ECAD"],
    [".ROUTE_KEEPOUT", "UNOWNED"],
    [".ROUTE_KEEPOUT ecad", "ECAD"],
    [".BOARD_OUTLINE MCAD ECAD", "ECAD"],
    [".BOARD_OUTLINE OTHER", "UNOWNED"],
    ["MCAD", "UNOWNED"],
  ])("reads %j as %s", (line, owner) => {
    expect(resolveSectionOwner(line)).toBe(owner);
  });
});

describe("readIdfFileType", () => {
  it.each([
    ["a board file", '.HEADER\nBOARD_FILE 3.0 "tool" d 1\n"b" MM\n.END_HEADER', "BOARD_FILE"],
    ["a panel file, blank lines and CRLF around", '\r\n.HEADER\r\n\r\n  panel_file 3.0 "tool" d 1\r\n.END_HEADER', "PANEL_FILE"],
    ["a library file", '.HEADER\nLIBRARY_FILE 3.0 "tool" d 1\n.END_HEADER', "LIBRARY_FILE"],
    ["a header without records", ".HEADER\n.END_HEADER\nPANEL_FILE", undefined],
    ["a text without header", "PANEL_FILE 3.0", undefined],
    ["a header as the last line", "x\n.HEADER", undefined],
    ["a record on the last line, without a line feed", ".HEADER\r\nboard_file", "BOARD_FILE"],
    ["a header directive with words after it", '.HEADER MCAD\nBOARD_FILE 3.0 "tool" d 1', "BOARD_FILE"],
  ])("reads %s", (_name, text, expected) => {
    expect(readIdfFileType(text)).toBe(expected);
  });

  it("finds the header where the sections are read, directives in their letter case as written", () => {
    const text = '.header\nBOARD_FILE 3.0 "tool" d 1\n.end_header';
    // The BOARD_FILE record after an unknown directive stands in no section, and is said so.
    expect(splitEmnSections(text).issues.map((issue) => issue.code)).toEqual(["DIRECTIVE_UNKNOWN", "LINES_OUTSIDE_SECTION", "DIRECTIVE_UNKNOWN"]);
    expect(readIdfFileType(text)).toBeUndefined();
    expect(readIdfFileType(text.toUpperCase())).toBe("BOARD_FILE");
  });
});

describe("readEmnHeader", () => {
  const boardFile = 'BOARD_FILE 3.0 "Sample File Generator" 10/22/96.16:02:44 1';

  it("reads version, creation tool and date of the BOARD_FILE line", () => {
    expect(readEmnHeader([boardFile, "sample_board THOU"]).header).toEqual({
      version: "3.0",
      creationTool: "Sample File Generator",
      date: "10/22/96.16:02:44",
      boardName: "sample_board",
      unit: "THOU",
    });
  });

  it("lets a later BOARD_FILE line replace the earlier values", () => {
    const { header } = readEmnHeader([boardFile, "board_file 2.0", '"b" MM']);
    expect(header).toMatchObject({ version: "2.0", unit: "MM" });
    expect(header.creationTool).toBeUndefined();
  });

  it.each([
    [["sample_board THOU"], "THOU", "sample_board"],
    [['"StickHub.kicad_pcb" MM'], "MM", "StickHub.kicad_pcb"],
    [['"my board" thou'], "THOU", "my board"],
    [["my board mm"], "MM", "my board"],
    [["", "  b   MIL  "], "MIL", "b"],
    [["b \u00b5m"], "\u00b5M", "b"],
  ])("takes the unit as the last word of the record after BOARD_FILE: %j", (record, unit, boardName) => {
    const { header, issues } = readEmnHeader([boardFile, ...record]);
    expect(header.unit).toBe(unit);
    expect(header.boardName).toBe(boardName);
    // A word of the unit table that IDF 3.0 does not name is taken, with a warning.
    expect(issues.map((issue) => issue.code)).toEqual(unit === "MM" || unit === "THOU" ? [] : ["HEADER_UNIT_NOT_IDF"]);
  });

  it.each([
    [[boardFile, '"board"'], "HEADER_UNIT_MISSING", 2],
    [[boardFile], "HEADER_UNIT_MISSING", 1],
    [[], "HEADER_UNIT_MISSING", 1],
    [[boardFile, "board INCHES"], "HEADER_UNIT_NOT_IDF", 2],
    [[boardFile, '"board" 1'], "HEADER_UNIT_UNKNOWN", 2],
  ])("warns of a missing, unknown or other than IDF 3.0 unit: %j", (lines, code, lineNumber) => {
    const { issues } = readEmnHeader(lines);
    expect(issues).toHaveLength(1);
    expect(issues[0]).toMatchObject({ level: "warning", code, lineNumber, section: "header" });
  });

  it("names the unknown or converted unit in its message", () => {
    expect(readEmnHeader([boardFile, "b CM"]).issues[0].message).toBe("Unknown unit in header: CM; lengths read as MM");
    expect(readEmnHeader([boardFile, "b inches"]).issues[0].message).toBe("Unit INCHES in header is no IDF 3.0 unit (MM or THOU); lengths read as INCHES, 25.4 mm each");
  });

  it("reads the first header line as the record when there is no BOARD_FILE line", () => {
    expect(readEmnHeader(['"b" THOU']).header.unit).toBe("THOU");
  });
});

describe("parseBoardOutlineSectionDetailed", () => {
  it("reads rows into loops by loop number, the angle defaulting to 0", () => {
    const { result, issues } = parseBoardOutlineSectionDetailed(["1.6", "0 0 0", "0 10 0", "0 10 5 90", "", "1 2 2 360", "1 3 2"]);
    expect(issues).toEqual([]);
    expect(result.thickness).toBe(1.6);
    expect(result.outlineLoops).toEqual([
      [
        { x: 0, y: 0, id: 0, angle: 0 },
        { x: 10, y: 0, id: 0, angle: 0 },
        { x: 10, y: 5, id: 0, angle: 90 },
      ],
      [
        { x: 2, y: 2, id: 1, angle: 360 },
        { x: 3, y: 2, id: 1, angle: 0 },
      ],
    ]);
  });

  it("returns loops in ascending loop number and skips numbers without rows", () => {
    const { result } = parseBoardOutlineSectionDetailed(["3 1 1", "0 0 0", "3 2 2"]);
    expect(result.outlineLoops.map((loop) => loop.map((point) => point.id))).toEqual([[0], [3, 3]]);
  });

  it("lets a later thickness line win", () => {
    expect(parseBoardOutlineSectionDetailed(["1.6", "62"]).result.thickness).toBe(62);
  });

  it.each([
    // unit, its length in mm, thickness line, thickness read
    ["MM", 1, "100", 100],
    ["MM", 1, "150", 0],
    ["THOU", 0.0254, "150", 150],
    ["THOU", 0.0254, "4000", 0],
    ["MM", 1, "0", 0],
  ])("holds a thickness to a board's range in millimetres (%s, %s mm each): %s reads as %s", (_unit, unitMm, line, thickness) => {
    const { result, issues } = parseBoardOutlineSectionDetailed([line], unitMm);
    expect(result.thickness).toBe(thickness);
    expect(issues.map((issue) => issue.code)).toEqual(thickness === 0 && line !== "0" ? ["BOARD_THICKNESS_INVALID"] : []);
  });

  it.each([
    ["abc", "BOARD_THICKNESS_INVALID", "warning", "Invalid board thickness: abc is not a number; read as 1.6", 0],
    // A value replaced because it is too large or not finite is named with its reason.
    ["1e308", "BOARD_THICKNESS_INVALID", "warning", "Invalid board thickness: 1e308 is larger than 1e15 in magnitude; read as 1.6", 0],
    // A number no board is thick keeps the thickness read before it (none: the default holds).
    ["-1.6", "BOARD_THICKNESS_INVALID", "warning", "Invalid board thickness: -1.6; Board thickness must be a number from 0 to 100 mm; read as 1.6", 0],
    ["100.5", "BOARD_THICKNESS_INVALID", "warning", "Invalid board thickness: 100.5; Board thickness must be a number from 0 to 100 mm; read as 1.6", 0],
    ["0 1e308 2", "BOARD_COORDINATE_INVALID", "error", "Invalid board outline coordinates: x 1e308 is larger than 1e15 in magnitude; point dropped", 0],
    ["0 1e999 -1e999", "BOARD_COORDINATE_INVALID", "error", "Invalid board outline coordinates: x 1e999 is not a finite number; y -1e999 is not a finite number; point dropped", 0],
    ["0 1", "BOARD_OUTLINE_FIELDS_SHORT", "warning", "Board outline has fewer than 3 fields", 0],
    ["-1 0 0", "BOARD_LOOP_ID_INVALID", "warning", "Invalid loop id: -1", 0],
    ["x 0 0", "BOARD_LOOP_ID_INVALID", "warning", "Invalid loop id: x", 0],
    ["1 a 2", "BOARD_COORDINATE_INVALID", "error", "Invalid board outline coordinates: x a is not a number; point dropped", 0],
    ["0 1 2 zz", "BOARD_ANGLE_INVALID", "warning", "Invalid board angle: zz is not a number; defaulted to 0", 1],
    // Every field is read whole, as a decimal number: never by its leading digits or in another base.
    ["0x3E", "BOARD_THICKNESS_INVALID", "warning", "Invalid board thickness: 0x3E is not a number; read as 1.6", 0],
    ["1.6mm", "BOARD_THICKNESS_INVALID", "warning", "Invalid board thickness: 1.6mm is not a number; read as 1.6", 0],
    ["2.7 1 2", "BOARD_LOOP_ID_INVALID", "warning", "Invalid loop id: 2.7", 0],
    ["0 10mm 2", "BOARD_COORDINATE_INVALID", "error", "Invalid board outline coordinates: x 10mm is not a number; point dropped", 0],
    ["0 1 12,5", "BOARD_COORDINATE_INVALID", "error", "Invalid board outline coordinates: y 12,5 is not a number; point dropped", 0],
    ["0 1 2 0x10", "BOARD_ANGLE_INVALID", "warning", "Invalid board angle: 0x10 is not a number; defaulted to 0", 1],
    ["0 1 2 1e300", "BOARD_ANGLE_INVALID", "warning", "Invalid board angle: 1e300 is larger than 1e15 in magnitude; defaulted to 0", 1],
    ["0 1 2 450", "BOARD_ANGLE_INVALID", "warning", "Invalid board angle: 450; Arc angle must be a number from -360 to 360 degrees; defaulted to 0", 1],
  ])("reports %j as %s", (row, code, level, message, keptPoints) => {
    const { result, issues } = parseBoardOutlineSectionDetailed(["1.6", row]);
    expect(issues).toEqual([{ level, code, message, lineNumber: 2, section: "boardOutline", line: row }]);
    expect(result.outlineLoops.flat()).toHaveLength(keptPoints);
  });

  it("ignores fields past the fourth and keeps a full circle", () => {
    const { result, issues } = parseBoardOutlineSectionDetailed(["2 1 2 45 extra", "2 1 5 -360"]);
    expect(result.outlineLoops).toEqual([
      [
        { x: 1, y: 2, id: 2, angle: 45 },
        { x: 1, y: 5, id: 2, angle: -360 },
      ],
    ]);
    expect(issues).toEqual([]);
  });
});

describe("parseDrilledHoleLine", () => {
  it.each([
    ["3.2 5 5", { dia: 3.2, x: 5, y: 5, plating: "NPTH", assoc: "BOARD", type: "MTG", owner: "UNOWNED" }],
    ["1 2 3 PTH", { plating: "PTH", assoc: "BOARD", type: "MTG", owner: "UNOWNED" }],
    ["1 2 3 pth", { plating: "PTH", assoc: "BOARD", type: "MTG" }],
    ["1 2 3 U5", { plating: "NPTH", assoc: "U5", type: "PIN" }],
    ["1 2 3 U5 VIA", { plating: "NPTH", assoc: "U5", type: "VIA" }],
    ["1 2 3 NPTH U5", { plating: "NPTH", assoc: "U5", type: "PIN" }],
    ["1 2 3 PTH board TOOL", { plating: "PTH", assoc: "board", type: "TOOL", owner: "UNOWNED" }],
    ["1 2 3 XYZ U1 PIN ECAD", { plating: "NPTH", assoc: "U1", type: "PIN", owner: "ECAD" }],
    ['47.2 4350.0 -3105.0 PTH "C1" PIN ECAD', { dia: 47.2, x: 4350, y: -3105, plating: "PTH", assoc: "C1", type: "PIN", owner: "ECAD" }],
    ['1 2 3 PTH "" PIN', { assoc: "BOARD", type: "PIN" }],
    ['1 2 3 PTH "J 1" PIN MCAD extra', { assoc: "J 1", owner: "MCAD" }],
  ])("reads %j", (line, expected) => {
    expect(parseDrilledHoleLine(line)).toMatchObject(expected);
  });

  it.each(["", "   ", "1 2", "a 2 3", "1 2 y PTH"])("gives null for %j", (line) => {
    expect(parseDrilledHoleLine(line)).toBeNull();
  });
});

describe("parseDrilledHolesSectionDetailed", () => {
  it("reads holes as records and reports unreadable lines by section line", () => {
    const { holes, issues } = parseDrilledHolesSectionDetailed(["3.2 5 5 PTH U1 PIN ECAD", "", "1 2", "x 1 2", "1 1e308 2"]);
    expect(holes).toEqual([{ dia: 3.2, x: 5, y: 5, plating: "PTH", assoc: "U1", type: "PIN", owner: "ECAD" }]);
    expect(issues).toEqual([
      { level: "warning", code: "HOLE_FIELDS_SHORT", message: "Drilled hole has fewer than 3 fields", lineNumber: 3, section: "drilledHoles", line: "1 2" },
      { level: "error", code: "HOLE_VALUE_INVALID", message: "Invalid drilled hole values (dia/x/y): dia x is not a number; hole dropped", lineNumber: 4, section: "drilledHoles", line: "x 1 2" },
      {
        level: "error",
        code: "HOLE_VALUE_INVALID",
        message: "Invalid drilled hole values (dia/x/y): x 1e308 is larger than 1e15 in magnitude; hole dropped",
        lineNumber: 5,
        section: "drilledHoles",
        line: "1 1e308 2",
      },
    ]);
  });
});

describe("parsePlacementLocation", () => {
  it.each([
    ["10 20 0.5 90 BOTTOM MCAD", { x: 10, y: 20, z: 0.5, rotation: 90, side: "BOTTOM", placementStatus: "MCAD", valid: true, sideFound: true }],
    ["10 20 90 TOP", { z: 0, rotation: 90, side: "TOP", placementStatus: "PLACED", sideFound: true }],
    ["10 20 45", { rotation: 45, side: "TOP", placementStatus: "PLACED", valid: true, sideFound: false }],
    ["10 20 TOP", { rotation: 0, z: 0, side: "TOP", sideFound: true }],
    ["1 2 0 0 top unplaced", { side: "TOP", placementStatus: "UNPLACED" }],
    ["1 2 0 0 BOTTOM PLACED ECAD", { placementStatus: "ECAD" }],
    // The model's side words: BOT is bottom, as in every other reader.
    ["10 20 0 270 BOT PLACED", { rotation: 270, side: "BOTTOM", placementStatus: "PLACED", sideFound: true }],
    ["10 20 0 270 bot", { side: "BOTTOM", sideFound: true }],
    // A 1 or a 0 is a number here (a mounting offset, a rotation), not the side column of ODB++.
    ["10 20 1 0", { z: 0, rotation: 1, side: "TOP", sideFound: false }],
    ["1 2 x y TOP", { z: 0, rotation: 0, unread: ["mounting offset x is not a number", "rotation y is not a number"] }],
    ["1 2 0 1e308 TOP", { rotation: 0, unread: ["rotation 1e308 is larger than 1e15 in magnitude"] }],
    ["1 2 1e999 TOP", { rotation: 0, unread: ["rotation 1e999 is not a finite number"] }],
    // A field is read whole as a decimal number: 0x10 is no 16, 10mm no 10, 12,5 no 12.
    ["1 2 0x10 0 TOP", { z: 0, unread: ["mounting offset 0x10 is not a number"] }],
    ["1 2 0 90deg TOP", { rotation: 0, unread: ["rotation 90deg is not a number"] }],
    ["10mm 20 0 0 TOP", { x: 0, y: 0, valid: false, unread: ["x 10mm is not a number"] }],
    ["12,5 20 TOP", { x: 0, y: 0, valid: false, unread: ["x 12,5 is not a number"] }],
    ["1 2 0 450 TOP", { rotation: 450 }],
    ["1 2 0 1e6 TOP", { rotation: 0, unread: ["rotation 1e6; Rotation must be a number from -36000 to 36000 degrees"] }],
    ["abc 20 TOP", { x: 0, y: 0, z: 0, rotation: 0, side: "TOP", placementStatus: "PLACED", valid: false, sideFound: false }],
    ["10", { x: 0, y: 0, valid: false, unread: ["y the field is missing"] }],
    ["1e308 5 0 0 TOP", { x: 0, y: 0, valid: false, unread: ["x 1e308 is larger than 1e15 in magnitude"] }],
  ])("reads %j", (line, expected) => {
    expect(parsePlacementLocation(line)).toMatchObject(expected);
  });
});

describe("parsePlacementSection", () => {
  it("reads quoted and unquoted definition lines with their location lines", () => {
    const { components, issues } = parsePlacementSection([
      '"SOIC8" "PN1" U1',
      "10 20 0.5 90 BOTTOM MCAD",
      "",
      "cs13_a pn-cap C1",
      "",
      "4000.0 1000.0 100.0 0.0 TOP PLACED",
      '"RECT MM" " \'PN 2\'" "R 1"',
      "1 2 0 0 TOP ECAD",
    ]);
    expect(issues).toEqual([]);
    expect(components).toEqual([
      { packageType: "SOIC8", partNumber: "PN1", refDes: "U1", instanceKey: "U1", x: 10, y: 20, z: 0.5, rotation: 90, side: "BOTTOM", placementStatus: "MCAD" },
      { packageType: "cs13_a", partNumber: "pn-cap", refDes: "C1", instanceKey: "C1", x: 4000, y: 1000, z: 100, rotation: 0, side: "TOP", placementStatus: "PLACED" },
      { packageType: "RECT MM", partNumber: " 'PN 2", refDes: "R 1", instanceKey: "R 1", x: 1, y: 2, z: 0, rotation: 0, side: "TOP", placementStatus: "ECAD" },
    ]);
  });

  it.each([
    ["two placeholders", ["NOREFDES", "NOREFDES"], ["NOREFDES", "NOREFDES_2"]],
    ["three of one designator", ["R1", "R1", "R1"], ["R1", "R1_2", "R1_3"]],
    ["a free key that a later record already uses", ["R1", "R1", "R1_2"], ["R1", "R1_3", "R1_2"]],
    ["free keys taken between the repeats", ["R1", "R1", "R1", "R1_3", "R1"], ["R1", "R1_2", "R1_4", "R1_3", "R1_5"]],
  ])("keeps every record of a repeated designator under a key of its own: %s", (_name, designators, keys) => {
    const lines = designators.flatMap((refDes, index) => [`"P" "N" "${refDes}"`, `${index} 0 0 0 TOP PLACED`]);
    const { components, issues } = parsePlacementSection(lines);
    expect(components.map((component) => component.instanceKey)).toEqual(keys);
    expect(components.map((component) => component.refDes)).toEqual(designators);
    const renamed = components.filter((component) => component.instanceKey !== component.refDes);
    expect(issues).toEqual(
      renamed.map((component) => {
        const lineNumber = components.indexOf(component) * 2 + 1;
        return {
          level: "warning",
          code: "PLACEMENT_REFDES_DUPLICATE",
          message: `Reference designator ${component.refDes} used again; placed as ${component.instanceKey}`,
          lineNumber,
          section: "placementRaw",
          line: lines[lineNumber - 1],
        };
      }),
    );
  });

  it("skips a column heading and comment lines", () => {
    const { components, issues } = parsePlacementSection(['"Package" "Part No" "RefDes"', "# comment", '"P" "N" R1', "# between", "1 2 0 0 TOP PLACED"]);
    expect(issues).toEqual([]);
    expect(components.map((component) => [component.refDes, component.x])).toEqual([["R1", 1]]);
  });

  it("reports a location line that does not read, and a missing side, and still keeps the record", () => {
    const { components, issues } = parsePlacementSection(['"P" "N" R1', "abc 20 TOP"]);
    expect(issues).toEqual([
      {
        level: "error",
        code: "PLACEMENT_COORDINATE_INVALID",
        message: "Invalid placement coordinates for R1: x abc is not a number; placed at 0, 0",
        lineNumber: 2,
        section: "placementRaw",
        line: "abc 20 TOP",
      },
      { level: "warning", code: "PLACEMENT_SIDE_INVALID", message: "Invalid placement side for R1; defaulted to TOP", lineNumber: 2, section: "placementRaw", line: "abc 20 TOP" },
    ]);
    expect(components).toHaveLength(1);
    expect(components[0]).toMatchObject({ x: 0, y: 0, side: "TOP" });
  });

  it("names a placement, offset or rotation replaced because it is too large or not finite", () => {
    const { components, issues } = parsePlacementSection(['"P" "N" R1', "1e308 5 0 0 TOP PLACED", '"P" "N" R2', "5 5 1e999 1e308 TOP PLACED"]);
    expect(components.map((component) => [component.x, component.y, component.z, component.rotation])).toEqual([
      [0, 0, 0, 0],
      [5, 5, 0, 0],
    ]);
    expect(issues.map((issue) => [issue.level, issue.code, issue.message, issue.lineNumber])).toEqual([
      ["error", "PLACEMENT_COORDINATE_INVALID", "Invalid placement coordinates for R1: x 1e308 is larger than 1e15 in magnitude; placed at 0, 0", 2],
      ["warning", "PLACEMENT_SIDE_INVALID", "Invalid placement side for R1; defaulted to TOP", 2],
      [
        "warning",
        "PLACEMENT_VALUE_INVALID",
        "Invalid placement values for R2: mounting offset 1e999 is not a finite number; rotation 1e308 is larger than 1e15 in magnitude; read as 0",
        4,
      ],
    ]);
  });

  it("says a record without a reference designator and places nothing for it", () => {
    const lines = ['"P" "N" R1', "1 2 0 0 TOP PLACED", '"SOIC8" "PN1" ""', "x 2 0 0 TOP PLACED", '"P" "N" R2', "3 4 0 0 TOP PLACED"];
    const { components, issues } = parsePlacementSection(lines);
    expect(components.map((component) => component.refDes)).toEqual(["R1", "R2"]);
    expect(issues).toEqual([
      {
        level: "error",
        code: "PLACEMENT_REFDES_EMPTY",
        message: "Placement of part PN1 (package SOIC8) has no reference designator; not placed",
        lineNumber: 3,
        section: "placementRaw",
        line: '"SOIC8" "PN1" ""',
      },
    ]);
  });

  it("reads a definition line followed by another one as its location line", () => {
    const { components, issues } = parsePlacementSection(['"P" "N" R1', '"P" "N" R2', "1 2 0 0 TOP PLACED"]);
    expect(components.map((component) => component.refDes)).toEqual(["R1"]);
    expect(codes(issues)).toEqual(["PLACEMENT_COORDINATE_INVALID", "PLACEMENT_SIDE_INVALID", "PLACEMENT_DEFINITION_INVALID"]);
  });

  it("reports a definition without location line and stops reading", () => {
    const { components, issues } = parsePlacementSection(['"P" "N" R1', "1 2 0 0 TOP PLACED", '"P" "N" R2', "  "]);
    expect(components).toHaveLength(1);
    expect(issues).toEqual([
      { level: "error", code: "PLACEMENT_LOCATION_MISSING", message: "Missing location line for R2", lineNumber: 3, section: "placementRaw", line: '"P" "N" R2' },
    ]);
  });

  it.each([['"P" "N"'], ['"P" "N" R1 extra'], ["only"]])("reports the unreadable definition line %j and reads on", (line) => {
    const { components, issues } = parsePlacementSection([line, '"P" "N" R2', "1 2 0 0 TOP PLACED"]);
    expect(issues).toEqual([
      {
        level: "error",
        code: "PLACEMENT_DEFINITION_INVALID",
        message: "Invalid placement definition line; expected package, part number and reference designator",
        lineNumber: 1,
        section: "placementRaw",
        line,
      },
    ]);
    expect(components.map((component) => component.refDes)).toEqual(["R2"]);
  });
});

describe("calculateBoardStats", () => {
  it("measures the extent of every loop and passes the thickness through", () => {
    const loops = [
      [
        { x: -5, y: 2 },
        { x: 10, y: 7 },
      ],
      [{ x: 3, y: -1 }],
    ];
    expect(calculateBoardStats(loops, 1.6)).toEqual({ width: 15, height: 8, thickness: 1.6 });
  });

  it.each([[[]], [[[]]]])("is 0 x 0 without points: %j", (loops) => {
    expect(calculateBoardStats(loops, 0)).toEqual({ width: 0, height: 0, thickness: 0 });
  });
});

describe("parseEmn", () => {
  it("reads an empty text as an empty board without diagnostics", () => {
    const result = parseEmn("");
    expect(Object.values(result.sections).every((lines) => lines.length === 0)).toBe(true);
    expect(result).toMatchObject({ components: [], outlineLoops: [], holes: [], stats: { width: 0, height: 0, thickness: 0 } });
    expect(result.diagnostics).toBeUndefined();
    expect(result.diagnosticsReport).toBeUndefined();
  });

  it("reads a clean board without diagnostics", () => {
    const result = parseEmn(
      text(
        ".HEADER",
        'BOARD_FILE 3.0 "tool" 2024/01/01.00:00:00 1',
        '"b" MM',
        ".END_HEADER",
        ".BOARD_OUTLINE ECAD",
        "1.6",
        "0 0 0 0",
        "0 30 0 0",
        "0 30 20 0",
        ".END_BOARD_OUTLINE",
        ".DRILLED_HOLES",
        "3.2 5 5 NPTH BOARD MTG UNOWNED",
        ".END_DRILLED_HOLES",
        ".PLACEMENT",
        '"SOT23" "BC847" Q1',
        "10 10 0 90 TOP PLACED",
        ".END_PLACEMENT",
      ),
    );
    expect(result.diagnostics).toBeUndefined();
    expect(result.header.unit).toBe("MM");
    expect(result.stats).toEqual({ width: 30, height: 20, thickness: 1.6 });
    expect(result.holes).toHaveLength(1);
    expect(result.components[0]).toMatchObject({ refDes: "Q1", rotation: 90 });
    expect(result.sectionOwners.boardOutline).toBe("ECAD");
  });

  it("lists section, header, outline, hole and placement issues in that order, with their report", () => {
    const result = parseEmn(
      text(
        ".PLACEMENT",
        '"P" "N" R1',
        "x 1 TOP",
        ".END_PLACEMENT",
        ".DRILLED_HOLES",
        "1 2",
        ".END_DRILLED_HOLES",
        ".BOARD_OUTLINE",
        "abc",
        ".END_BOARD_OUTLINE",
        ".END_X",
      ),
    );
    expect(codes(result.diagnostics)).toEqual([
      "END_MARKER_UNEXPECTED",
      "HEADER_UNIT_MISSING",
      "BOARD_THICKNESS_INVALID",
      "HOLE_FIELDS_SHORT",
      "PLACEMENT_COORDINATE_INVALID",
      "PLACEMENT_SIDE_INVALID",
    ]);
    expect(result.diagnosticsReport).toMatchObject({ total: 6, warningCount: 5, errorCount: 1 });
    expect(result.diagnosticsReport?.groups[0]).toMatchObject({ level: "error", section: "placementRaw" });
  });

  it("never throws on arbitrary input", () => {
    for (const input of ["\u0000\n.\n.END_\n\"", ".PLACEMENT\n\"\"\"\"\"\"", ".BOARD_OUTLINE\n0 1e400 1e400 1e400", undefined as unknown as string]) {
      expect(() => parseEmn(input)).not.toThrow();
    }
  });
});
