// Number readings shared by the format readers (IDF and ODB++), and the IDF files' number
// writing. The readers never throw: a field that does not read gives NaN, which the callers test with Number.isFinite.

import { leadingDecimalText, MAX_FIELD_MAGNITUDE, unreadNumberReason, withinFieldRange as withinRange } from "../core/fieldRange";

export { MAX_FIELD_MAGNITUDE, unreadNumberReason };

/**
 * The longest leading decimal number of a field, white space before it ignored:
 * "1.6mm" reads 1.6, "abc" reads NaN.
 */
export function readLeadingNumber(field: string | null | undefined): number {
  const leading = leadingDecimalText((field ?? "").trimStart());
  return leading !== null ? withinRange(Number(leading)) : Number.NaN;
}

/**
 * The whole field as a numeric literal: surrounding white space ignored, empty text reads 0,
 * 0x/0o/0b integers accepted, "1.6mm" reads NaN.
 */
export function readWholeNumber(field: string | number | null | undefined): number {
  return withinRange(typeof field === "number" ? field : Number(field ?? ""));
}

/** Base-10 integer from the field's leading digits ("2.7" reads 2), NaN without digits. */
export function readLeadingInteger(field: string | null | undefined): number {
  return withinRange(Number.parseInt((field ?? "").trim(), 10));
}

/**
 * A number in the fixed 6-decimal form of IDF files. Texts are read whole; a value that is
 * not finite becomes 0. Negative zero is written "0.000000", while a negative value that
 * rounds to zero keeps its sign ("-0.000000").
 */
export function formatIdfNumber(value: number | string | null | undefined): string {
  // Written values may be larger than a field may be read as.
  const number = typeof value === "number" ? value : Number(value ?? "");
  if (!Number.isFinite(number)) return "0.000000";
  if (Math.abs(number) >= 1e21) {
    // toFixed falls back to exponent notation this far out; IDF wants plain digits.
    return BigInt(Math.round(number)).toString() + ".000000";
  }
  return number.toFixed(6);
}
