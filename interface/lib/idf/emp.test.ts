import { describe, expect, it } from "vitest";
import { parseEmp, parseEmpDetailed, parseEmpPartGeometry, parseEmpPartGeometryMm } from "./emp";

const text = (...lines: string[]) => lines.join("\n");
const codes = (issues: readonly { code: string }[]) => issues.map((issue) => issue.code);

describe("parseEmpDetailed", () => {
  it("skips the header and blocks other than part blocks", () => {
    const result = parseEmpDetailed(
      text(".HEADER", 'LIBRARY_FILE 3.0 "x" d 1', ".END_HEADER", ".OTHER_BLOCK", '"A" "B" MM 1', "0 0 0 0", ".END_OTHER_BLOCK"),
    );
    expect(result.components).toEqual([]);
    expect(result.diagnostics).toEqual([]);
    expect(result.diagnosticsReport).toEqual({ total: 0, warningCount: 0, errorCount: 0, groups: [] });
  });

  it("reads a mechanical block like an electrical one", () => {
    const result = parseEmpDetailed(
      text(".HEADER", 'LIBRARY_FILE 3.0 "x" d 1', ".END_HEADER", ".MECHANICAL", '"CORE_E32" "TR-100" THOU 800', "0 0 0 0", "0 1260 0 0", ".END_MECHANICAL"),
    );
    expect(result.diagnostics).toEqual([]);
    expect(result.components).toHaveLength(1);
    expect(result.components[0]).toMatchObject({
      kind: "MECHANICAL",
      headerLine: ".MECHANICAL",
      packageType: "CORE_E32",
      partNumber: "TR-100",
      unit: "THOU",
      geometryLines: ["0 0 0 0", "0 1260 0 0"],
      endLine: ".END_MECHANICAL",
    });
    expect(result.components[0].heightMm).toBeCloseTo(20.32, 12);
  });

  it.each([
    [
      "an end of the other kind",
      [".MECHANICAL", '"A" "B" MM 1', ".END_ELECTRICAL", ".END_MECHANICAL"],
      [{ level: "warning", code: "END_ELECTRICAL_UNEXPECTED", message: "Unexpected .END_ELECTRICAL.", lineNumber: 3, line: ".END_ELECTRICAL" }],
      ["B"],
    ],
    [
      "a mechanical block opened inside an electrical one",
      [".ELECTRICAL", '"A" "B" MM 1', ".MECHANICAL", '"C" "D" MM 1', ".END_MECHANICAL"],
      [{ level: "error", code: "ELECTRICAL_BLOCK_IMPLICIT_CLOSE", message: "Previous .ELECTRICAL block closed implicitly.", lineNumber: 3, line: ".MECHANICAL" }],
      ["D"],
    ],
    [
      "a mechanical block left open",
      [".MECHANICAL", '"A" "B" MM 1', ""],
      [{ level: "error", code: "MECHANICAL_BLOCK_UNCLOSED", message: "Unclosed .MECHANICAL block at EOF.", lineNumber: 3, line: ".MECHANICAL" }],
      [],
    ],
    [
      "a mechanical block without definition line",
      [".MECHANICAL", ".END_MECHANICAL"],
      [{ level: "error", code: "MECHANICAL_DEF_MISSING", message: "Missing definition line in .MECHANICAL block.", lineNumber: 2, line: ".MECHANICAL" }],
      [],
    ],
  ])("names the block's own kind in issues: %s", (_name, lines, issues, partNumbers) => {
    const result = parseEmpDetailed(text(...lines));
    expect(result.diagnostics).toEqual(issues);
    expect(result.components.map((definition) => definition.partNumber)).toEqual(partNumbers);
    for (const group of result.diagnosticsReport.groups) expect(group.suggestion).toBeDefined();
  });

  it("reads a block into its definition, outline rows and property lines", () => {
    const result = parseEmpDetailed(
      text(".ELECTRICAL", '"SOT23" "BC847" THOU 40', "0 0 0 0", "", "PROP POWER_OPR 100", "0 10 0 0", ".END_ELECTRICAL"),
    );
    expect(result.diagnostics).toEqual([]);
    expect(result.components).toHaveLength(1);
    const [definition] = result.components;
    expect(definition).toMatchObject({
      lineNumber: 1,
      headerLine: ".ELECTRICAL",
      defLine: '"SOT23" "BC847" THOU 40',
      packageType: "SOT23",
      partNumber: "BC847",
      unit: "THOU",
      geometryLines: ["0 0 0 0", "", "0 10 0 0"],
      propLines: ["PROP POWER_OPR 100"],
      endLine: ".END_ELECTRICAL",
    });
    expect(definition.heightMm).toBeCloseTo(1.016, 12);
  });

  it.each([
    ['"SOT23" "BC847" mm 1.2', { packageType: "SOT23", partNumber: "BC847", unit: "MM", heightMm: 1.2 }],
    ["cs13_a pn-cap THOU 150.0", { packageType: "cs13_a", partNumber: "pn-cap", unit: "THOU", heightMm: 3.81 }],
    ['"RECT MM" "PN 1" MM 1e0', { packageType: "RECT MM", partNumber: "PN 1", heightMm: 1 }],
    ['"A" "B" MM 0', { unit: "MM", heightMm: undefined }],
    ['"A" "B" MM', { unit: "MM", heightMm: undefined }],
  ])("reads the definition line %j", (line, expected) => {
    const result = parseEmpDetailed(text(".ELECTRICAL", line, ".END_ELECTRICAL"));
    expect(result.diagnostics).toEqual([]);
    const definition = result.components[0];
    for (const [key, value] of Object.entries(expected)) {
      if (typeof value === "number") expect(definition[key as "heightMm"]).toBeCloseTo(value, 12);
      else expect(definition[key as keyof typeof definition]).toBe(value);
    }
  });

  it.each([['"A" "B"'], ['"A" "B" 2'], ["a b"]])("warns when %j gives no unit word", (line) => {
    const result = parseEmpDetailed(text(".ELECTRICAL", line, "0 1 1 0", ".END_ELECTRICAL"));
    expect(result.diagnostics).toEqual([
      {
        level: "warning",
        code: "ELECTRICAL_DEF_UNIT_MISSING",
        message: "Definition line gives no MM or THOU unit; outline read as MM.",
        lineNumber: 2,
        line,
      },
    ]);
    const [definition] = result.components;
    expect(definition.packageType?.toUpperCase()).toBe("A");
    expect(definition.unit).toBeUndefined();
    expect(definition.heightMm).toBeUndefined();
  });

  it("names a height and an outline point that are too large or not finite, which the part goes without", () => {
    const result = parseEmpDetailed(text(".MECHANICAL", '"A" "B" MM 1e308', "0 0 0 0", "0 1e308 5 0", "0 5 -1e999 0", "0 5 5 0", ".END_MECHANICAL"));
    expect(result.diagnostics.map((issue) => [issue.code, issue.message, issue.lineNumber])).toEqual([
      ["MECHANICAL_DEF_HEIGHT_INVALID", "Invalid height: 1e308 is larger than 1e15 in magnitude; the part gets no height from the library file.", 2],
      ["MECHANICAL_OUTLINE_POINT_INVALID", "Invalid outline point: x 1e308 is larger than 1e15 in magnitude; point dropped.", 4],
      ["MECHANICAL_OUTLINE_POINT_INVALID", "Invalid outline point: y -1e999 is not a finite number; point dropped.", 5],
    ]);
    expect(result.components[0].heightMm).toBeUndefined();
    expect(parseEmpPartGeometry(result.components[0].geometryLines).flat()).toHaveLength(2);
  });

  it.each([
    ['"A" "B" MM -5', "-5; Height must be a number from 0 to 1000 mm"],
    ['"A" "B" MM 1.2mm', "1.2mm is not a number"],
    ['"A" "B" MM 0x10', "0x10 is not a number"],
    // The range is in millimetres: 40,000 thou is more than a metre.
    ['"A" "B" THOU 40000', "40000; Height must be a number from 0 to 1000 mm"],
  ])("names the height of %j, which no part has, and gives the part none", (line, reason) => {
    const result = parseEmpDetailed(text(".ELECTRICAL", line, ".END_ELECTRICAL"));
    expect(result.diagnostics).toEqual([
      { level: "warning", code: "ELECTRICAL_DEF_HEIGHT_INVALID", message: `Invalid height: ${reason}; the part gets no height from the library file.`, lineNumber: 2, line },
    ]);
    expect(result.components[0].heightMm).toBeUndefined();
  });

  it("names both the unit word and the height of one definition line", () => {
    const result = parseEmpDetailed(text(".ELECTRICAL", '"A" "B" MIL -1', ".END_ELECTRICAL"));
    expect(codes(result.diagnostics)).toEqual(["ELECTRICAL_DEF_UNIT_NOT_IDF", "ELECTRICAL_DEF_HEIGHT_INVALID"]);
  });

  it.each([
    ["0 1mm 5 0", "ELECTRICAL_OUTLINE_POINT_INVALID", "Invalid outline point: x 1mm is not a number; point dropped.", 1],
    ["0 1 5 zz", "ELECTRICAL_OUTLINE_ANGLE_INVALID", "Invalid outline angle: zz is not a number; read as 0 (a straight edge).", 2],
    ["0 1 5 720", "ELECTRICAL_OUTLINE_ANGLE_INVALID", "Invalid outline angle: 720; Arc angle must be a number from -360 to 360 degrees; read as 0 (a straight edge).", 2],
  ])("names the outline row %j and reads its point as the loops do", (row, code, message, points) => {
    const result = parseEmpDetailed(text(".ELECTRICAL", '"A" "B" MM 1', "0 0 0 0", row, ".END_ELECTRICAL"));
    expect(result.diagnostics).toEqual([{ level: "warning", code, message, lineNumber: 4, line: row }]);
    const loops = parseEmpPartGeometry(result.components[0].geometryLines);
    expect(loops.flat()).toHaveLength(points);
    expect(loops.flat().every((point) => point.angle === 0)).toBe(true);
  });

  it("reports an invalid definition line and still returns the block without its names", () => {
    const result = parseEmpDetailed(text(".ELECTRICAL", "   ", "0 1 1 0", ".END_ELECTRICAL"));
    expect(result.diagnostics).toEqual([
      { level: "error", code: "ELECTRICAL_DEF_INVALID", message: "Invalid .ELECTRICAL definition line.", lineNumber: 2, line: "   " },
    ]);
    expect(result.components).toHaveLength(1);
    expect(result.components[0].packageType).toBeUndefined();
    expect(result.components[0].geometryLines).toEqual(["0 1 1 0"]);
  });

  it("tries the line after an empty one as the definition again", () => {
    const result = parseEmpDetailed(text(".ELECTRICAL", "", '"A" "B" MM 1', ".END_ELECTRICAL"));
    expect(codes(result.diagnostics)).toEqual(["ELECTRICAL_DEF_INVALID"]);
    expect(result.components[0]).toMatchObject({ packageType: "A", defLine: '"A" "B" MM 1' });
  });

  it("does not take a directive with a word after it as a block start", () => {
    const result = parseEmpDetailed(text(".ELECTRICAL MCAD", '"A" "B" MM 1', ".END_ELECTRICAL"));
    expect(result.components).toEqual([]);
    expect(result.diagnostics).toEqual([
      { level: "warning", code: "END_ELECTRICAL_UNEXPECTED", message: "Unexpected .END_ELECTRICAL.", lineNumber: 3, line: ".END_ELECTRICAL" },
    ]);
  });

  it("drops a block opened again before its end", () => {
    const result = parseEmpDetailed(text(".ELECTRICAL", '"A" "B" MM 1', ".ELECTRICAL", '"C" "D" MM 1', ".END_ELECTRICAL"));
    expect(result.diagnostics).toEqual([
      { level: "error", code: "ELECTRICAL_BLOCK_IMPLICIT_CLOSE", message: "Previous .ELECTRICAL block closed implicitly.", lineNumber: 3, line: ".ELECTRICAL" },
    ]);
    expect(result.components.map((definition) => definition.packageType)).toEqual(["C"]);
  });

  it("reports a block without definition line", () => {
    const result = parseEmpDetailed(text("", ".ELECTRICAL", ".END_ELECTRICAL"));
    expect(result.components).toEqual([]);
    expect(result.diagnostics).toEqual([
      { level: "error", code: "ELECTRICAL_DEF_MISSING", message: "Missing definition line in .ELECTRICAL block.", lineNumber: 3, line: ".ELECTRICAL" },
    ]);
  });

  it("leaves place-region stretches out of the outline rows", () => {
    const result = parseEmpDetailed(
      text(".ELECTRICAL", '"A" "B" MM 1', "0 0 0 0", ".PLACE_REGION", "0 5 5 0", ".end_place_region", "0 1 0 0", ".END_ELECTRICAL"),
    );
    expect(result.diagnostics).toEqual([]);
    expect(result.components[0].geometryLines).toEqual(["0 0 0 0", "0 1 0 0"]);
  });

  it("reports a place region left open at the block's end", () => {
    const result = parseEmpDetailed(text(".ELECTRICAL", '"A" "B" MM 1', ".PLACE_REGION", ".END_ELECTRICAL"));
    expect(result.diagnostics).toEqual([
      { level: "error", code: "PLACE_REGION_UNCLOSED", message: "Unclosed .PLACE_REGION block before .END_ELECTRICAL.", lineNumber: 4, line: ".END_ELECTRICAL" },
    ]);
    expect(result.components).toHaveLength(1);
  });

  it("reports a block and a place region still open at the end of the file", () => {
    const result = parseEmpDetailed(text(".ELECTRICAL", '"A" "B" MM 1', ".PLACE_REGION", ""));
    expect(result.components).toEqual([]);
    expect(result.diagnostics).toEqual([
      { level: "error", code: "ELECTRICAL_BLOCK_UNCLOSED", message: "Unclosed .ELECTRICAL block at EOF.", lineNumber: 4, line: ".ELECTRICAL" },
      { level: "error", code: "PLACE_REGION_UNCLOSED", message: "Unclosed .PLACE_REGION block at EOF.", lineNumber: 4 },
    ]);
    expect(result.diagnosticsReport).toMatchObject({ total: 2, errorCount: 2 });
  });
});

