import { describe, expect, it } from "vitest";
import { partNumberScore, readCmpRecordNames, readComponentFile, sideHintOfPath } from "./components";
import { openOdbProduct, productUnits } from "./product";
import { entriesOf } from "../../testSupport/odb/testEntries";
import type { ImportIssue } from "../import/issues";

const file = (...rows: string[]) => rows.join("\n");
const read = (text: string, hint?: "TOP" | "BOTTOM", mode: "raw" | "cw" = "raw") => readComponentFile(text, hint, mode, productUnits("MM"));

describe("readComponentFile", () => {
  const odbRecord = file("@0 .comp_height", "CMP 0 10.0 5.0 90 N R1 RES_0603 ;0=1.2");

  it.each([
    ["MM", "UNITS=MM", 1],
    ["INCH", "UNITS=INCH", 25.4],
  ])("reads the ODB++ positional form under %s", (_unit, header, factor) => {
    const [record] = read(file(header, odbRecord), "TOP");
    expect(record).toMatchObject({ refDes: "R1", pkg: "RES_0603", partNumberHint: "RES_0603", cmpPkgIndex: "0", rotation: 90, side: "TOP" });
    expect([record.x, record.y]).toEqual([10 * factor, 5 * factor]);
    expect(record.height).toBeCloseTo(1.2 * factor, 9);
  });

  it("reads a file without UNITS line in the product's unit", () => {
    const [record] = readComponentFile(odbRecord, "TOP", "raw", productUnits("INCH"));
    expect([record.x, record.y]).toEqual([254, 127]);
  });

  it.each([
    ["the path's hint", "BOTTOM", "CMP 0 10 5 90 N R1 RES", "BOTTOM"],
    ["a side token before the package", undefined, "CMP 3 1 2 0 N B PKG REF", "BOTTOM"],
    ["the named form", undefined, "CMP REFDES=U7 PKG=SOIC8 x=1.5 y=2.5 rot=180 side=bot", "BOTTOM"],
    ["a named side that is no side word", "BOTTOM", "CMP REFDES=U7 PKG=SOIC8 x=1.5 y=2.5 side=Bottomless", "TOP"],
    ["a C record's side word BOT", undefined, "C 1 2 0 BOT R1 CAP", "BOTTOM"],
    ["a location line led by BOT", undefined, "CMP REFDES=U9 PKG=QFN32\nBOT 12.0 8.0 90", "BOTTOM"],
    ["the default", undefined, "CMP 0 10 5 90 N R1 RES", "TOP"],
  ])("takes the side from %s", (_name, hint, line, side) => {
    expect(read(line, hint as "TOP" | "BOTTOM" | undefined)[0].side).toBe(side);
  });

  it.each([
    ["a named CMP", "CMP REFDES=U7 PKG=SOIC8 x=1.5 y=2.5 rot=180 side=bot", { refDes: "U7", pkg: "SOIC8", x: 1.5, y: 2.5, rotation: 180 }],
    ["a positional CMP with side word and reference", "CMP 3 1 2 45 N T PKG REF", { refDes: "REF", pkg: "PKG", cmpPkgIndex: "3", rotation: 45 }],
    ["a CMP led by its reference", "CMP U4 1 2 30 N TOP QFN", { refDes: "U4", pkg: "QFN", x: 1, y: 2, rotation: 30 }],
    ["a C record", "C 3.5 4.5 90 R5 CAP_0402", { refDes: "R5", pkg: "CAP_0402", x: 3.5, y: 4.5, rotation: 90 }],
    ["a C record whose size code reads as a number", "C R5 0402 3.5 4.5", { refDes: "R5", pkg: "R5", x: 402, y: 3.5, rotation: 4.5 }],
    ["a C record without names", "C 1.2345 -2 0", { refDes: "C_1235_2000", pkg: "C_1235_2000" }],
  ])("reads %s", (_name, line, expected) => {
    expect(read(line)[0]).toMatchObject(expected);
  });

  it("completes a CMP header with the location line that follows within four lines", () => {
    const [record] = read(file("UNITS=INCH", "CMP REFDES=U9 PKG=QFN32", "PRP DESCRIPTION 'quad'", "TOP 12.0 8.0 90"));
    expect(record).toMatchObject({ refDes: "U9", pkg: "QFN32", rotation: 90, side: "TOP", description: "quad" });
    expect([record.x, record.y]).toEqual([12 * 25.4, 8 * 25.4]);
    expect(record.topPins).toBeUndefined();
  });

  it("applies the rotation mode", () => {
    expect(["90", "0", "-90"].map((angle) => read(`CMP 0 1 1 ${angle} N R1 P`, undefined, "cw")[0].rotation)).toEqual([270, 0, 90]);
    expect(["-90", "450"].map((angle) => read(`CMP 0 1 1 ${angle} N R1 P`)[0].rotation)).toEqual([-90, 450]);
  });

  it("reads property and pin lines into the current record", () => {
    const [record] = read(
      file(
        odbRecord,
        "PRP PART_NO 'ABC-123'",
        "PRP PACKAGE_NAME \"SOT-23\"",
        "PRP CELL_NAME cell",
        "PRP MANUFACTURERPN ''",
        "PRP COMP_HEIGHT 2.5",
        "PRP COMP_DEVICE_TYPE resistor",
        "TOP 0 9.5 5 0 N 1 2 3",
        "TOP 1 10.5 5 0 N 1 2 3",
      ),
    );
    expect(record).toMatchObject({ partNo: "ABC-123", partNumberHint: "RES_0603", packageNameHint: "SOT-23", footprintHint: "SOT-23", cellNameHint: "cell", height: 2.5, componentDeviceType: "resistor" });
    expect(record.manufacturerPartNumber).toBeUndefined();
    expect(record.topPins).toEqual([{ pin: 0, x: 9.5, y: 5 }, { pin: 1, x: 10.5, y: 5 }]);
  });

  it.each([
    ["a placeholder", "CMP 0 1 1 0 N P9 ???", "HDR_46_F_2_0.1_0.1"],
    ["a part name that scores higher", "CMP 0 1 1 0 N P9 HDR", "HDR_46_F_2_0.1_0.1"],
    ["a part name that scores higher than the property", "CMP 0 1 1 0 N P9 HDR_46_F_2_0.1_0.1_LONG", "HDR_46_F_2_0.1_0.1_LONG"],
  ])("takes PRP PART_NAME as a part-number candidate after %s", (_name, line, hint) => {
    expect(read(file(line, "PRP PART_NAME 'HDR_46_F_2_0.1_0.1'"))[0].partNumberHint).toBe(hint);
  });

  it("prefers .comp_height to the other height attributes", () => {
    const [record] = read(file("@0 .comp_height_max", "@1 .comp_height", "CMP 0 1 1 0 N R1 P ;0=3,1=2"));
    expect(record.height).toBe(2);
  });

  it.each([
    ["blanks around its value", ";0=  2.5   ", 2.5],
    ["a value of two words", ";0=a      b", undefined],
    ["no value", ";0=", undefined],
  ])("reads a height attribute with %s", (_name, attributes, height) => {
    const [record] = read(file("@0 .comp_height", `CMP 0 1 1 0 N R1 P ${attributes}`));
    expect(record.height).toBe(height);
  });

  it("drops repeated records", () => {
    expect(read(file("CMP 0 1 1 0 N R1 P", "CMP 0 1 1 0 N R1 P", "CMP 0 1 2 0 N R1 P"))).toHaveLength(2);
  });
});

