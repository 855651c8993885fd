// The interface's readers of outside input, each as one function of the file's text or
// bytes, for the fuzzer. Each adapter runs the reader as the program does (the IDF import
// builds the project; an opened project file is normalised and written again; an ODB++
// archive is read, previewed and built into a project) and returns what it gave.

import { readArchiveBytes } from "../lib/archive/archive";
import { ByteBudget } from "../lib/archive/archiveLimits";
import { decompressLzw } from "../lib/archive/lzw";
import { buildIdfProject } from "../lib/idf/importProject";
import { normalizePcbProject } from "../lib/model/normalize";
import { readOvprojText } from "../lib/model/projectFile";
import { serializeOvprojDocument, writeOvprojTextAtOnce } from "../testSupport/model/testOvprojText";
import { buildOdbProject } from "../lib/odb/odbProject";
import { previewFromEntries } from "../lib/odb/preview";
import { encodeText } from "../lib/archive/archiveEntry";
import { openLayerFeatures } from "../lib/odb/layerFeatures";
import { rasteriseDrawing } from "../lib/export/featureRaster";
import { gridOver } from "../lib/export/layerMapGrid";
import { readPartWorkbook } from "../lib/library/partWorkbook";
import { importRowsProblem } from "../lib/library/partTextBounds";
import { splitLines } from "../lib/core/textLines";
import { strToU8, zipSync } from "fflate";

const SMALL_BOARD = `.HEADER
BOARD_FILE 3.0 "fuzz" 2024/01/01.12:00:00 1
board MM
.END_HEADER
.BOARD_OUTLINE UNOWNED
1.6
0 0 0 0
0 10 0 0
0 10 5 0
0 0 5 0
.END_BOARD_OUTLINE
.PLACEMENT
PKG PN U1
1 1 0 0 TOP PLACED
.END_PLACEMENT
`;

// A file refused with a message (a text over its bound) is the import's answer, not a fault.
export function idfBoard(text: string): unknown {
  return failedWithMessage(() => buildIdfProject({ emnText: text, emnFileName: "fuzz.emn", empText: null }));
}

export function idfLibrary(text: string): unknown {
  return failedWithMessage(() => buildIdfProject({ emnText: SMALL_BOARD, emnFileName: "fuzz.emn", empText: text }));
}

export function projectFile(text: string): unknown {
  const reading = readOvprojText(text);
  if (!reading.ok) return reading;
  const project = normalizePcbProject(reading.document.project);
  // The page writes the file a batch of entries at a time: that text must be the one-call text.
  const savedAt = new Date(0);
  const written = writeOvprojTextAtOnce(project, savedAt);
  if (written.pieces.join("") !== serializeOvprojDocument(project, savedAt)) throw new Error("The text written in batches is not the one-call text");
  return { project, digest: written.digest };
}

/** A ZIP by its signature, else a gzip tar: the container the bytes claim to be. */
const archiveName = (bytes: Uint8Array) => (bytes[0] === 0x50 && bytes[1] === 0x4b ? "fuzz.zip" : "fuzz.tgz");

/** Small caps, so that one mutant that claims gigabytes does not time the run out. */
const FUZZ_LIMITS = { maxTotalBytes: 64 * 1024 * 1024, maxEntries: 20_000 };

/**
 * A broken archive fails with a message: that is the reader's answer, not a fault. Faults of
 * the code itself (a TypeError, a RangeError) still go to the fuzzer.
 */
function failedWithMessage<T>(read: () => T): T | { failed: string } {
  try {
    return read();
  } catch (error) {
    if (error instanceof TypeError || error instanceof RangeError || error instanceof ReferenceError || !(error instanceof Error)) throw error;
    return { failed: error.message };
  }
}

export function odbArchive(bytes: Uint8Array): unknown {
  return failedWithMessage(() => readArchiveBytes(archiveName(bytes), bytes, { limits: FUZZ_LIMITS }).entries.map((entry) => [entry.path, entry.data.length]));
}

