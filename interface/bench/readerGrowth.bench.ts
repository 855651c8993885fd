// How the interface's readers of outside files grow with their input: each case is a small
// valid file with one part of it repeated n times the way a hostile file would (a block
// never closed, an element repeated, loops or layers by the thousand), read as the import
// reads it, at n, 4n and 16n in one run. A reader that walks its text once prints a ratio
// 16n/n near 16; one that searches again for each record prints one near 256.
// Node's engine is not the web view's, so the figures show growth, not the window's times.
//
//   npm run bench:reader-growth
//   SCALE=0.1 npm run bench:reader-growth        (every n a tenth: quick, or for slow builds)
//   CASES=matrix,workbook npm run bench:reader-growth   (cases whose name holds a word)

import { zipSync } from "fflate";
import { afterAll, bench, describe } from "vitest";
import { caseCollisions, encodeText, type ArchiveEntry } from "../lib/archive/archiveEntry";
import { buildIdfProject } from "../lib/idf/importProject";
import { readPartWorkbook } from "../lib/library/partWorkbook";
import { buildOdbProject } from "../lib/odb/odbProject";
import { previewFromEntries } from "../lib/odb/preview";
import { machineReferenceMs } from "../testSupport/bench/machineReference";

const SCALE = Number(process.env.SCALE ?? 1);
const WANTED = (process.env.CASES ?? "").split(",").filter((word) => word !== "");

// ---- ODB++: a small product, one of its files given the repeated part ----

const MATRIX_ROWS = ["TOP:SIGNAL", "CORE:DIELECTRIC", "BOTTOM:SIGNAL"]
  .map((row, index) => `LAYER {\nROW=${index + 1}\nCONTEXT=BOARD\nTYPE=${row.split(":")[1]}\nNAME=${row.split(":")[0]}\n}\n`)
  .join("");
const EDA_DATA = "UNITS=MM\nHDR growth\n# PKG 0\nPKG BODY 1.27 -1 -1 1 1\nRC -1 -1 2 2\nPIN 1 T -0.5 0 0 U U\nCR -0.5 0 0.2\n";
const COMPONENTS = "UNITS=MM\n@0 .comp_height\n# CMP 0\nCMP 0 10 10 0 N U1 PN-1 ;0=1.2\nPRP PART_NUMBER 'PN-1'\nTOP 0 9.5 10 0 N 1 0 1\n#\n";

function odbProduct(changes: Record<string, string> = {}): Record<string, string> {
  return {
    "job/misc/info": "UNITS=MM\nSAVE_APP=Growth Writer\n",
    "job/matrix/matrix": MATRIX_ROWS,
    "job/steps/pcb/profile": "UNITS=MM\nOB 0 0 I\nOS 100 0\nOS 100 100\nOS 0 100\nOE\n",
    "job/steps/pcb/eda/data": EDA_DATA,
    "job/steps/pcb/layers/comp_+_top/components": COMPONENTS,
    ...changes,
  };
}

const entriesOf = (files: Record<string, string>): ArchiveEntry[] => Object.entries(files).map(([path, text]) => ({ path, data: encodeText(text) }));
/** The ODB++ import as the window runs it: the preview in its worker, then the project built on the page. */
const importOdb = (entries: ArchiveEntry[]) => buildOdbProject(previewFromEntries(entries, "auto"), "growth.tgz");

/** A profile of a 100 mm board with k small square slots in rows, none touching another. */
function slotProfile(k: number): string {
  const columns = Math.ceil(Math.sqrt(k));
  const pitch = 90 / columns;
  const side = pitch * 0.4;
  const lines = ["UNITS=MM", "OB 0 0 I", "OS 100 0", "OS 100 100", "OS 0 100", "OE"];
  for (let i = 0; i < k; i += 1) {
    const x = 5 + (i % columns) * pitch;
    const y = 5 + Math.floor(i / columns) * pitch;
    lines.push(`OB ${x} ${y} H`, `OS ${x} ${y + side}`, `OS ${x + side} ${y + side}`, `OS ${x + side} ${y}`, "OE");
  }
  return lines.join("\n") + "\n";
}