describe("readComponentFile: values the field rule refuses", () => {
  const PATH = "steps/pcb/layers/comp_+_top/components";
  const readNamed = (text: string) => {
    const issues: ImportIssue[] = [];
    const records = readComponentFile(text, "TOP", "raw", productUnits("MM"), { path: PATH, issues });
    return { records, issues: issues.map(({ level, code, message, lineNumber }) => ({ level, code, message, lineNumber })) };
  };
  const TOO_LARGE = "1e308 is larger than 1e15 in magnitude";

  it.each([
    ["a positional CMP", "CMP 0 1e308 5 0 N R1 RES", `Invalid placement coordinates for R1: x ${TOO_LARGE}; component dropped`],
    ["a positional CMP led by its reference", "CMP U4 1 -1e999 30 N TOP QFN", "Invalid placement coordinates for U4: y -1e999 is not a finite number; component dropped"],
    ["a named CMP", "CMP REFDES=U7 PKG=SOIC8 x=1e308 y=2.5", `Invalid placement coordinates for U7: x ${TOO_LARGE}; component dropped`],
    ["a named CMP with both refused", "CMP REFDES=U7 X=1E308 Y=-2e20", `Invalid placement coordinates for U7: x 1E308 is larger than 1e15 in magnitude; y -2e20 is larger than 1e15 in magnitude; component dropped`],
    ["a C record", "C 3.5 1e308 90 R5 CAP_0402", `Invalid placement coordinates for R5: y ${TOO_LARGE}; component dropped`],
    // A word for no finite number stands in its number's place: never a silent drop, never a name.
    ["a positional CMP at NaN", "CMP 0 NaN 5 0 N R1 RES", "Invalid placement coordinates for R1: x NaN is not a number; component dropped"],
    ["a positional CMP at -inf", "CMP 0 1 -inf 0 N R1 RES", "Invalid placement coordinates for R1: y -inf is not a finite number; component dropped"],
    ["a named CMP at NaN", "CMP REFDES=U7 PKG=SOIC8 x=NaN y=2.5", "Invalid placement coordinates for U7: x NaN is not a number; component dropped"],
    ["a C record at Infinity", "C 3.5 Infinity 90 R5 CAP_0402", "Invalid placement coordinates for R5: y Infinity is not a finite number; component dropped"],
  ])("drops and names %s whose position is refused", (_name, line, message) => {
    const { records, issues } = readNamed(file("UNITS=MM", line, "PRP PART_NO 'X-1'"));
    expect(records).toEqual([]);
    expect(issues).toEqual([{ level: "error", code: "PLACEMENT_COORDINATE_INVALID", message: `${PATH} line 2: ${message}`, lineNumber: 2 }]);
  });

  it("drops a CMP header whose location line holds a refused position, and names it at that line", () => {
    const { records, issues } = readNamed(file("CMP REFDES=U9 PKG=QFN32", "PRP DESCRIPTION 'quad'", "TOP 1e308 8.0 90", "TOP 1 2 0"));
    expect(records).toEqual([]);
    expect(issues).toEqual([
      { level: "error", code: "PLACEMENT_COORDINATE_INVALID", message: `${PATH} line 3: Invalid placement coordinates for U9: x ${TOO_LARGE}; component dropped`, lineNumber: 3 },
    ]);
  });

  it.each([
    ["a positional CMP", "CMP 0 10 5 1e308 N R1 RES", "R1"],
    ["a named CMP", "CMP REFDES=U7 PKG=SOIC8 x=10 y=5 rot=1e308", "U7"],
    ["a C record", "C 10 5 1e308 R5 CAP_0402", "R5"],
    ["a CMP header's location line", "CMP REFDES=U9 PKG=QFN32\nTOP 10 5 1e308", "U9"],
  ])("reads a refused rotation of %s as 0 and names it", (_name, text, refDes) => {
    const { records, issues } = readNamed(text);
    expect(records).toMatchObject([{ refDes, x: 10, y: 5, rotation: 0 }]);
    expect(issues).toMatchObject([{ level: "warning", code: "PLACEMENT_VALUE_INVALID", message: expect.stringContaining(`Invalid placement values for ${refDes}: rotation ${TOO_LARGE}; read as 0`) }]);
  });

  it.each([
    ["inf in a positional CMP", "CMP 0 10 5 inf N R1 RES", "R1", "inf is not a finite number"],
    ["NaN in a named CMP", "CMP REFDES=U7 PKG=SOIC8 x=10 y=5 rot=NaN", "U7", "NaN is not a number"],
    ["a text in a positional CMP's rotation field", "CMP 0 10 5 ninety N R1 RES", "R1", "ninety is not a number"],
    ["a rotation of more than a hundred turns", "CMP 0 10 5 1e6 N R1 RES", "R1", "1e6; Rotation must be a number from -36000 to 36000 degrees"],
  ])("reads %s as 0 and names it", (_name, text, refDes, reason) => {
    const { records, issues } = readNamed(text);
    expect(records).toMatchObject([{ refDes, x: 10, y: 5, rotation: 0 }]);
    expect(issues).toMatchObject([{ level: "warning", code: "PLACEMENT_VALUE_INVALID", message: `${PATH} line 1: Invalid placement values for ${refDes}: rotation ${reason}; read as 0` }]);
  });

  it.each([
    ["an attribute", file("@0 .comp_height", "CMP 0 1 1 0 N R1 P ;0=1e308"), `.comp_height ${TOO_LARGE}`],
    ["a property", file("CMP 0 1 1 0 N R1 P", "PRP COMP_HEIGHT 1e308"), `COMP_HEIGHT ${TOO_LARGE}`],
    ["a NaN attribute", file("@0 .comp_height", "CMP 0 1 1 0 N R1 P ;0=NaN"), ".comp_height NaN is not a number"],
    ["a negative property", file("CMP 0 1 1 0 N R1 P", "PRP COMP_HEIGHT -2"), "COMP_HEIGHT -2; Height must be a number from 0 to 1000 mm"],
    ["a property with a unit after its digits", file("CMP 0 1 1 0 N R1 P", "PRP HEIGHT '2.5mm'"), "HEIGHT 2.5mm is not a number"],
  ])("ignores a refused height from %s and names it", (_name, text, reason) => {
    const { records, issues } = readNamed(text);
    expect(records[0].height).toBeUndefined();
    expect(issues).toMatchObject([{ level: "warning", code: "PLACEMENT_VALUE_INVALID", message: expect.stringContaining(`Invalid height of R1: ${reason}; ignored`) }]);
  });

  it("reads named numbers with an exponent whole", () => {
    const { records, issues } = readNamed("CMP REFDES=U7 x=1.5e1 y=-2E-1 rot=9e1");
    expect(records).toMatchObject([{ refDes: "U7", x: 15, y: -0.2, rotation: 90 }]);
    expect(issues).toEqual([]);
  });

  it("names nothing for values within the rule, at its limit included", () => {
    expect(readNamed(file("CMP 0 1e15 -1e15 0 N R1 P", "C 1 2 3 R2 P")).issues).toEqual([]);
  });
});

