// The board thickness written as an attribute (.board_thickness, PCB_THICKNESS, ...).

import { entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { asProduct, fileUnitOf, type OdbProduct, type ProductUnits } from "./product";

const BOARD_FORM = /(?:^|[^A-Za-z0-9_])(?:BOARD|PCB)(?:_|[ \t]*)THICKNESS(?![A-Za-z0-9_])[=: \t]+([+-]?\d+(?:\.\d+)?)[ \t]*(MM|MIL|UM|\u00b5m|INCH|IN)?(?![A-Za-z])/i;
const PLAIN_FORM = /^THICKNESS(?![A-Za-z0-9_])[=: \t]+([+-]?\d+(?:\.\d+)?)[ \t]*(MM|MIL|UM|\u00b5m|INCH|IN)?(?![A-Za-z])/i;
const MAX_THICKNESS_MM = 100;

function isCandidatePath(path: string): boolean {
  return /\/main\.eda$/i.test(path) || /.\/(?:profile|outline)(?:\/|$)/i.test(path) || /(?:^|\/)misc\/attrlist$/i.test(path);
}

function valueMm(number: string, unit: string | undefined, fileFactor: number): number | undefined {
  const value = Number(number);
  if (!Number.isFinite(value) || value <= 0) return undefined;
  const word = (unit ?? "").toUpperCase();
  let mm: number;
  if (word === "MM") mm = value;
  else if (word === "MIL") mm = value * 0.0254;
  else if (word === "IN" || word === "INCH") mm = value * 25.4;
  else if (word === "UM" || word === "\u039cM" || unit === "\u00b5m" || unit === "\u00b5M") mm = value * 0.001;
  else mm = value * fileFactor;
  return mm > 0 && mm < MAX_THICKNESS_MM ? mm : undefined;
}

/** The thickness one file gives: a board form at once, else its first plain THICKNESS line. */
export function thicknessOfText(text: string, units: ProductUnits): number | undefined {
  const { factor } = fileUnitOf(text, units);
  let remembered: number | undefined;
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#") || line.startsWith(";")) continue;
    const board = BOARD_FORM.exec(line);
    if (board) {
      const value = valueMm(board[1], board[2], factor);
      if (value !== undefined) return value;
      continue;
    }
    const plain = PLAIN_FORM.exec(line);
    if (plain && remembered === undefined) remembered = valueMm(plain[1], plain[2], factor);
  }
  return remembered;
}

/** The explicit board thickness in mm: the first candidate file that yields one decides. */
export function extractThicknessFromEntries(source: OdbProduct | readonly ArchiveEntry[]): number | undefined {
  const product = asProduct(source);
  for (const entry of product.entries) {
    if (!isCandidatePath(entry.path)) continue;
    const value = thicknessOfText(entryText(entry), product.units);
    if (value !== undefined) return value;
  }
  return undefined;
}