/** A package body of one island around k holes, or of k islands, in the package's own mm. */
function packageBody(k: number, kind: "holes" | "islands"): string {
  const columns = Math.ceil(Math.sqrt(k));
  const pitch = 2 / columns;
  const side = pitch * 0.4;
  const lines = ["UNITS=MM", "HDR growth", "# PKG 0", "PKG BODY 1.27 -1 -1 1 1", "CT"];
  if (kind === "holes") lines.push("OB -1 -1 I", "OS -1 1", "OS 1 1", "OS 1 -1", "OE");
  for (let i = 0; i < k; i += 1) {
    const x = -1 + (i % columns) * pitch + pitch * 0.3;
    const y = -1 + Math.floor(i / columns) * pitch + pitch * 0.3;
    lines.push(`OB ${x} ${y} ${kind === "holes" ? "H" : "I"}`, `OS ${x} ${y + side}`, `OS ${x + side} ${y + side}`, `OS ${x + side} ${y}`, "OE");
  }
  lines.push("CE", "PIN 1 T -0.5 0 0 U U", "CR -0.5 0 0.2", "");
  return lines.join("\n");
}

/** k layers in the matrix, each with an attribute list. */
function manyLayers(k: number): Record<string, string> {
  const files: Record<string, string> = {};
  const rows: string[] = [];
  for (let i = 0; i < k; i += 1) {
    const name = `l${i}`;
    rows.push(`LAYER {\nROW=${i + 1}\nCONTEXT=BOARD\nTYPE=${i % 2 === 0 ? "SIGNAL" : "DIELECTRIC"}\nNAME=${name.toUpperCase()}\n}\n`);
    files[`job/steps/pcb/layers/${name}/attrlist`] = `UNITS=MM\n.layer_thickness = ${i % 2 === 0 ? 0.035 : 0.1}\n`;
  }
  return odbProduct({ "job/matrix/matrix": rows.join(""), ...files });
}

/** The k-th of the names that differ from "collisions" only by letter case. */
function caseVariant(base: string, k: number): string {
  let name = "";
  for (let at = 0; at < base.length; at += 1) name += (k >> at) & 1 ? base[at].toUpperCase() : base[at];
  return name;
}

// ---- IDF: a board outline of k cut-outs ----

/** k square cut-outs (loops 1 to k) in a grid from (start, start) over a square of `span`, each `fill` of its place wide. */
function pushCutOuts(lines: string[], k: number, start: number, span: number, fill: number): void {
  const columns = Math.ceil(Math.sqrt(k));
  const pitch = span / columns;
  const side = pitch * fill;
  for (let i = 0; i < k; i += 1) {
    const x = start + (i % columns) * pitch;
    const y = start + Math.floor(i / columns) * pitch;
    const loop = i + 1;
    lines.push(`${loop} ${x} ${y} 0`, `${loop} ${x + side} ${y} 0`, `${loop} ${x + side} ${y + side} 0`, `${loop} ${x} ${y + side} 0`, `${loop} ${x} ${y} 0`);
  }
}

function idfBoard(k: number): string {
  const lines = [".HEADER", 'BOARD_FILE 3.0 "Growth" 2026/01/01.00:00:00 1', "growth MM", ".END_HEADER", ".BOARD_OUTLINE MCAD", "1.6"];
  lines.push("0 0 0 0", "0 100 0 0", "0 100 100 0", "0 0 100 0", "0 0 0 0");
  pushCutOuts(lines, k, 5, 90, 0.4);
  lines.push(".END_BOARD_OUTLINE", ".PLACEMENT", "PKG PN U1", "1 1 0 0 TOP PLACED", ".END_PLACEMENT", "");
  return lines.join("\n");
}

/** A board outline: one loop going round its square k times over (the same edges again and again). */
function idfRetracedOutline(k: number): string {
  const lines = [".HEADER", 'BOARD_FILE 3.0 "Growth" 2026/01/01.00:00:00 1', "growth MM", ".END_HEADER", ".BOARD_OUTLINE MCAD", "1.6"];
  for (let i = 0; i < k; i += 1) lines.push("0 0 0 0", "0 100 0 0", "0 100 100 0", "0 0 100 0");
  lines.push("0 0 0 0", ".END_BOARD_OUTLINE", "");
  return lines.join("\n");
}

