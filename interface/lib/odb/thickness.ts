// The board thickness written as an attribute (.board_thickness, PCB_THICKNESS, ...).

import { entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { BOARD_VALUE_RANGES, fieldRangeReason } from "../core/fieldRange";
import { UNIT_WORD_PATTERN } from "../core/unitWords";
import { addValueIssue, finiteNumber, unitWordFactor, type ValueIssueSink } from "./odbText";
import { asProduct, fileUnitOf, type OdbProduct, type ProductUnits } from "./product";
import type { ImportIssue } from "../import/issues";
import { splitLines } from "../core/textLines";

// The number may carry an exponent, so that 1e308 is read (and refused) whole rather than
// missed, and may be a word for no finite number (NaN, inf), which is refused as such.
const NUMBER_AND_UNIT = `[=: \\t]+([+-]?(?:\\d+(?:\\.\\d+)?(?:e[+-]?\\d+)?|nan|inf(?:inity)?))[ \\t]*(${UNIT_WORD_PATTERN})?(?![A-Za-z])`;
const BOARD_FORM = new RegExp(`(?:^|[^A-Za-z0-9_])(?:BOARD|PCB)(?:_|[ \\t]*)THICKNESS(?![A-Za-z0-9_])${NUMBER_AND_UNIT}`, "i");
const PLAIN_FORM = new RegExp(`^THICKNESS(?![A-Za-z0-9_])${NUMBER_AND_UNIT}`, "i");

function isCandidatePath(path: string): boolean {
  return /\/main\.eda$/i.test(path) || /.\/(?:profile|outline)(?:\/|$)/i.test(path) || /(?:^|\/)misc\/attrlist$/i.test(path);
}

/**
 * A thickness as written, in mm by its unit word or else the file's unit: the value, or why
 * it is no board's thickness, as the board file's reader says it ("-1.6; Board thickness must
 * be a number from 0 to 100 mm", "NaN is not a number"). A thickness of 0 gives the board none.
 */
function thicknessMm(number: string, unit: string | undefined, fileFactor: number): { mm: number } | { reason: string } {
  const value = finiteNumber(number);
  const scale = unit === undefined ? fileFactor : unitWordFactor(unit);
  const reason = fieldRangeReason(number, value, BOARD_VALUE_RANGES.thicknessMm, scale);
  if (reason !== null) return { reason };
  return value === 0 ? { reason: `${number} gives the board no thickness` } : { mm: value * scale };
}

/**
 * The thickness one file gives: a board form at once, else its first plain THICKNESS line.
 * A value that is no board's thickness (not a number, not finite, negative, 0, over the
 * board's range) is ignored and named in `sink`.
 */
export function thicknessOfText(text: string, units: ProductUnits, sink?: ValueIssueSink): number | undefined {
  const { factor } = fileUnitOf(text, units);
  let remembered: number | undefined;
  const lines = splitLines(text);
  const read = (match: RegExpExecArray, index: number): number | undefined => {
    const reading = thicknessMm(match[1], match[2], factor);
    if ("mm" in reading) return reading.mm;
    const message = `Invalid board thickness: ${reading.reason}; ignored`;
    addValueIssue(sink, { level: "warning", code: "BOARD_THICKNESS_INVALID", message, lineNumber: index + 1, line: lines[index] });
    return undefined;
  };
  for (let index = 0; index < lines.length; index += 1) {
    const line = lines[index].trim();
    if (line === "" || line.startsWith("#") || line.startsWith(";")) continue;
    const board = BOARD_FORM.exec(line);
    if (board) {
      const value = read(board, index);
      if (value !== undefined) return value;
      continue;
    }
    const plain = PLAIN_FORM.exec(line);
    if (plain && remembered === undefined) remembered = read(plain, index);
  }
  return remembered;
}

/**
 * The explicit board thickness in mm: the first candidate file that yields one decides.
 * Values of the files read that are no board's thickness are named in `issues`.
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
