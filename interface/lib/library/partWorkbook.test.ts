import * as XLSX from "@e965/xlsx";
import { strToU8, unzipSync, zipSync } from "fflate";
import { describe, expect, it } from "vitest";
import type { PartRecord } from "../bridge/types";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fixturePath } from "../../fixtures.mjs";
import {
  DAMAGED_WORKBOOK_TEXT,
  DAMAGED_XLS_TEXT,
  MAX_WORKBOOK_BYTES,
  MAX_WORKBOOK_COLUMNS,
  MAX_WORKBOOK_ROWS,
  PART_LIBRARY_SHEET_NAME,
  buildPartLibraryWorkbook,
  readPartWorkbook,
} from "./partWorkbook";
import { PART_WORKBOOK_TITLES, partRecordToWorkbookRow } from "./partWorkbookColumns";
import { importRowsProblem } from "./partTextBounds";
import { MAX_WORKBOOK_INFLATED_BYTES, WORKBOOK_EXPANDS_TOO_FAR_TEXT } from "./xlsxReader";
import { buildXlsx } from "./xlsxWriter";
import { partRecordRow } from "../../testSupport/matching/testFixtures";
import { setZipEntryField, zipEntryPlace } from "../../testSupport/archive/testZip";
import { crc32 } from "../core/crc32";

type BookType = "xlsx" | "biff8";

/** A workbook written the way another program would: one sheet from rows of cells. */
function workbookBytes(rows: unknown[][], bookType: BookType = "xlsx", sheetName = "Sheet1"): Uint8Array {
  const workbook = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(workbook, XLSX.utils.aoa_to_sheet(rows), sheetName);
  return new Uint8Array(XLSX.write(workbook, { type: "array", bookType }) as ArrayBuffer);
}

/** A workbook whose sheet holds the given rows XML and declares the given range, with a second cell style. */
function withSheetData(ref: string, rowsXml: string): Uint8Array {
  const files = unzipSync(buildXlsx({ name: "Sheet1", rows: [] }));
  files["xl/worksheets/sheet1.xml"] = strToU8(
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' +
      '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' +
      `<dimension ref="${ref}"/><sheetData>${rowsXml}</sheetData></worksheet>`,
  );
  files["xl/styles.xml"] = strToU8(
    new TextDecoder()
      .decode(files["xl/styles.xml"])
      .replace('<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>', '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="0" fontId="0" fillId="1" borderId="0" xfId="0" applyFill="1"/>'),
  );
  return zipSync(files);
}

function readOk(bytes: Uint8Array) {
  const reading = readPartWorkbook(bytes);
  if (!reading.ok) throw new Error(reading.error);
  return reading.rows;
}

function record(id: number, overrides: Partial<PartRecord>): PartRecord {
  return partRecordRow({ id, partNumber: `PN-${id}`, ...overrides });
}

const NOT_IN_WORKBOOK = new Set(["id", "rja", "createdAt", "updatedAt"]);

/** What the import sends for a record: its values without rja, id and times, absent ones left out. */
function asInput(part: PartRecord) {
  return Object.fromEntries(Object.entries(part).filter(([key, value]) => !NOT_IN_WORKBOOK.has(key) && value !== null));
}