/** A round board of 4k points around k square cut-outs. */
function idfRoundBoard(k: number): string {
  const lines = [".HEADER", 'BOARD_FILE 3.0 "Growth" 2026/01/01.00:00:00 1', "growth MM", ".END_HEADER", ".BOARD_OUTLINE MCAD", "1.6"];
  for (let i = 0; i < 4 * k; i += 1) {
    const angle = (2 * Math.PI * i) / (4 * k);
    lines.push(`0 ${50 + 50 * Math.cos(angle)} ${50 + 50 * Math.sin(angle)} 0`);
  }
  lines.push("0 100 50 0");
  pushCutOuts(lines, k, 20, 60, 0.3);
  lines.push(".END_BOARD_OUTLINE", "");
  return lines.join("\n");
}

/** k placements without a reference designator, each given a key of its own. */
function idfUnnamedPlacements(k: number): string {
  const lines = [".HEADER", 'BOARD_FILE 3.0 "Growth" 2026/01/01.00:00:00 1', "growth MM", ".END_HEADER", ".BOARD_OUTLINE MCAD", "1.6"];
  lines.push("0 0 0 0", "0 100 0 0", "0 100 100 0", "0 0 100 0", "0 0 0 0", ".END_BOARD_OUTLINE", ".PLACEMENT");
  for (let i = 0; i < k; i += 1) lines.push("PKG PN NOREFDES", `${(i % 100) + 0.5} ${Math.floor(i / 100) % 100} 0 0 TOP PLACED`);
  lines.push(".END_PLACEMENT", "");
  return lines.join("\n");
}

/** k component layers in the matrix, one component on each. */
function manyComponentLayers(k: number): Record<string, string> {
  const files = odbProduct();
  let matrix = MATRIX_ROWS;
  for (let i = 0; i < k; i += 1) {
    matrix += `LAYER {\nROW=${i + 4}\nCONTEXT=BOARD\nTYPE=COMPONENT\nNAME=COMP_${i}\n}\n`;
    files[`job/steps/pcb/layers/comp_${i}/components`] = `UNITS=MM\nCMP 0 ${(i % 90) + 5} ${Math.floor(i / 90) % 90 + 5} 0 N U${i} PN-1\n`;
  }
  files["job/matrix/matrix"] = matrix;
  return files;
}

/** A KiCad product of k components, each with its fabrication outline drawn around it. */
function kicadFabOutlines(k: number): Record<string, string> {
  const columns = Math.ceil(Math.sqrt(k));
  const pitch = 90 / columns;
  const side = pitch * 0.5;
  const components = ["UNITS=MM"];
  const fab = ["UNITS=MM", "$0 r100"];
  for (let i = 0; i < k; i += 1) {
    const x = 5 + (i % columns) * pitch;
    const y = 5 + Math.floor(i / columns) * pitch;
    components.push(`CMP 0 ${x + side / 2} ${y + side / 2} 0 N U${i} PN-1`);
    fab.push(`L ${x} ${y} ${x + side} ${y} 0 P 0`, `L ${x + side} ${y} ${x + side} ${y + side} 0 P 0`, `L ${x + side} ${y + side} ${x} ${y + side} 0 P 0`, `L ${x} ${y + side} ${x} ${y} 0 P 0`);
  }
  return odbProduct({
    "job/misc/info": "UNITS=MM\nSAVE_APP=KiCad EDA\n",
    "job/matrix/matrix": MATRIX_ROWS + "LAYER {\nROW=4\nCONTEXT=BOARD\nTYPE=DOCUMENT\nNAME=F.FAB\n}\n",
    "job/steps/pcb/layers/comp_+_top/components": components.join("\n") + "\n",
    "job/steps/pcb/layers/f.fab/features": fab.join("\n") + "\n",
  });
}

/** k layers in the matrix and a stackup text giving each a thickness. */
function stackupText(k: number): Record<string, string> {
  const rows: string[] = [];
  const text: string[] = [];
  for (let i = 0; i < k; i += 1) {
    rows.push(`LAYER {\nROW=${i + 1}\nCONTEXT=BOARD\nTYPE=${i % 2 === 0 ? "SIGNAL" : "DIELECTRIC"}\nNAME=L${i}\n}\n`);
    text.push(`L${i} thk=0.1`);
  }
  return odbProduct({ "job/matrix/matrix": rows.join(""), "job/misc/stackup": text.join("\n") + "\n" });
}

// ---- Workbook: one sheet of two rows, one of its parts given the repeated piece ----