export function odbPreview(bytes: Uint8Array): unknown {
  return failedWithMessage(() => {
    const contents = readArchiveBytes(archiveName(bytes), bytes, { limits: FUZZ_LIMITS });
    const preview = previewFromEntries(contents.entries, "auto", undefined, contents);
    return { preview, project: buildOdbProject(preview, "fuzz.tgz").project };
  });
}

/**
 * An ODB++ product's files in one text, each after a line "==> path <==" (as `tail` heads the
 * files it shows), previewed and built into a project as an archive of those files is: the
 * mutations reach the texts themselves, which they seldom do through an archive's bytes.
 */
export function odbProductText(text: string): unknown {
  const entries: { path: string; lines: string[] }[] = [];
  for (const line of splitLines(text)) {
    if (line.startsWith("==> ") && line.endsWith(" <==")) entries.push({ path: line.slice(4, -4), lines: [] });
    else entries.at(-1)?.lines.push(line);
  }
  return failedWithMessage(() => {
    const preview = previewFromEntries(entries.map(({ path, lines }) => ({ path, data: encodeText(lines.join("\n")) })), "auto");
    return { preview, project: buildOdbProject(preview, "fuzz.tgz").project };
  });
}

/** A file stored in the `compress` format (".Z"), decoded as the archive's reader decodes one. */
export function compressedEntry(bytes: Uint8Array): unknown {
  return failedWithMessage(() => decompressLzw(bytes, new ByteBudget(FUZZ_LIMITS)).length);
}

/** One layer's features text, drawn onto a map grid over 100 × 80 mm as the layer map draws it. */
export function odbLayerFeatures(text: string): unknown {
  const layer = openLayerFeatures([{ path: "job/steps/pcb/layers/top/features", data: encodeText(text) }]).drawing("top");
  const grid = gridOver({ minX: -10, minY: -10, maxX: 90, maxY: 70 });
  const mask = new Uint8Array(grid.columns * grid.rows);
  rasteriseDrawing(grid, layer.drawing, mask);
  return { shapes: layer.drawing.count, covered: mask.reduce((sum, cell) => sum + cell, 0), unknown: [...layer.unknownSymbols] };
}

const SPREADSHEET = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const PACKAGE_RELATIONSHIPS = "http://schemas.openxmlformats.org/package/2006/relationships";

/**
 * A workbook's first sheet and its shared strings in one text (the strings from the first
 * "<sst" on), packed into a workbook of one sheet and read as the part-library import reads
 * a chosen workbook: the quick reader, and the general one where it gives up.
 */
export function partWorkbook(text: string): unknown {
  const at = text.indexOf("<sst");
  const files = {
    "[Content_Types].xml": strToU8('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
    "_rels/.rels": strToU8(`<Relationships xmlns="${PACKAGE_RELATIONSHIPS}"><Relationship Id="r1" Type="${RELATIONSHIPS}/officeDocument" Target="xl/workbook.xml"/></Relationships>`),
    "xl/workbook.xml": strToU8(`<workbook xmlns="${SPREADSHEET}" xmlns:r="${RELATIONSHIPS}"><sheets><sheet name="Parts" sheetId="1" r:id="rId1"/></sheets></workbook>`),
    "xl/_rels/workbook.xml.rels": strToU8(
      `<Relationships xmlns="${PACKAGE_RELATIONSHIPS}"><Relationship Id="rId1" Type="${RELATIONSHIPS}/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="${RELATIONSHIPS}/sharedStrings" Target="sharedStrings.xml"/></Relationships>`,
    ),
    "xl/worksheets/sheet1.xml": strToU8(at < 0 ? text : text.slice(0, at)),
    "xl/sharedStrings.xml": strToU8(at < 0 ? `<sst xmlns="${SPREADSHEET}"/>` : text.slice(at)),
  };
  const reading = readPartWorkbook(zipSync(files));
  if (!reading.ok) return reading;
  // A number field that reads as no number is NaN in its row by design, and the import
  // refuses the row by it: what the import does with the rows is returned, not the rows.
  return { rows: reading.rows.length, notes: reading.notes, refused: importRowsProblem(reading.rows) };
}