describe("readPartWorkbook", () => {
  it.each<[string, BookType]>([
    ["xlsx", "xlsx"],
    ["xls", "biff8"],
  ])("reads the first sheet of an .%s workbook", (_name, bookType) => {
    const bytes = workbookBytes(
      [
        ["PN", "Description", "Power (W)", "Rjb", "Height"],
        ["R1", "Resistor", 0.1, "40", 0.5],
        ["C1", "Capacitor", "", " ", undefined],
      ],
      bookType,
    );
    expect(readOk(bytes)).toEqual([
      { partNumber: "R1", description: "Resistor", power: 0.1, rjb: 40, height: 0.5 },
      { partNumber: "C1", description: "Capacitor" },
    ]);
  });

  it("reads only the first sheet, its used range starting where the cells start", () => {
    const workbook = XLSX.utils.book_new();
    const first = XLSX.utils.aoa_to_sheet([]);
    XLSX.utils.sheet_add_aoa(first, [["Part Number", "Tj Limit"], ["U7", 150]], { origin: "C4" });
    first["!ref"] = "C4:D5";
    XLSX.utils.book_append_sheet(workbook, first, "Parts");
    XLSX.utils.book_append_sheet(workbook, XLSX.utils.aoa_to_sheet([["PN"], ["other"]]), "Other");
    const bytes = new Uint8Array(XLSX.write(workbook, { type: "array", bookType: "xlsx" }) as ArrayBuffer);
    expect(readOk(bytes)).toEqual([{ partNumber: "U7", tjLimit: 150 }]);
  });

  it("reads a number and a date cell under their headers as numbers, and a boolean as no number", () => {
    const sheet = XLSX.utils.aoa_to_sheet([["PN", "Power", "Height"], [1234, true, new Date(Date.UTC(2024, 0, 1))]]);
    const workbook = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(workbook, sheet, "S");
    const bytes = new Uint8Array(XLSX.write(workbook, { type: "array", bookType: "xlsx" }) as ArrayBuffer);
    const [row] = readOk(bytes);
    expect(row.partNumber).toBe("1234");
    expect(row.power).toBeNaN();
    expect(row.height).toBeCloseTo(45292, 0);
  });

  // A workbook as a user's spreadsheet leaves it: a hexadecimal text, a TRUE and a #DIV/0!
  // in the power column, a row without a part number and a part number given twice.
  const userSheet = (bookType: "xlsx" | "xls") => {
    const sheet = XLSX.utils.aoa_to_sheet([
      ["Part Number", "Power"],
      ["AB-12", 1],
      ["AB-12", 2],
      ["HEX", "0x10"],
      [null, 3],
      ["BOOL", true],
      ["DIV", 0],
    ]);
    sheet.B7 = { t: "e", v: 0x07, w: "#DIV/0!" };
    const workbook = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(workbook, sheet, "S");
    return new Uint8Array(XLSX.write(workbook, { type: "array", bookType }) as ArrayBuffer);
  };

  it.each(["xlsx", "xls"] as const)("keeps what a user's .%s holds for the import to refuse or name", (bookType) => {
    const reading = readPartWorkbook(userSheet(bookType));
    if (!reading.ok) throw new Error(reading.error);
    expect(reading.rows.map((row) => [row.partNumber, row.power])).toEqual([
      ["AB-12", 1],
      ["AB-12", 2],
      ["HEX", Number.NaN],
      ["BOOL", Number.NaN],
      ["DIV", Number.NaN],
    ]);
    expect(reading.notes).toEqual(["row 3 repeats AB-12, the later row was kept", "row 5 has no part number"]);
    expect(importRowsProblem(reading.rows)).toBe('Part "HEX": Power must be a number from 0 to 10000 W');
  });

  it("keeps header names such as __proto__ and constructor from reaching any object", () => {
    const bytes = workbookBytes([
      ["__proto__", "constructor", "PN", "toString"],
      ["x", "y", "P1", "z"],
    ]);
    const rows = readOk(bytes);
    expect(rows).toEqual([{ partNumber: "P1" }]);
    expect(Object.getPrototypeOf(rows[0])).toBe(Object.prototype);
  });

  describe("a formula without a stored result", () => {
    const header = '<row r="1"><c r="A1" t="inlineStr"><is><t>Part Number</t></is></c><c r="B1" t="inlineStr"><is><t>Power</t></is></c><c r="C1" t="inlineStr"><is><t>Notes</t></is></c></row>';
    const rowTwo = '<row r="2"><c r="A2" t="inlineStr"><is><t>R1</t></is></c><c r="B2"><v>1</v></c></row>';
    const refusal = (column: string) =>
      `Row 3 holds a formula without a stored result in column "${column}": the workbook was written by a program that does not work formulas out. Open it in a spreadsheet program, save it there and import that copy.`;
    // A cell of a type the quick reader does not know hands the sheet to the general reader.
    const general = '<c r="D1" t="q"><v>x</v></c>';
    it.each([
      ["as the part number", '<c r="A3"><f>CONCATENATE("R",2)</f></c><c r="B3"><v>2</v></c>', refusal("Part Number")],
      ["as the part number, its result left empty", '<c r="A3"><f>CONCATENATE("R",2)</f><v></v></c>', refusal("Part Number")],
      ["as a power", '<c r="A3" t="inlineStr"><is><t>R2</t></is></c><c r="B3"><f>A1*2</f></c>', refusal("Power")],
    ])("refuses the workbook, naming the row and the column, %s", (_where, cells, error) => {
      for (const extra of ["", general]) {
        const bytes = withSheetData("A1:C3", header.replace("</row>", `${extra}</row>`) + rowTwo + `<row r="3">${cells}</row>`);
        expect(readPartWorkbook(bytes), extra === "" ? "quick reader" : "general reader").toEqual({ ok: false, error });
      }
    });

    it("reads a formula's stored result, and a formula in a column the import does not read", () => {
      const cells = '<c r="A3" t="str"><f>CONCATENATE("R",2)</f><v>R2</v></c><c r="B3"><f>B2*2</f><v>2</v></c><c r="C3"><f>A1</f></c>';
      for (const extra of ["", general]) {
        const bytes = withSheetData("A1:C3", header.replace("</row>", `${extra}</row>`) + rowTwo + `<row r="3">${cells}</row>`);
        expect(readOk(bytes)).toEqual([
          { partNumber: "R1", power: 1 },
          { partNumber: "R2", power: 2 },
        ]);
      }
    });
  });

  it("answers an empty list for a workbook whose sheet holds nothing", () => {
    expect(readOk(workbookBytes([]))).toEqual([]);
  });

  it("refuses a file over the size limit before reading it", () => {
    const reading = readPartWorkbook(new Uint8Array(MAX_WORKBOOK_BYTES + 1));
    expect(reading).toEqual({ ok: false, error: "The workbook is 20.0 MB; at most 20 MB can be imported." });
  });

  it("refuses a sheet with more data rows holding values than the limit", () => {
    const rows = [["PN"], ...Array.from({ length: MAX_WORKBOOK_ROWS + 1 }, (_, i) => [`P${i}`])];
    const reading = readPartWorkbook(buildXlsx({ name: "Long", rows }));
    expect(reading.ok).toBe(false);
    if (!reading.ok) expect(reading.error).toBe("The workbook has more than 100,000 rows; split it into smaller workbooks.");
    expect(readOk(buildXlsx({ name: "Full", rows: rows.slice(0, -1) }))).toHaveLength(MAX_WORKBOOK_ROWS);
  }, 120_000);

  it("counts the cells holding values, not a declared range that formatted empty cells stretch", () => {
    // What spreadsheet programs write for a formatted column: styled cells without values.
    const bytes = withSheetData(
      "A1:XFD150000",
      '<row r="1"><c r="A1" t="inlineStr"><is><t>PN</t></is></c><c r="B1" t="inlineStr"><is><t>Power</t></is></c></row>' +
        '<row r="2"><c r="A2" t="inlineStr"><is><t>R1</t></is></c><c r="B2"><v>0.5</v></c><c r="XFD2" s="1"/></row>' +
        '<row r="150000"><c r="A150000" s="1"/></row>',
    );
    expect(readOk(bytes)).toEqual([{ partNumber: "R1", power: 0.5 }]);
  });

  it.each([
    ["a cell reference", 9_999_999, '<row r="9999999"><c r="A9999999" t="inlineStr"><is><t>R1</t></is></c><c r="B9999999"><v>2</v></c></row>'],
    ["a row number past what a cell reference can name", 4_000_000_000, '<row r="4000000000"><c t="inlineStr"><is><t>R1</t></is></c><c><v>2</v></c></row>'],
  ])("reads a row written millions of rows below the rest by %s, under its own number", (_name, rowNumber, farRow) => {
    const bytes = withSheetData(
      "A1:B2",
      '<row r="1"><c r="A1" t="inlineStr"><is><t>PN</t></is></c><c r="B1" t="inlineStr"><is><t>Power</t></is></c></row>' +
        '<row r="2"><c r="A2" t="inlineStr"><is><t>R1</t></is></c><c r="B2"><v>0.5</v></c></row>' +
        farRow,
    );
    expect(readPartWorkbook(bytes)).toEqual({
      ok: true,
      rows: [
        { partNumber: "R1", power: 0.5 },
        { partNumber: "R1", power: 2 },
      ],
      notes: [`row ${rowNumber} repeats R1, the later row was kept`],
    });
  });

  it("reads a sheet with a value written a billion columns to the right of its table", () => {
    // Seven letters name column 1,266,645,939; the workbook library reads the reference as it stands.
    const bytes = withSheetData(
      "A1:B2",
      '<row r="1"><c r="A1" t="inlineStr"><is><t>PN</t></is></c><c r="DBOTTOM1" t="inlineStr"><is><t>far</t></is></c></row>' +
        '<row r="2"><c r="A2" t="inlineStr"><is><t>R1</t></is></c><c r="DBOTTOM2"><v>1</v></c></row>',
    );
    expect(readPartWorkbook(bytes)).toEqual({ ok: true, rows: [{ partNumber: "R1" }], notes: [] });
  });

  it("refuses a sheet with values in more columns than the limit", () => {
    const row = Array.from({ length: MAX_WORKBOOK_COLUMNS + 1 }, (_, i) => `c${i}`);
    const reading = readPartWorkbook(buildXlsx({ name: "Wide", rows: [row] }));
    expect(reading).toEqual({ ok: false, error: "The workbook's sheet has values in 1,025 columns; at most 1024 columns can be read." });
  });

  it.each([
    ["random bytes", Uint8Array.from({ length: 4096 }, (_, i) => (i * 7919 + 13) % 251)],
    ["a renamed text file", new TextEncoder().encode("PN,Power\nR1,1\n")],
    ["an empty file", new Uint8Array(0)],
    ["an HTML page", new TextEncoder().encode("<html><body><table><tr><td>PN</td></tr></table></body></html>")],
  ])("refuses %s as no workbook", (_name, bytes) => {
    expect(readPartWorkbook(bytes)).toEqual({ ok: false, error: "The file is not an Excel workbook (.xlsx or .xls)." });
  });

  it("reads the XML spreadsheet that programs save as .xls", () => {
    expect(readOk(workbookBytes([["PN", "Rjb"], ["Q7", 12]], "xlml" as BookType))).toEqual([{ partNumber: "Q7", rjb: 12 }]);
  });

  it("refuses a file that is not a workbook with a message instead of throwing", () => {
    const reading = readPartWorkbook(new Uint8Array([0x50, 0x4b, 0x03, 0x04, 1, 2, 3]));
    expect(reading).toEqual({ ok: false, error: DAMAGED_WORKBOOK_TEXT });
  });

  it.each([0.05, 0.5, 0.95, 0.999])("says a real workbook cut short to %s of its bytes is damaged or incomplete", (share) => {
    const whole = readFileSync(fixturePath("workbooks/libreoffice_part_library.xlsx"));
    expect(readOk(new Uint8Array(whole))).not.toHaveLength(0);
    const reading = readPartWorkbook(new Uint8Array(whole.subarray(0, Math.floor(whole.length * share))));
    expect(reading).toEqual({ ok: false, error: DAMAGED_WORKBOOK_TEXT });
    expect(DAMAGED_WORKBOOK_TEXT).toMatch(/^The workbook is damaged or incomplete/);
  });

  it("refuses a workbook whose shared texts fall short of its cells, naming the first cell, instead of reading no parts", () => {
    const rows = [["PN", "Power"], ...Array.from({ length: 300 }, (_, i) => [`R${i}`, 0.1])];
    const workbook = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(workbook, XLSX.utils.aoa_to_sheet(rows), "Sheet1");
    const files = unzipSync(new Uint8Array(XLSX.write(workbook, { type: "array", bookType: "xlsx", bookSST: true }) as ArrayBuffer));
    expect(readOk(zipSync(files))).toHaveLength(300);
    // The list of shared texts cut to its first item ("PN"): every later text cell names one it does not hold.
    const strings = new TextDecoder().decode(files["xl/sharedStrings.xml"]);
    files["xl/sharedStrings.xml"] = strToU8(strings.replace(/(<si>.*?<\/si>)(?:<si>.*<\/si>)/s, "$1"));
    expect(readPartWorkbook(zipSync(files))).toEqual({
      ok: false,
      error: "The workbook is damaged: cell B1 of its first sheet names shared text 1, and the workbook holds 1 (numbered from 0).",
    });
  });

  it("says an .xls cut short is damaged or incomplete wherever the workbook library refuses it", () => {
    const whole = workbookBytes([["PN", "Power"], ["R1", 0.5], ["R2", 0.7]], "biff8");
    expect(readOk(whole)).toHaveLength(2);
    const refusals = new Set<string>();
    let refused = 0;
    for (let length = 100; length < whole.length; length += 97) {
      const reading = readPartWorkbook(whole.subarray(0, length));
      if (reading.ok) continue;
      refused += 1;
      refusals.add(reading.error);
    }
    // Most cuts are refused, each in the same words (none of the library's own).
    expect(refused).toBeGreaterThan(20);
    expect([...refusals]).toEqual([DAMAGED_XLS_TEXT]);
    expect(DAMAGED_XLS_TEXT).toMatch(/^The workbook is damaged or incomplete/);
  });
});