const WORKBOOK_PARTS = {
  contentTypes: `<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>`,
  rootRels: `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>`,
  workbook: `<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Parts" sheetId="1" r:id="rId1"/></sheets></workbook>`,
  workbookRels: (extra = "") =>
    `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>${extra}`,
  strings: (extra = "") => `<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Part Number</t></si><si><t>Power</t></si>${extra}</sst>`,
  sheet: ({ dimension = '<dimension ref="A1:B2"/>', cell = '<c r="A2" t="inlineStr"><is><t>PN-1</t></is></c>', tail = "" } = {}) =>
    `<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">${dimension}<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row><row r="2">${cell}<c r="B2"><v>0.5</v></c></row>${tail}</sheetData></worksheet>`,
};

function workbook(parts: { sheet?: string; strings?: string; workbookRels?: string } = {}): Uint8Array {
  const text = (value: string) => encodeText(value);
  return zipSync({
    "[Content_Types].xml": text(WORKBOOK_PARTS.contentTypes),
    "_rels/.rels": text(WORKBOOK_PARTS.rootRels),
    "xl/workbook.xml": text(WORKBOOK_PARTS.workbook),
    "xl/_rels/workbook.xml.rels": text(parts.workbookRels ?? WORKBOOK_PARTS.workbookRels()),
    "xl/sharedStrings.xml": text(parts.strings ?? WORKBOOK_PARTS.strings()),
    "xl/worksheets/sheet1.xml": text(parts.sheet ?? WORKBOOK_PARTS.sheet()),
  });
}

// ---- The cases ----

interface GrowthCase {
  name: string;
  /** What n counts. */
  unit: string;
  n: number;
  build(n: number): unknown;
  read(input: unknown): unknown;
}

const odb = (name: string, unit: string, n: number, files: (k: number) => Record<string, string>): GrowthCase => ({
  name: `ODB++ ${name}`,
  unit,
  n,
  build: (k) => entriesOf(files(k)),
  read: (input) => importOdb(input as ArchiveEntry[]),
});

const idf = (name: string, unit: string, n: number, build: (k: number) => string): GrowthCase => ({
  name: `IDF ${name}`,
  unit,
  n,
  build,
  read: (input) => buildIdfProject({ emnText: input as string, emnFileName: "growth.emn", empText: null }),
});

const xlsx = (name: string, n: number, parts: (k: number) => Parameters<typeof workbook>[0]): GrowthCase => ({
  name: `workbook ${name}`,
  unit: "repeats",
  n,
  build: (k) => workbook(parts(k)),
  read: (input) => readPartWorkbook(input as Uint8Array),
});

