import * as XLSX from "@e965/xlsx";
import { readFileSync } from "node:fs";
import { strToU8, zipSync } from "fflate";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { readPackageFirstSheet, readWorkbookPackage } from "./xlsxReader";
import { buildXlsx } from "./xlsxWriter";

/** The first sheet as the workbook import reads it: the package's parts, then its quick reader. */
const readXlsxFirstSheet = (bytes: Uint8Array) => readPackageFirstSheet(readWorkbookPackage(bytes));

const MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const PKG = "http://schemas.openxmlformats.org/package/2006/relationships";

/** A package as some other writer lays it out: the given sheets (in workbook order) and shared strings. */
function workbookPackage(options: { sheets: { name: string; file: string; xml: string; head?: string }[]; strings?: string; absoluteTargets?: boolean; prefix?: string; relsAfter?: string }): Uint8Array {
  const p = options.prefix ? `${options.prefix}:` : "";
  const ns = options.prefix ? `xmlns:${options.prefix}="${MAIN}"` : `xmlns="${MAIN}"`;
  const target = (path: string) => (options.absoluteTargets ? `/xl/${path}` : path);
  const rels = options.sheets.map(
    (sheet, i) => `<Relationship Id="rId${i + 7}" Type="${REL}/worksheet" Target="${target(`worksheets/${sheet.file}`)}"/>`,
  );
  if (options.strings !== undefined) rels.push(`<Relationship Id="rId99" Type="${REL}/sharedStrings" Target="${target("sharedStrings.xml")}"/>`);
  const files: Record<string, Uint8Array> = {
    "[Content_Types].xml": strToU8('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
    "_rels/.rels": strToU8(`<?xml version="1.0"?><Relationships xmlns="${PKG}"><Relationship Id="r1" Type="${REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>`),
    "xl/workbook.xml": strToU8(
      `<?xml version="1.0"?><${p}workbook ${ns} xmlns:rel="${REL}"><${p}sheets>` +
        options.sheets.map((sheet, i) => `<${p}sheet name="${sheet.name}" sheetId="${i + 1}" rel:id="rId${i + 7}"/>`).join("") +
        `</${p}sheets></${p}workbook>`,
    ),
    "xl/_rels/workbook.xml.rels": strToU8(`<?xml version="1.0"?><Relationships xmlns="${PKG}">${rels.join("")}</Relationships>${options.relsAfter ?? ""}`),
  };
  for (const sheet of options.sheets) {
    files[`xl/worksheets/${sheet.file}`] = strToU8(`<?xml version="1.0"?><${p}worksheet ${ns}>${sheet.head ?? ""}<${p}sheetData>${sheet.xml}</${p}sheetData></${p}worksheet>`);
  }
  if (options.strings !== undefined) files["xl/sharedStrings.xml"] = strToU8(`<?xml version="1.0"?><${p}sst ${ns}>${options.strings}</${p}sst>`);
  return zipSync(files);
}

/** The values of the cells, by reference, as this reader gives them. */
function quickCells(bytes: Uint8Array): Record<string, unknown> {
  const sheet = readXlsxFirstSheet(bytes);
  if (!sheet || "refusal" in sheet) throw new Error("not read");
  const out: Record<string, unknown> = {};
  sheet.rows.forEach((row, r) => row?.forEach((cell, c) => (out[XLSX.utils.encode_cell({ r, c })] = cell.v)));
  return out;
}

/** The same as the general workbook reader gives them (errors and empty cells left out). */
function libraryCells(bytes: Uint8Array): Record<string, unknown> {
  const sheet = XLSX.read(bytes, { type: "array", dense: true, cellDates: false }).Sheets;
  const first = Object.values(sheet)[0];
  const out: Record<string, unknown> = {};
  (first["!data"] ?? []).forEach((row, r) =>
    row?.forEach((cell, c) => {
      if (cell && cell.t !== "e" && cell.t !== "z" && cell.v !== undefined) out[XLSX.utils.encode_cell({ r, c })] = cell.v;
    }),
  );
  return out;
}

function sheetJsBytes(rows: unknown[][], bookSST: boolean): Uint8Array {
  const workbook = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(workbook, XLSX.utils.aoa_to_sheet(rows), "S");
  return new Uint8Array(XLSX.write(workbook, { type: "array", bookType: "xlsx", bookSST }) as ArrayBuffer);
}

const ROWS = [
  ["PN", "Description", "Power", "Flag"],
  ["R1", "Resistor & <thin> \"1%\"", 0.0625, true],
  [1234, "_x0041_ and bell\u0007", -1e-9, false],
  ["C1", null, 1e21, null],
];

describe("readPackageFirstSheet", () => {
  it.each([
    ["the workbook library's shared strings", () => sheetJsBytes(ROWS, true)],
    ["the workbook library's formula-text cells", () => sheetJsBytes(ROWS, false)],
    ["our own writer's inline texts", () => buildXlsx({ name: "S", rows: ROWS.map((row) => row.map((v) => (typeof v === "boolean" ? Number(v) : v))) })],
    ["LibreOffice Calc 7.4", () => new Uint8Array(readFileSync(fixturePath("workbooks/libreoffice_part_library.xlsx")))],
  ])("reads the cells of %s as the workbook library does", (_writer, bytes) => {
    const workbook = bytes();
    expect(quickCells(workbook)).toEqual(libraryCells(workbook));
  });

  it("reads prefixed elements, cells without references, rich and phonetic texts, every value kind", () => {
    const bytes = workbookPackage({
      prefix: "x",
      absoluteTargets: true,
      strings:
        '<x:si><x:t>PN</x:t></x:si>' +
        '<x:si><x:r><x:rPr><x:b/></x:rPr><x:t xml:space="preserve">Bold </x:t></x:r><x:r><x:t>part &#x41;&#66;</x:t></x:r><x:rPh sb="0" eb="1"><x:t>ruby</x:t></x:rPh></x:si>' +
        "<x:si/>",
      sheets: [
        {
          name: "Parts",
          file: "sheet7.xml",
          xml:
            '<x:row r="2"><x:c t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c><x:c t="b"><x:v>1</x:v></x:c></x:row>' +
            '<x:row><x:c r="A3" t="str"><x:f>A2&amp;"x"</x:f><x:v>PNx</x:v></x:c><x:c r="C3" t="e"><x:v>#N/A</x:v></x:c>' +
            '<x:c r="D3" t="d"><x:v>2024-01-01T00:00:00</x:v></x:c><x:c r="E3" s="3"/><x:c r="F3" t="inlineStr"><x:is><x:t>in&lt;line</x:t></x:is></x:c>' +
            '<x:c r="G3"><x:v>  2.5E-3 </x:v></x:c><x:c r="H3" t="s"><x:v>2</x:v></x:c></x:row>',
        },
      ],
    });
    expect(quickCells(bytes)).toEqual({ A2: "PN", B2: "Bold part AB", C2: true, A3: "PNx", C3: "#N/A", D3: 45292, F3: "in<line", G3: 0.0025, H3: "" });
    expect(readXlsxFirstSheet(bytes)).toMatchObject({ startRow: 1, startColumn: 0 });
  });

  it("takes the first sheet in the workbook's order, whatever its file is called", () => {
    const bytes = workbookPackage({
      sheets: [
        { name: "Wanted", file: "sheet2.xml", xml: '<row r="1"><c r="B1"><v>2</v></c></row>' },
        { name: "Other", file: "sheet1.xml", xml: '<row r="1"><c r="A1"><v>1</v></c></row>' },
      ],
    });
    expect(quickCells(bytes)).toEqual({ B1: 2 });
  });

  // Each shape was once read by a pattern that, failing, began again at every later place.
  it.each<[string, { head?: string; strings?: string; cell?: string; after?: string; relsAfter?: string }, Record<string, unknown>]>([
    ["a dimension tag repeated, none closed with a range", { head: "<dimension <dimension <dimension " }, { A1: "PN", B1: 1, C1: "x" }],
    ["runs never closed in an inline string", { cell: '<c r="C1" t="inlineStr"><is><t>a<t>b<t>c</is></c>' }, { A1: "PN", B1: 1, C1: "" }],
    ["phonetic guides never closed", { strings: "<si><t>PN</t></si><si><rPh><rPh><t>x</t></si>" }, { A1: "PN", B1: 1, C1: "x" }],
    ["values repeated in one cell, never closed", { cell: '<c r="C1"><v>2<v>3<v></c>' }, { A1: "PN", B1: 1 }],
    ["an inline string never closed", { cell: '<c r="C1" t="inlineStr"><is><is><t>x</t></c>' }, { A1: "PN", B1: 1 }],
    ["a shared string never closed, self-closing ones after it", { strings: "<si><t>PN</t></si><si><t>x<si/><si/>" }, { A1: "PN", B1: 1, C1: "" }],
    ["relationship tags after the list, never closed", { relsAfter: '<Relationship <Relationship Id="rId1"' }, { A1: "PN", B1: 1, C1: "x" }],
    ["cell tags never closed before the end of the data", { after: '<c <c <c r="Z9"' }, { A1: "PN", B1: 1, C1: "x" }],
    ["a self-closing run before a closed one", { strings: '<si><t>PN</t></si><si><t xml:space="preserve"/><r><t>x</t></r></si>' }, { A1: "PN", B1: 1, C1: "x" }],
  ])("reads a sheet with %s", (_shape, parts, cells) => {
    const xml = `<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>1</v></c>${parts.cell ?? '<c r="C1" t="s"><v>1</v></c>'}</row>${parts.after ?? ""}`;
    const strings = parts.strings ?? "<si><t>PN</t></si><si><t>x</t></si>";
    const bytes = workbookPackage({ strings, relsAfter: parts.relsAfter, sheets: [{ name: "S", file: "s.xml", xml, head: parts.head }] });
    expect(quickCells(bytes)).toEqual(cells);
  });

  it.each([
    ["a zip that holds no workbook", zipSync({ "a.txt": strToU8("hello") })],
    ["a cell type it does not know", workbookPackage({ sheets: [{ name: "S", file: "s.xml", xml: '<row r="1"><c r="A1" t="q"><v>1</v></c></row>' }] })],
  ])("leaves %s to the general reader", (_name, bytes) => {
    expect(readXlsxFirstSheet(bytes)).toBeNull();
  });

  // The cell's text is lost: read as empty, a sheet of parts would lose its part numbers without a word.
  it.each([
    ["an index past the list", "<si><t>a</t></si>", '<row r="1"><c r="A1"><v>1</v></c><c r="B1" t="s"><v>4</v></c></row>', "cell B1 of its first sheet names shared text 4, and the workbook holds 1 (numbered from 0)"],
    ["an index in a sheet without its list of texts", undefined, '<row r="7"><c r="C7" t="s"><v>0</v></c></row>', "cell C7 of its first sheet names shared text 0, and the workbook holds none"],
    ["an index that is no whole number", "<si><t>a</t></si>", '<row><c t="s"><v>-1</v></c><c t="s"><v>x</v></c></row>', "cell A1 of its first sheet names shared text -1, and the workbook holds 1 (numbered from 0)"],
  ])("refuses a workbook with %s, naming the cell", (_name, strings, xml, refusal) => {
    expect(readXlsxFirstSheet(workbookPackage({ strings, sheets: [{ name: "S", file: "s.xml", xml }] }))).toEqual({ refusal: `The workbook is damaged: ${refusal}.` });
  });

  it("never gets a broken zip: its package does not read", () => {
    expect(() => readWorkbookPackage(new Uint8Array([0x50, 0x4b, 3, 4, 1, 2, 3]))).toThrow();
  });
});