describe("readPartWorkbook of a package whose parts are not what their headers declare", () => {
  const REAL = () => new Uint8Array(readFileSync(fixturePath("workbooks/libreoffice_part_library.xlsx")));
  const SHEET = "xl/worksheets/sheet1.xml";
  const damaged = (fault: string) =>
    `The workbook is damaged or incomplete: its zip entry ${SHEET} ${fault}. Save it again from the spreadsheet program and import that copy.`;

  it.each([
    ["its sheet's deflate stream ending at a row's end", () => {
      const files = unzipSync(REAL());
      const whole = files[SHEET];
      // Its last row left out: the rows before it would read as a whole sheet.
      const cut = new TextDecoder().decode(whole).lastIndexOf("<row ");
      const zip = zipSync({ ...files, [SHEET]: whole.subarray(0, cut) });
      setZipEntryField(zip, SHEET, "size", whole.length);
      return { zip: setZipEntryField(zip, SHEET, "crc", crc32(whole)), fault: `holds ${cut.toLocaleString()} of 4,193 bytes` };
    }],
    ["a digit of its sheet changed where the package stores it uncompressed", () => {
      const zip = zipSync(unzipSync(REAL()), { level: 0 });
      const { dataStart, compressedSize } = zipEntryPlace(zip, SHEET);
      // One byte a character: the offset in the text is the offset in the bytes.
      const value = new TextDecoder("latin1").decode(zip.subarray(dataStart, dataStart + compressedSize)).search(/<v>\d/);
      zip[dataStart + value + "<v>".length] ^= 0x08;
      return { zip, fault: "is damaged (CRC)" };
    }],
  ])("refuses a real workbook with %s, naming the part", (_what, make) => {
    const { zip, fault } = make();
    const path = join(mkdtempSync(join(tmpdir(), "ov-workbook-")), "damaged.xlsx");
    writeFileSync(path, zip);
    expect(() => execFileSync("unzip", ["-tq", path], { stdio: "pipe" }), "unzip -t finds it too").toThrow();
    expect(readPartWorkbook(zip)).toEqual({ ok: false, error: damaged(fault) });
  });
});

