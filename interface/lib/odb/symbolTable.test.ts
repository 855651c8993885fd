// The one reader of a features file's symbol table, and the readers it serves: the layers'
// drawing, the drill holes and the re-export's keep of user symbols. The Horizon product's
// drill layer sizes its holes by its round symbols alone (it has no tools file): each way a
// writer may write its "$3 r3400.000 M" line gives the holes and drawing of the line as written.

import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { readArchive, writeArchive } from "../archive/archive";
import { encodeText, entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { exportFloefdOdbArchive } from "../export/floefdOdb";
import type { ImportIssue } from "../import/issues";
import { entriesOf } from "../../testSupport/odb/testEntries";
import { readOdbDrillHoles } from "./drill";
import { openLayerFeatures } from "./layerFeatures";
import { splitLines } from "../core/textLines";
import { readSymbolLine, readSymbolTable } from "./symbolTable";

describe("readSymbolLine", () => {
  it.each([
    ["$3 r3400.000 M ;0=0", { serial: 3, name: "r3400.000", unitMark: "M" }],
    ["$1 r1000 # pad", { serial: 1, name: "r1000" }],
    ["$1 r1000;0=1", { serial: 1, name: "r1000" }],
    ["$1 r1000 I 0", { serial: 1, name: "r1000", unitMark: "I" }],
    ["$1 r1000 m", { serial: 1, name: "r1000", unitMark: "M" }],
    ["$1.0 name", { serial: 1, name: "name" }],
    ["$+1 name", { serial: 1, name: "name" }],
    ["$1\u00a0r1000\u00a0M", { serial: 1, name: "r1000", unitMark: "M" }],
    ["\t $12 PAD_A", { serial: 12, name: "PAD_A" }],
  ])("reads %j", (line, read) => {
    expect(readSymbolLine(line)).toEqual(read);
  });

  it.each(["$x r10", "$-1 r10", "$1.5 r10", "$1e0 r10", "$1", "$1 ;0=1", "$", "P 1 1 0 P 0 0"])("reads no symbol from %j", (line) => {
    expect(readSymbolLine(line)).toBeNull();
  });
});

describe("readSymbolTable", () => {
  it("reads every symbol line whatever its line ends, and names by line those that give none", () => {
    const table = readSymbolTable("UNITS=MM\r$0 r100\r$x r200\r\n$1 s300\nP 0 0 0 P 0 0\r$2");
    expect([...table.bySerial.values()]).toEqual([
      { serial: 0, name: "r100", lineNumber: 2 },
      { serial: 1, name: "s300", lineNumber: 4 },
    ]);
    expect(table.unread).toEqual([
      { lineNumber: 3, line: "$x r200" },
      { lineNumber: 6, line: "$2" },
    ]);
  });
});

const PRODUCT = "hz_enmity44.tgz";
const DRILLS = "hz_enmity44/steps/enmity44/layers/drills/features";
const WRITTEN = "$3 r3400.000 M";
const entries = await readArchive(new File([readFileSync(fixturePath(`odb/${PRODUCT}`))], PRODUCT));
const drillText = entryText(entries.find((entry) => entry.path === DRILLS) as ArchiveEntry);
// The product ends its lines with a carriage return and a line feed.
const drillLines = splitLines(drillText);

/** The product with its drill layer's text changed. */
function withDrills(change: (text: string) => string): ArchiveEntry[] {
  return entries.map((entry) => (entry.path === DRILLS ? { path: DRILLS, data: encodeText(change(drillText)) } : entry));
}

function drillHoles(source: readonly ArchiveEntry[]) {
  const issues: ImportIssue[] = [];
  const answer = readOdbDrillHoles(source, "enmity44", { mechanicalOnly: true, issues });
  return { holes: answer.holes, issues: issues.map((issue) => issue.message) };
}

const drawingOf = (source: readonly ArchiveEntry[]) => openLayerFeatures(source).drawing("drills");

describe("the symbol table of every reader of a features file", () => {
  const asWritten = drillHoles(entries);
  const drawnAsWritten = drawingOf(entries);

  it("reads the product's mounting holes as written", () => {
    expect(drillLines).toContain(WRITTEN);
    expect(asWritten.holes.filter((hole) => hole.dia === 3.4)).toHaveLength(22);
    expect(asWritten.issues).toEqual([]);
    expect(drawnAsWritten.warnings).toEqual([]);
  });

  it.each([
    ["attributes after its unit", "$3 r3400.000 M ;0=0"],
    ["a comment after its name", "$3 r3400.000 # pad"],
    ["attributes right after its name", "$3 r3400.000;0=1"],
    ["a word after its unit", "$3 r3400.000 M 0"],
    ["its number written with a fraction", "$3.0 r3400.000 M"],
    ["its number written with a sign", "$+3 r3400.000 M"],
    ["no-break spaces between its words", "$3\u00a0r3400.000\u00a0M"],
  ])("reads the line with %s as the line as written", (_label, line) => {
    const changed = withDrills((text) => text.replace(WRITTEN, line));
    expect(drillHoles(changed)).toEqual(asWritten);
    const drawn = drawingOf(changed);
    expect(drawn.drawing.values).toEqual(drawnAsWritten.drawing.values);
    expect(drawn.warnings).toEqual([]);
  });

  it.each([
    ["carriage returns alone", "\r"],
    ["line feeds alone", "\n"],
  ])("reads a file whose lines end in %s as the file as written", (_label, end) => {
    const changed = withDrills(() => drillLines.join(end));
    expect(drillHoles(changed)).toEqual(asWritten);
    expect(drawingOf(changed).drawing.values).toEqual(drawnAsWritten.drawing.values);
  });

  it("names the line it cannot read and the pads whose symbol it leaves undefined, by file and line", () => {
    const changed = withDrills((text) => text.replace(WRITTEN, "$x r3400.000 M"));
    const line = drillLines.indexOf(WRITTEN) + 1;
    const firstPad = drillLines.findIndex((text) => /^P \S+ \S+ 3 /.test(text)) + 1;
    const unread = `${DRILLS} line ${line}: the symbol table line "$x r3400.000 M" gives no symbol (a whole number and a name); `;
    const undefinedPads = `${DRILLS} line ${firstPad}: symbol number 3 is not in the file's symbol table; it and 21 more features whose symbol the table does not define are not read`;
    const { holes, issues } = drillHoles(changed);
    expect(holes.filter((hole) => hole.dia === 3.4)).toEqual([]);
    expect(issues).toEqual([`${unread}the holes drawn with it are not read`, undefinedPads]);
    expect(drawingOf(changed).warnings).toEqual([`${unread}the features drawn with it are not drawn`, undefinedPads]);
  });

  it.each([
    ["$0.0 PAD_A", "job/symbols/pad_a/features"],
    ["$+0 PAD_A ;0=1", "job/symbols/pad_a/features"],
    ["$0\u00a0PAD_A", "job/symbols/pad_a/features"],
  ])("keeps in the re-export the user symbol a kept layer names as %j", async (line, kept) => {
    const files = {
      "job/matrix/matrix": "LAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=TOP\n}\n",
      "job/misc/info": "UNITS=MM\n",
      "job/steps/pcb/eda/data": "CMP REFDES=U1 PKG=QFN32\n",
      "job/steps/pcb/layers/top/features": `UNITS=MM\n${line}\n$x junk\nP 1 1 0 P 0 0\n`,
      "job/symbols/pad_a/features": "UNITS=MM\n$0 rect500x300\nP 0 0 0 P 0 0\n",
    };
    const source = new File([writeArchive(entriesOf(files), "job.tgz") as BlobPart], "job.tgz");
    const result = await exportFloefdOdbArchive(source, { exportMode: "thermal-layers", thermalTable: { byKey: new Map(), byUpper: new Map() } });
    const written = await readArchive(new File([result.blob], "out.tgz"));
    expect(written.map((entry) => entry.path)).toContain(kept);
    expect(result.warnings).toEqual(['job/steps/pcb/layers/top/features line 3: the symbol table line "$x junk" gives no symbol (a whole number and a name); a user symbol it names is not kept']);
  });
});
