// Small text rules the ODB++ readers share: paths matched by folder names, the UNITS line,
// number tokens.

import { isOutOfFieldRange, unreadFieldsText } from "../core/fieldRange";
import { mmPerUnit } from "../core/unitWords";
import type { ImportIssue } from "../import/issues";
import { readFieldNumber } from "../import/numbers";
import { tokenizeLine } from "../import/tokenize";

export { tokenizeLine, unreadFieldsText };

/** The token as a finite number (the whole token a decimal number within the field rule, `readFieldNumber`), else NaN. */
export function finiteNumber(token: string | undefined): number {
  return token === undefined ? Number.NaN : readFieldNumber(token);
}

/** The tokens that read as finite numbers, in order. */
export function numbersOf(tokens: readonly string[]): number[] {
  const numbers: number[] = [];
  for (const token of tokens) {
    const value = finiteNumber(token);
    if (!Number.isNaN(value)) numbers.push(value);
  }
  return numbers;
}

/**
 * The tokens that are numbers, in order, each with its value: NaN for a number the field rule
 * refuses (not finite, too large, a word such as NaN or inf), so that such a token keeps its
 * place among the numbers, to be said, instead of moving the next number into it.
 */
export function numberSlotsOf(tokens: readonly string[]): Array<{ token: string; value: number }> {
  const slots: Array<{ token: string; value: number }> = [];
  for (const token of tokens) {
    const value = finiteNumber(token);
    if (!Number.isNaN(value)) slots.push({ token, value });
    else if (isOutOfFieldRange(token)) slots.push({ token, value: Number.NaN });
  }
  return slots;
}

/** Where a reader of one file of a product names the values it dropped or replaced. */
export interface ValueIssueSink {
  /** The file's path in the archive. */
  path: string;
  issues: ImportIssue[];
}

/** A message said where it stands: "steps/pcb/layers/top/features line 12: …". */
export function placedText(path: string, lineNumber: number, message: string): string {
  return `${path} line ${lineNumber}: ${message}`;
}

/** Adds the issue of a value dropped or replaced on a line of the sink's file (1-based line number). */
export function addValueIssue(
  sink: ValueIssueSink | undefined,
  issue: { level: ImportIssue["level"]; code: string; message: string; lineNumber: number; line: string },
): void {
  sink?.issues.push({ ...issue, message: placedText(sink.path, issue.lineNumber, issue.message) });
}

const WHOLE_NUMBER = /^\d+$/;

/** One attribute of a record: its number in the file's attribute table, and its value unless it is a flag. */
export interface RecordAttribute {
  id: number;
  value?: string;
}

/**
 * The attributes of a record line: the items after its first ";", split at "," and at a further
 * ";" (where newer writers start the record's ID=), each a whole number alone (a flag) or with
 * "=" and its value, trimmed. Items of another form are left out.
 */
export function recordAttributes(line: string): RecordAttribute[] {
  const cut = line.indexOf(";");
  if (cut < 0) return [];
  const attributes: RecordAttribute[] = [];
  for (const item of line.slice(cut + 1).split(/[;,]/)) {
    const equals = item.indexOf("=");
    const idText = (equals < 0 ? item : item.slice(0, equals)).trim();
    if (!WHOLE_NUMBER.test(idText)) continue;
    const id = Number(idText);
    attributes.push(equals < 0 ? { id } : { id, value: item.slice(equals + 1).trim() });
  }
  return attributes;
}

const PLAIN_DECIMAL = /^[+-]?\d+(?:\.\d+)?$/;

/** Optional sign, digits, optional decimal part: nothing else. */
export function isPlainDecimal(token: string | undefined): boolean {
  return token !== undefined && PLAIN_DECIMAL.test(token);
}

const UNITS_LINE = /^[ \t]*UNITS[ \t]*=[ \t]*([A-Za-z]+)/im;

/** The word of the first UNITS = word line, upper-cased; undefined without one. */
export function unitsWord(text: string): string | undefined {
  const match = UNITS_LINE.exec(text);
  return match ? match[1].toUpperCase() : undefined;
}

/**
 * Millimetres per unit of a unit word by the one table of unit words (lib/core/unitWords):
 * the UNITS lines of a product's files and the unit words written after numbers. A word the
 * table does not know counts as mm.
 */
export function unitWordFactor(word: string): number {
  return mmPerUnit(word) ?? 1;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/**
 * A test of paths, ignoring case, that end in the given folder pattern; the pattern's first
 * folder stands at the path's start or after a "/". `{step}` and `{layer}` match one folder
 * name each and are captured in that order.
 */
export function pathEndingPattern(pattern: string): RegExp {
  const source = pattern
    .split("/")
    .map((part) => (part === "{step}" || part === "{layer}" || part === "{name}" ? "([^/]+)" : escapeRegExp(part)))
    .join("/");
  return new RegExp(`(?:^|/)${source}$`, "i");
}

const STEP_OF = /(?:^|\/)steps\/([^/]+)/i;

/** The folder after the first "steps" folder of a path, or undefined outside one. */
export function stepOfPath(path: string): string | undefined {
  const match = STEP_OF.exec(path);
  return match ? match[1] : undefined;
}