describe("the location line after a CMP header", () => {
  it.each([
    ["10 20 0", { x: 10, y: 20, rotation: 0, side: "TOP" }],
    ["10 20 1", { x: 10, y: 20, rotation: 0, side: "BOTTOM" }],
    ["B 1 2 30", { x: 1, y: 2, rotation: 30, side: "BOTTOM" }],
    ["7.5 1.5 2.5 45 TOP", { x: 1.5, y: 2.5, rotation: 45, side: "TOP" }],
    ["a b c", undefined],
    ["1 2", undefined],
  ])("reads %j", (line, expected) => {
    // Four lines of words after the header, so no later line completes it.
    const records = read(file("CMP REFDES=U9 PKG=QFN32", line, "x", "y", "z", "w"));
    if (expected === undefined) expect(records).toEqual([]);
    else expect(records.map(({ x, y, rotation, side }) => ({ x, y, rotation, side }))).toEqual([expected]);
  });
});

describe("readCmpRecordNames", () => {
  it.each([
    ["CMP 0 10.0 5.0 90 N R1 RES_0603 ;0=1.2", { refDes: "R1", pkg: "RES_0603" }],
    ["  cmp 3 1 2 0 N B SOIC8 U4", { refDes: "U4", pkg: "SOIC8" }],
    ["CMP 0 10 5 90 N R1", { refDes: "R1", pkg: "R1" }],
    ["CMP REFDES=U7 PKG=SOIC8 x=1.5 y=2.5 rot=180 side=bot", { refDes: "U7", pkg: "SOIC8" }],
    ["CMP REFDES=U9 PKG=QFN32", { refDes: "U9", pkg: "QFN32" }],
    ["CMP REFDES=Q1", { refDes: "Q1", pkg: "Q1" }],
    ["CMP REFDES=C1 PN=GRM188", { refDes: "C1", pkg: "C1" }],
    ["CMP 0 1.5 2.5", { refDes: "CMP_1500_2500", pkg: "CMP_1500_2500" }],
    ["CMP 1 2", null],
    ["CMPX 0 1 2 0 N R1 P", null],
    ["PRP PART_NO 'CMP 0 1 2 0 N R1 P'", null],
  ])("%s", (line, names) => {
    expect(readCmpRecordNames(line)).toEqual(names);
  });

  it("names every record as the import does", () => {
    const text = file("CMP 0 10 5 90 N R1 RES_0603", "PRP PART_NO 'X'", "CMP 0 10 5 90 N R2", "CMP REFDES=U9 PKG=QFN32", "TOP 12.0 8.0 90");
    const names = text.split("\n").flatMap((line) => readCmpRecordNames(line) ?? []);
    expect(names.map((n) => n.refDes)).toEqual(read(text).map((r) => r.refDes));
  });
});

