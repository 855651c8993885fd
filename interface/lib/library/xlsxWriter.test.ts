import { strFromU8, unzipSync } from "fflate";
import { describe, expect, it } from "vitest";
import { MAX_WORKBOOK_CELL_TEXT } from "./partWorkbookColumns";
import { buildXlsx, columnName, xlsxText } from "./xlsxWriter";

describe("columnName", () => {
  it.each([
    [0, "A"],
    [12, "M"],
    [25, "Z"],
    [26, "AA"],
    [701, "ZZ"],
    [702, "AAA"],
    [16383, "XFD"],
  ])("names column %i %s", (index, name) => {
    expect(columnName(index)).toBe(name);
  });
});

describe("xlsxText", () => {
  it.each([
    ["plain", "plain"],
    ["<a & b>", "&lt;a &amp; b&gt;"],
    ["_x0041_", "_x005F_x0041_"],
    ["a_x00e9_b_xZZZZ_", "a_x005F_x00e9_b_xZZZZ_"],
    ["bell\u0007", "bell_x0007_"],
    ["nul\u0000", "nul_x0000_"],
    ["cr\r\n", "cr_x000D_\n"],
    ["tab\tkept", "tab\tkept"],
    ["\uFFFF", "_xFFFF_"],
  ])("escapes %j", (text, xml) => {
    expect(xlsxText(text)).toBe(xml);
  });
});

describe("buildXlsx", () => {
  it("writes inline texts, number cells and no cell for null, with the column widths", () => {
    const files = unzipSync(buildXlsx({ name: 'A&"B"', rows: [["t", 1.5, null, " x"]], widths: [14, 20] }));
    const sheet = strFromU8(files["xl/worksheets/sheet1.xml"]);
    expect(sheet).toContain('<dimension ref="A1:D1"/>');
    expect(sheet).toContain('<col min="2" max="2" width="20.83203125" customWidth="1"/>');
    expect(sheet).toContain(
      '<row r="1"><c r="A1" t="inlineStr"><is><t>t</t></is></c><c r="B1"><v>1.5</v></c><c r="D1" t="inlineStr"><is><t xml:space="preserve"> x</t></is></c></row>',
    );
    expect(strFromU8(files["xl/workbook.xml"])).toContain('<sheet name="A&amp;&quot;B&quot;" sheetId="1" r:id="rId1"/>');
  });

  it("refuses a text longer than a cell holds, naming the cell", () => {
    expect(() => buildXlsx({ name: "S", rows: [["ok"], [null, "x".repeat(MAX_WORKBOOK_CELL_TEXT + 1)]] })).toThrow(
      "The text of cell B2 is 32768 characters long; a cell holds at most 32767.",
    );
  });
});