describe("readPartWorkbook of a package that expands too far", () => {
  const GIB = 1024 * 1024 * 1024;
  const rows = [["PN", "Power"], ["R1", 0.5]];
  /** Our own workbook with the given parts added (or replaced), compressed. */
  const withParts = (parts: Record<string, Uint8Array>) => zipSync({ ...unzipSync(buildXlsx({ name: "Sheet1", rows })), ...parts });

  /** Sets the uncompressed size that the local and central headers of entry `name` declare. */
  const declare = (zip: Uint8Array, name: string, size: number) => setZipEntryField(zip, name, "size", size);

  const sheet = "xl/worksheets/sheet1.xml";
  it.each([
    // What a bomb declares: refused by its directory, before anything is inflated.
    ["one entry that declares 1.5 GiB", () => declare(withParts({}), sheet, 1.5 * GIB), WORKBOOK_EXPANDS_TOO_FAR_TEXT],
    ["entries that together declare more than the bound", () =>
      declare(declare(withParts({ "xl/a.xml": strToU8("<a/>") }), "xl/a.xml", MAX_WORKBOOK_INFLATED_BYTES / 2 + 1), sheet, MAX_WORKBOOK_INFLATED_BYTES / 2),
      WORKBOOK_EXPANDS_TOO_FAR_TEXT],
    // One that declares less than it holds: refused as soon as it inflates past that.
    ["an entry that holds more than it declares", () => declare(withParts({ "xl/big.xml": new Uint8Array(4 << 20) }), "xl/big.xml", 1000),
      "The workbook is damaged or incomplete: its zip entry xl/big.xml holds more than the 1,000 bytes it declares. Save it again from the spreadsheet program and import that copy."],
  ])("refuses %s", (_what, bytes, error) => {
    const workbook = bytes();
    expect(workbook.length).toBeLessThan(64 * 1024);
    expect(readPartWorkbook(workbook)).toEqual({ ok: false, error });
  });

  it("neither counts nor inflates pictures, which hold no cell values", () => {
    const picture = declare(withParts({ "xl/media/image1.png": new Uint8Array(1000) }), "xl/media/image1.png", 1.5 * GIB);
    expect(readOk(picture)).toEqual([{ partNumber: "R1", power: 0.5 }]);
  });

  it("hands the general reader only the parts it counted, so a sheet the quick reader declines still reads", () => {
    // "1,5" is no number for the quick reader; the workbook library reads it as 1.
    const sheetXml =
      '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' +
      '<row r="1"><c r="A1" t="inlineStr"><is><t>PN</t></is></c><c r="B1" t="inlineStr"><is><t>Power</t></is></c></row>' +
      '<row r="2"><c r="A2" t="inlineStr"><is><t>R1</t></is></c><c r="B2" t="n"><v>1,5</v></c></row></sheetData></worksheet>';
    const workbook = declare(withParts({ [sheet]: strToU8(sheetXml), "xl/media/image1.png": new Uint8Array(10) }), "xl/media/image1.png", 1.5 * GIB);
    expect(readOk(workbook)).toEqual([{ partNumber: "R1", power: 1 }]);
  });
});

