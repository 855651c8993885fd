import { describe, expect, it } from "vitest";
import type { PartRecord } from "../bridge/types";
import {
  PART_FIELD_ALIASES,
  PART_WORKBOOK_TITLES,
  PART_WORKBOOK_WIDTHS,
  MAX_WORKBOOK_CELL_TEXT,
  importSummaryText,
  leftOutPartsText,
  partLibraryExportRows,
  readSheetPartRows,
  partRecordToWorkbookRow,
} from "./partWorkbookColumns";
import type { CellValue } from "./partWorkbookColumns";
import { partRecordRow } from "../../testSupport/matching/testFixtures";

function record(overrides: Partial<PartRecord> = {}): PartRecord {
  return partRecordRow({ partNumber: "PN-1", createdAt: "2026-01-01 00:00:00", updatedAt: "2026-01-01 00:00:00", ...overrides });
}

/** One data row under the given headers. */
function mapOne(headers: string[], cells: (CellValue | undefined)[]) {
  return readSheetPartRows({ headers, rows: [cells] }).rows;
}

describe("PART_WORKBOOK_TITLES", () => {
  it("lists the thirteen titles, each the first alias of its field ignoring case", () => {
    expect(PART_WORKBOOK_TITLES).toHaveLength(13);
    expect(PART_WORKBOOK_TITLES.map((title) => title.toLowerCase())).toEqual(
      PART_FIELD_ALIASES.map((column) => column.aliases[0]),
    );
  });

  it("gives every column 14 characters but the model path, which gets 20", () => {
    expect(PART_WORKBOOK_WIDTHS).toEqual([14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 20]);
  });
});

describe("readSheetPartRows: the rows", () => {
  it.each([
    ["partNumber", "Part Number", "A1", "A1"],
    ["partNumber", "pn", "A1", "A1"],
    ["partNumber", "part_number", "A1", "A1"],
    ["vendorCode", "Vendor Code", "V-9", "V-9"],
    ["vendorCode", "vendor_code", "V-9", "V-9"],
    ["description", "DESCRIPTION", " spaced ", " spaced "],
    ["power", "Power", 1.25, 1.25],
    ["power", "Default Power", 2, 2],
    ["power", "Power (W)", "1.5", 1.5],
    ["power", "power[w]", " 0.5 ", 0.5],
    ["rjb", "Resistance J/B", 40, 40],
    ["rjc", "Resistance J/C", 20, 20],
    ["tjLimit", "Tj_Limit", 125, 125],
    ["tjLimit", "Max T. Junction", 150, 150],
    ["tcLimit", "Max T. Case", 100, 100],
    ["tcLimit", "tc_limit", "85", 85],
    ["packageType", "Package_Type", "0402", "0402"],
    ["footprint", "Footprint", "R0402", "R0402"],
    ["height", "Height", "1.2e0", 1.2],
    ["materialName", "Material Name", "FR4", "FR4"],
    ["materialName", "material_name", "FR4", "FR4"],
    ["thermalModelPath", "Thermal_Model_Path", "/m/a.step", "/m/a.step"],
  ] as const)("reads %s under the header %j", (field, header, cell, expected) => {
    const headers = field === "partNumber" ? [header] : ["PN", header];
    const cells = field === "partNumber" ? [cell] : ["P1", cell];
    const [row] = mapOne(headers, cells);
    expect(row[field]).toEqual(expected);
  });

  it("finds headers with blanks around them and in any case, and drops rows without a part number", () => {
    const rows = readSheetPartRows({
      headers: ["  PN  ", "Power"],
      rows: [["  R1 ", 1], ["   ", 2], [undefined, 3], [42, 4]],
    }).rows;
    expect(rows).toEqual([
      { partNumber: "R1", power: 1 },
      { partNumber: "42", power: 4 },
    ]);
  });

  it("takes the part number from the first alias whose cell has a value, else from the next", () => {
    const rows = readSheetPartRows({
      headers: ["PN", "Part Number"],
      rows: [["from-pn", "from-title"], ["from-pn", undefined], ["from-pn", "  "]],
    }).rows;
    expect(rows.map((row) => row.partNumber)).toEqual(["from-title", "from-pn", "from-pn"]);
  });

  it.each([
    ["an empty text", ""],
    ["blanks", "   "],
  ])("reads %s under a number header as no value, never as 0", (_name, cell) => {
    const [row] = mapOne(["PN", "Power (W)", "Height"], ["P1", cell, cell]);
    expect(row).toEqual({ partNumber: "P1" });
  });

  // Kept as read, never dropped without a word: the import's check then refuses the row by
  // its field (importRowsProblem).
  it.each([
    ["a text that is not a number", "1.5 W", Number.NaN],
    ["NaN", "NaN", Number.NaN],
    ["a text of infinity", "-Infinity", Number.NaN],
    ["a number too large for a double", "1e999", Number.POSITIVE_INFINITY],
    // A cell that another reading would take as some number is no number of a part either.
    ["a hexadecimal text", "0x10", Number.NaN],
    ["a binary text", "0b1", Number.NaN],
    ["TRUE", true, Number.NaN],
    ["FALSE", false, Number.NaN],
    ["an error value", { error: "#DIV/0!" }, Number.NaN],
  ] as const)("keeps %s under a number header as the no finite number it reads as", (_name, cell, value) => {
    const [row] = mapOne(["PN", "Power (W)", "Height"], ["P1", cell, cell]);
    expect(row).toEqual({ partNumber: "P1", power: value, height: value });
  });

  it("reads an error value of a text field as absent", () => {
    const [row] = mapOne(["PN", "Description"], ["P1", { error: "#N/A" }]);
    expect(row).toEqual({ partNumber: "P1" });
  });

  it("reads an empty or blank text cell of a text field as absent", () => {
    const [row] = mapOne(["PN", "Description", "Vendor Code"], ["P1", "", "  "]);
    expect(row).toEqual({ partNumber: "P1" });
  });

  it("imports nothing from a sheet without a part-number header", () => {
    expect(readSheetPartRows({ headers: ["Name", "Power"], rows: [["R1", 1]] }).rows).toEqual([]);
  });

  it("keeps header names out of the rows' properties, whatever they are called", () => {
    const rows = readSheetPartRows({
      headers: ["__proto__", "constructor", "PN", "hasOwnProperty", "Power"],
      rows: [["polluted", "x", "P1", "y", 2]],
    }).rows;
    expect(rows).toEqual([{ partNumber: "P1", power: 2 }]);
    expect(Object.getPrototypeOf(rows[0])).toBe(Object.prototype);
  });
});