describe("parseEmp", () => {
  it("answers the definitions only", () => {
    expect(parseEmp(text(".ELECTRICAL", "a b MM 2", ".END_ELECTRICAL")).map((definition) => definition.partNumber)).toEqual(["b"]);
  });
});

describe("parseEmpPartGeometry", () => {
  it("gives arcs their centre", () => {
    const loops = parseEmpPartGeometry(["0 0 0 0", "0 10 0 0", "0 10 10 90"]);
    expect(loops).toHaveLength(1);
    const [first, second, third] = loops[0];
    expect(first).toEqual({ x: 0, y: 0, angle: 0, id: 0 });
    expect(second).toEqual({ x: 10, y: 0, angle: 0, id: 0 });
    expect(third.arcCenterX).toBeCloseTo(5, 9);
    expect(third.arcCenterY).toBeCloseTo(5, 9);
  });

  it("returns loops in ascending loop number and drops rows that do not read", () => {
    const loops = parseEmpPartGeometry(["1 5 5 0", "0 0 0 0", "", "0 1", "-1 2 2 0", "x 2 2 0", "0 a 1 0", "0 3 3 bad", "1 6 6"]);
    expect(loops).toEqual([
      [
        { x: 0, y: 0, angle: 0, id: 0 },
        { x: 3, y: 3, angle: 0, id: 0 },
      ],
      [
        { x: 5, y: 5, angle: 0, id: 1 },
        { x: 6, y: 6, angle: 0, id: 1 },
      ],
    ]);
  });

  it("gives a full circle and the first point of a loop no centre", () => {
    const loops = parseEmpPartGeometry(["0 0 0 90", "0 2.5 0 360"]);
    expect(loops[0].every((point) => point.arcCenterX === undefined)).toBe(true);
  });
});

describe("parseEmpPartGeometryMm", () => {
  const rows = ["0 0 0 0", "0 100 0 0", "0 100 100 90"];

  it("scales a THOU definition's points and arc centres to millimetres", () => {
    const [loop] = parseEmpPartGeometryMm({ geometryLines: rows, unit: "THOU" });
    expect(loop[1].x).toBeCloseTo(2.54, 12);
    expect(loop[2].y).toBeCloseTo(2.54, 12);
    expect(loop[2].arcCenterX).toBeCloseTo(1.27, 12);
    expect(loop[2].arcCenterY).toBeCloseTo(1.27, 12);
    expect(loop[2].angle).toBe(90);
  });

  it.each([["MM" as const], [undefined]])("leaves a definition in %s as read", (unit) => {
    expect(parseEmpPartGeometryMm({ geometryLines: rows, unit })).toEqual(parseEmpPartGeometry(rows));
  });
});