describe("buildPartLibraryWorkbook", () => {
  it("writes the template: one sheet with the title row and the column widths", () => {
    const workbook = XLSX.read(buildPartLibraryWorkbook(), { type: "array", cellStyles: true });
    expect(workbook.SheetNames).toEqual([PART_LIBRARY_SHEET_NAME]);
    const sheet = workbook.Sheets[PART_LIBRARY_SHEET_NAME];
    expect(XLSX.utils.sheet_to_json(sheet, { header: 1 })).toEqual([PART_WORKBOOK_TITLES]);
    expect(sheet["!cols"]?.map((column) => column.wch)).toEqual([14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 20]);
  });

  it("writes numbers as number cells, texts as text cells and absent values as no cell", () => {
    const bytes = buildPartLibraryWorkbook([["0402", null, "Cap", 0.25, null, null, null, null, null, null, 0, null, null]]);
    const sheet = XLSX.read(bytes, { type: "array" }).Sheets[PART_LIBRARY_SHEET_NAME];
    expect(sheet.A2).toMatchObject({ t: "s", v: "0402" });
    expect(sheet.B2).toBeUndefined();
    expect(sheet.D2).toMatchObject({ t: "n", v: 0.25 });
    expect(sheet.K2).toMatchObject({ t: "n", v: 0 });
    expect(sheet.L2).toBeUndefined();
  });

  it("gives back texts that look like escapes, control characters and markup as they were", () => {
    const texts = ["_x0041_", "x_x005F_y", "bell\u0007 nul\u0000 us\u001F", "lone\rcr", "<&>\"'", "tab\tlf\n", " edge "];
    const library = texts.map((description, i) => record(i + 1, { description, vendorCode: description }));
    const bytes = buildPartLibraryWorkbook(library.map(partRecordToWorkbookRow));
    expect(readOk(bytes)).toEqual(library.map(asInput));
  });

  it("gives back the same records when its workbook is read again", () => {
    const library = [
      record(1, { partNumber: "0402-10K", vendorCode: "YAG", description: "Resistor, 1%", power: 0.0625, rjb: 0 }),
      record(2, { partNumber: "U1", power: 1.2345678901234, rjc: 3.5, tjLimit: 125, tcLimit: 0, height: 1.2 }),
      record(3, { partNumber: "X9", packageType: "QFN", footprint: "QFN-48", materialName: "FR4" }),
      record(4, { partNumber: "M1", thermalModelPath: "C:\\models\\m1.step", description: "  padded  " }),
      record(5, { partNumber: "Z0", power: -1e-9, height: 1e21 }),
    ];
    const bytes = buildPartLibraryWorkbook(library.map(partRecordToWorkbookRow));
    expect(readOk(bytes)).toEqual(library.map(asInput));
  });
});
