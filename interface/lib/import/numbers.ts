// The number reading shared by the format readers (IDF and ODB++), and the IDF files' number
// writing. Every numeric field of a file is read one way, the whole field as a decimal number
// within the field rule: "10mm", "12,5" and "0x10" are no number, said by the reader as such
// (`unreadNumberReason`), never read as 10, 12 or 16. The readers never throw: a field that
// does not read gives NaN, which the callers test with Number.isFinite.

import { MAX_FIELD_MAGNITUDE, unreadNumberReason, withinFieldRange } from "../core/fieldRange";
import { readDecimalText } from "../core/numberText";

export { MAX_FIELD_MAGNITUDE, unreadNumberReason };

/**
 * A field of a file as a number: the whole field, white space around it ignored, written as
 * a decimal number (`readDecimalText`) no larger in magnitude than `MAX_FIELD_MAGNITUDE`;
 * NaN otherwise ("1.6mm", "abc", "0x10", "1e308", the empty field).
 */
export function readFieldNumber(field: string | null | undefined): number {
  return withinFieldRange(readDecimalText(field ?? ""));
}

/**
 * A number in the fixed 6-decimal form of IDF files. Texts are read as decimals; a value that is
 * not finite becomes 0. Negative zero is written "0.000000", while a negative value that
 * rounds to zero keeps its sign ("-0.000000").
 */
export function formatIdfNumber(value: number | string | null | undefined): string {
  // Written values may be larger than a field may be read as.
  const number = typeof value === "number" ? value : readDecimalText(value ?? "");
  if (!Number.isFinite(number)) return "0.000000";
  if (Math.abs(number) >= 1e21) {
    // toFixed falls back to exponent notation this far out; IDF wants plain digits.
    return BigInt(Math.round(number)).toString() + ".000000";
  }
  return number.toFixed(6);
}
