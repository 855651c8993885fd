// An exported workbook opened by another reader: LibreOffice converts it to CSV and the
// cells must be the ones written. Needs Debian's libreoffice-calc-nogui (scripts/setup.sh).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { buildPartLibraryWorkbook } from "./partWorkbook";
import { PART_WORKBOOK_TITLES } from "./partWorkbookColumns";

const work = mkdtempSync(join(tmpdir(), "ov-workbook-lo-"));
afterAll(() => rmSync(work, { recursive: true, force: true }));

/** The workbook's first sheet as LibreOffice reads it, one array of cells per line. */
function convertedCells(bytes: Uint8Array): string[][] {
  const file = join(work, "Part Library.xlsx");
  writeFileSync(file, bytes);
  execFileSync(
    "soffice",
    [`-env:UserInstallation=file://${join(work, "profile")}`, "--headless", "--convert-to", "csv", "--outdir", work, file],
    { stdio: "pipe", timeout: 120_000 },
  );
  return csvCells(readFileSync(join(work, "Part Library.csv"), "utf8"));
}

/** CSV as LibreOffice writes it: fields quoted when they hold a comma, quote or line break. */
function csvCells(csv: string): string[][] {
  const lines: string[][] = [];
  let line: string[] = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < csv.length; i += 1) {
    const char = csv[i];
    if (quoted) {
      if (char === '"' && csv[i + 1] === '"') {
        field += '"';
        i += 1;
      } else if (char === '"') quoted = false;
      else field += char;
    } else if (char === '"') quoted = true;
    else if (char === ",") {
      line.push(field);
      field = "";
    } else if (char === "\n" || (char === "\r" && csv[i + 1] === "\n")) {
      if (char === "\r") i += 1;
      line.push(field);
      lines.push(line);
      line = [];
      field = "";
    } else field += char;
  }
  if (field !== "" || line.length > 0) lines.push([...line, field]);
  return lines;
}

describe("buildPartLibraryWorkbook", () => {
  it("writes a workbook that LibreOffice opens with the titles and cells in place", () => {
    const cells = convertedCells(
      buildPartLibraryWorkbook([
        ["U1", "VC-7", "MCU", 1.25, 12.5, 4, 125, 105, "QFN", "QFN-48", 0.9, "FR4", "/models/u1.step"],
        ["0402", null, null, 0.0625, null, null, null, null, null, null, null, null, null],
      ]),
    );
    expect(cells).toEqual([
      [...PART_WORKBOOK_TITLES],
      ["U1", "VC-7", "MCU", "1.25", "12.5", "4", "125", "105", "QFN", "QFN-48", "0.9", "FR4", "/models/u1.step"],
      ["0402", "", "", "0.0625", "", "", "", "", "", "", "", "", ""],
    ]);
  }, 120_000);

  it("writes texts that LibreOffice reads as they were: escape look-alikes, control characters, markup", () => {
    const texts = ["_x0041_", "x_x005F_y", "bell\u0007 us\u001F", "lone\rcr", '<&>"\'', "tab\tlf\nend", " edge "];
    const cells = convertedCells(buildPartLibraryWorkbook(texts.map((text, i) => [`P${i}`, null, text])));
    expect(cells.slice(1).map((row) => row[2])).toEqual(texts);
  }, 120_000);
});
