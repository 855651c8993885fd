// The board thickness written as an attribute (.board_thickness, PCB_THICKNESS, ...).

import { entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { BOARD_VALUE_RANGES, isOutOfFieldRange, unreadNumberReason } from "../core/fieldRange";
import { UNIT_WORD_PATTERN } from "../core/unitWords";
import { addValueIssue, unitWordFactor, type ValueIssueSink } from "./odbText";
import { asProduct, fileUnitOf, type OdbProduct, type ProductUnits } from "./product";
import type { ImportIssue } from "../import/issues";
import { splitLines } from "../core/textLines";

// The number may carry an exponent, so that 1e308 is read (and refused) whole rather than missed.
const NUMBER_AND_UNIT = `[=: \\t]+([+-]?\\d+(?:\\.\\d+)?(?:e[+-]?\\d+)?)[ \\t]*(${UNIT_WORD_PATTERN})?(?![A-Za-z])`;
const BOARD_FORM = new RegExp(`(?:^|[^A-Za-z0-9_])(?:BOARD|PCB)(?:_|[ \\t]*)THICKNESS(?![A-Za-z0-9_])${NUMBER_AND_UNIT}`, "i");
const PLAIN_FORM = new RegExp(`^THICKNESS(?![A-Za-z0-9_])${NUMBER_AND_UNIT}`, "i");

function isCandidatePath(path: string): boolean {
  return /\/main\.eda$/i.test(path) || /.\/(?:profile|outline)(?:\/|$)/i.test(path) || /(?:^|\/)misc\/attrlist$/i.test(path);
}

function valueMm(number: string, unit: string | undefined, fileFactor: number): number | undefined {
  const value = Number(number);
  if (!Number.isFinite(value) || value <= 0) return undefined;
  const mm = value * (unit === undefined ? fileFactor : unitWordFactor(unit));
  // A thickness of 0 is no thickness: the board then gives none.
  return mm > 0 && mm <= BOARD_VALUE_RANGES.thicknessMm.max ? mm : undefined;
}

/**
 * The thickness one file gives: a board form at once, else its first plain THICKNESS line.
 * A value that is not finite or too large is ignored and named in `sink`.
 */
export function thicknessOfText(text: string, units: ProductUnits, sink?: ValueIssueSink): number | undefined {
  const { factor } = fileUnitOf(text, units);
  let remembered: number | undefined;
  const lines = splitLines(text);
  const refused = (number: string, index: number): boolean => {
    if (!isOutOfFieldRange(number)) return false;
    const message = `Invalid board thickness: ${unreadNumberReason(number, true)}; ignored`;
    addValueIssue(sink, { level: "warning", code: "BOARD_THICKNESS_INVALID", message, lineNumber: index + 1, line: lines[index] });
    return true;
  };
  for (let index = 0; index < lines.length; index += 1) {
    const line = lines[index].trim();
    if (line === "" || line.startsWith("#") || line.startsWith(";")) continue;
    const board = BOARD_FORM.exec(line);
    if (board) {
      const value = refused(board[1], index) ? undefined : valueMm(board[1], board[2], factor);
      if (value !== undefined) return value;
      continue;
    }
    const plain = PLAIN_FORM.exec(line);
    if (plain && remembered === undefined && !refused(plain[1], index)) remembered = valueMm(plain[1], plain[2], factor);
  }
  return remembered;
}

/**
 * The explicit board thickness in mm: the first candidate file that yields one decides.
 * Values of the files read that are not finite or too large are named in `issues`.
 */
export function extractThicknessFromEntries(source: OdbProduct | readonly ArchiveEntry[], issues?: ImportIssue[]): number | undefined {
  const product = asProduct(source);
  for (const entry of product.entries) {
    if (!isCandidatePath(entry.path)) continue;
    const value = thicknessOfText(entryText(entry), product.units, issues && { path: entry.path, issues });
    if (value !== undefined) return value;
  }
  return undefined;
}