describe("readSheetPartRows", () => {
  it("names the rows it leaves out and those repeating a part number, by their rows in the sheet", () => {
    const { rows, notes } = readSheetPartRows({
      headers: ["PN", "Power"],
      rows: [["AB-12", 1], ["AB-12", 2], [undefined, 3], ["CD-3", 4], ["  ", 5], ["AB-12", 6]],
      rowNumbers: [2, 3, 5, 6, 7, 9],
    });
    expect(rows.map((row) => [row.partNumber, row.power])).toEqual([["AB-12", 1], ["AB-12", 2], ["CD-3", 4], ["AB-12", 6]]);
    expect(notes).toEqual([
      "row 3 repeats AB-12, the later row was kept",
      "row 5 has no part number",
      "row 7 has no part number",
      "row 9 repeats AB-12, the later row was kept",
    ]);
  });

  it("numbers the rows from the one after the header when the sheet gives no numbers", () => {
    expect(readSheetPartRows({ headers: ["PN"], rows: [["A"], ["A"]] }).notes).toEqual(["row 3 repeats A, the later row was kept"]);
  });
});

describe("importSummaryText", () => {
  it.each([
    ["no notes", "Imported 2 parts", [], "Imported 2 parts"],
    ["two notes", "Imported 1 part", ["row 3 repeats AB-12, the later row was kept", "row 5 has no part number"], "Imported 1 part; row 3 repeats AB-12, the later row was kept; row 5 has no part number"],
    [
      "more notes than are named",
      "Imported 1 part",
      Array.from({ length: 12 }, (_, i) => `row ${i + 2} has no part number`),
      `Imported 1 part; ${Array.from({ length: 10 }, (_, i) => `row ${i + 2} has no part number`).join("; ")}; and 2 more such rows`,
    ],
  ])("%s", (_name, answer, notes, text) => {
    expect(importSummaryText(answer, notes)).toBe(text);
  });
});

describe("partRecordToWorkbookRow", () => {
  it("writes the thirteen values in title order, absent ones and empty texts as no cell", () => {
    const row = partRecordToWorkbookRow(
      record({
        partNumber: "U1",
        vendorCode: "",
        description: "MCU",
        power: 0,
        rja: 99,
        rjb: 12.5,
        tjLimit: 125,
        footprint: "QFN48",
        materialName: "Typical Plastic Package",
        thermalModelPath: "C:\\models\\u1.step",
      }),
    );
    expect(row).toEqual([
      "U1",
      null,
      "MCU",
      0,
      12.5,
      null,
      125,
      null,
      null,
      "QFN48",
      null,
      "Typical Plastic Package",
      "C:\\models\\u1.step",
    ]);
  });
});

describe("partLibraryExportRows", () => {
  it("leaves out whole only the records with a text longer than a cell holds, naming their columns", () => {
    const full = "d".repeat(MAX_WORKBOOK_CELL_TEXT);
    const long = "x".repeat(MAX_WORKBOOK_CELL_TEXT + 1);
    const { rows, leftOut } = partLibraryExportRows([
      record({ partNumber: "A", description: full }),
      record({ partNumber: "B", description: long, thermalModelPath: long }),
      record({ partNumber: "C", power: 1 }),
      record({ partNumber: long }),
    ]);
    expect(rows.map((row) => row[0])).toEqual(["A", "C"]);
    expect(rows[0][2]).toHaveLength(MAX_WORKBOOK_CELL_TEXT);
    expect(leftOut).toEqual([
      { partNumber: "B", titles: ["Description", "Thermal Model Path"] },
      { partNumber: long, titles: ["Part Number"] },
    ]);
  });
});

describe("leftOutPartsText", () => {
  it("names the parts and their columns, shortening a long part number", () => {
    const text = leftOutPartsText([
      { partNumber: "B", titles: ["Description"] },
      { partNumber: "P".repeat(100), titles: ["Part Number"] },
    ]);
    expect(text).toBe(
      `2 parts were left out: a text longer than a workbook cell holds (32,767 characters). B (Description); ${"P".repeat(60)}… (Part Number).`,
    );
  });

  it("counts the parts past the tenth instead of naming them", () => {
    const leftOut = Array.from({ length: 12 }, (_, i) => ({ partNumber: `P${i}`, titles: ["Description"] }));
    const text = leftOutPartsText(leftOut);
    expect(text).toMatch(/^12 parts were left out/);
    expect(text).toContain("P9 (Description); and 2 more.");
    expect(text).not.toContain("P10");
    expect(leftOutPartsText(leftOut.slice(0, 1))).toMatch(/^1 part was left out: .* P0 \(Description\)\.$/);
  });
});