describe("sideHintOfPath", () => {
  it.each([
    ["job/steps/pcb/layers/comp_+_top/components", "TOP"],
    ["job/steps/pcb/layers/comp_+_bot/components", "BOTTOM"],
    ["job/steps/pcb/layers/b.fab/top/x", "BOTTOM"],
    ["job/steps/pcb/eda/data", undefined],
    ["robot_top/steps/pcb/layers/comp_+_bot/components", "BOTTOM"],
    ["bottom_cover/steps/pcb/layers/comp_+_top/components", "TOP"],
    ["robot_top/steps/pcb/eda/data", undefined],
    ["robot_top/steps/pcb/layers/assembly/components", undefined],
  ])("%s: %s", (path, side) => {
    expect(sideHintOfPath(path)).toBe(side);
  });

  it("takes the side of a layer named neither way from where its matrix row stands", () => {
    const matrix = [
      ["1", "COMPONENT", "comp_1"],
      ["2", "SIGNAL", "l1"],
      ["3", "SIGNAL", "l2"],
      ["4", "COMPONENT", "comp_2"],
    ]
      .map(([row, type, name]) => `LAYER {\nROW=${row}\nCONTEXT=BOARD\nTYPE=${type}\nNAME=${name}\n}\n`)
      .join("");
    const product = openOdbProduct(entriesOf({ "job/matrix/matrix": matrix }));
    expect(sideHintOfPath("job/steps/pcb/layers/comp_1/components", product)).toBe("TOP");
    expect(sideHintOfPath("job/steps/pcb/layers/COMP_2/components", product)).toBe("BOTTOM");
  });
});

describe("partNumberScore", () => {
  it.each([
    ["", -1000],
    ["TYPE_12", -200],
    ["RES_0603", 116],
    ["ABC-123", 115],
    ["12345", 0],
    ["???", -1000],
    [" ? ", -1000],
  ])("%j scores %s", (text, score) => {
    expect(partNumberScore(text)).toBe(score);
  });
});