const CASES: GrowthCase[] = [
  odb("matrix: LAYER { never closed", "LAYER lines", 4_000, (k) => odbProduct({ "job/matrix/matrix": MATRIX_ROWS + "LAYER {\n".repeat(k) })),
  odb("CMP attribute: ;0=a, blanks, b", "blanks", 16_000, (k) => odbProduct({ "job/steps/pcb/layers/comp_+_top/components": COMPONENTS.replace(";0=1.2", `;0=a${" ".repeat(k)}b`) })),
  {
    name: "archive names differing by letter case (caseCollisions)",
    unit: "entries",
    n: 2_000,
    build: (k) => Array.from({ length: k }, (_, i) => `job/extra/${caseVariant("collisionsofnames", i)}`),
    read: (input) => caseCollisions(input as string[]),
  },
  odb("names differing by letter case, whole import", "entries", 2_000, (k) => {
    const files = odbProduct();
    for (let i = 0; i < k; i += 1) files[`job/extra/${caseVariant("collisionsofnames", i)}`] = "x";
    return files;
  }),
  odb("package body: holes in one island", "holes", 1_000, (k) => odbProduct({ "job/steps/pcb/eda/data": packageBody(k, "holes") })),
  odb("package body: islands", "islands", 1_000, (k) => odbProduct({ "job/steps/pcb/eda/data": packageBody(k, "islands") })),
  odb("profile: slots that cross nothing", "slots", 1_000, (k) => odbProduct({ "job/steps/pcb/profile": slotProfile(k) })),
  odb("profile: a hole drawn again", "copies", 250, (k) => odbProduct({ "job/steps/pcb/profile": "UNITS=MM\nOB 0 0 I\nOS 100 0\nOS 100 100\nOS 0 100\nOE\n" + "OB 10 10 H\nOS 10 20\nOS 20 20\nOS 20 10\nOE\n".repeat(k) })),
  odb("layers with attribute lists (attrlistOf)", "layers", 1_000, manyLayers),
  odb("stackup text, a line per layer", "layers", 2_000, stackupText),
  odb("component layers, one component each", "layers", 1_000, manyComponentLayers),
  odb("KiCad fabrication outlines", "components", 500, kicadFabOutlines),
  idf(".BOARD_OUTLINE: cut-out loops", "loops", 1_000, idfBoard),
  idf(".BOARD_OUTLINE: a round board around cut-outs", "cut-outs", 500, idfRoundBoard),
  idf(".BOARD_OUTLINE: one loop round the same edges", "rounds", 500, idfRetracedOutline),
  idf(".PLACEMENT: placements without a reference designator", "placements", 1_000, idfUnnamedPlacements),
  xlsx("<dimension  repeated", 4_000, (k) => ({ sheet: WORKBOOK_PARTS.sheet({ dimension: "<dimension ".repeat(k) }) })),
  xlsx("<t> runs in one inline string", 4_000, (k) => ({ sheet: WORKBOOK_PARTS.sheet({ cell: `<c r="A2" t="inlineStr"><is>${"<t>".repeat(k)}</is></c>` }) })),
  xlsx("<rPh> never closed", 4_000, (k) => ({ strings: WORKBOOK_PARTS.strings(`<si>${"<rPh>".repeat(k)}<t>x</t></si>`) })),
  xlsx("<v> repeated in one cell", 4_000, (k) => ({ sheet: WORKBOOK_PARTS.sheet({ cell: `<c r="A2">${"<v>".repeat(k)}</c>` }) })),
  xlsx("<is> never closed", 4_000, (k) => ({ sheet: WORKBOOK_PARTS.sheet({ cell: `<c r="A2" t="inlineStr">${"<is>".repeat(k)}</c>` }) })),
  xlsx("<si> never closed", 4_000, (k) => ({ strings: WORKBOOK_PARTS.strings("<si>".repeat(k)) })),
  xlsx("<Relationship  after </Relationships>", 4_000, (k) => ({ workbookRels: WORKBOOK_PARTS.workbookRels("<Relationship ".repeat(k)) })),
  xlsx("<c  before </sheetData>", 4_000, (k) => ({ sheet: WORKBOOK_PARTS.sheet({ tail: "<c ".repeat(k) }) })),
];

// ---- Timing ----

/** Milliseconds of one read: repeated until 100 ms have passed, so that fast reads time well. */
function timeOf(item: GrowthCase, input: unknown): number {
  let runs = 0;
  const start = performance.now();
  let elapsed: number;
  do {
    item.read(input);
    runs += 1;
    elapsed = performance.now() - start;
  } while (elapsed < 100);
  return elapsed / runs;
}

const rows: string[] = [];
const chosen = CASES.filter((item) => WANTED.length === 0 || WANTED.some((word) => item.name.toLowerCase().includes(word.toLowerCase())));

describe(`reader growth, n × ${SCALE}`, () => {
  const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
  for (const item of chosen) {
    let done = false;
    bench(item.name, () => {
      if (done) return;
      done = true;
      const n = Math.max(1, Math.round(item.n * SCALE));
      // A first read at n compiles the reader, so that n is not timed cold.
      item.read(item.build(n));
      const times = [n, 4 * n, 16 * n].map((size) => timeOf(item, item.build(size)));
      const ms = (value: number) => (value < 10 ? value.toFixed(2) : value.toFixed(0));
      rows.push(`| ${item.name} | ${n.toLocaleString("en-US")} ${item.unit} | ${times.map(ms).join(" | ")} | ${(times[2] / times[0]).toFixed(1)} |`);
    }, once);
  }
});

afterAll(() => {
  const reference = machineReferenceMs();
  console.log(
    [
      "",
      "| case | n | n (ms) | 4n (ms) | 16n (ms) | 16n / n |",
      "|---|---:|---:|---:|---:|---:|",
      ...rows,
      "",
      `machine reference (10^7 additions): ${reference.toFixed(1)} ms`,
    ].join("\n"),
  );
});
