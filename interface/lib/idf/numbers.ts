// Number readings and writings shared by the IDF readers and writers. The readers never
// throw: a field that does not read gives NaN, which the callers test with Number.isFinite.

const LEADING_DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;

/**
 * The largest magnitude a field may hold. Far beyond any board in any unit, yet small
 * enough that scaling to millimetres and the geometry built on the values (arc centres,
 * extents, areas) stay finite: a larger value reads as not a number, so the reader
 * reports the field as invalid instead of storing a value no project can hold.
 */
export const MAX_FIELD_MAGNITUDE = 1e15;

function withinRange(value: number): number {
  return Math.abs(value) <= MAX_FIELD_MAGNITUDE ? value : Number.NaN;
}

/**
 * The longest leading decimal number of a field, white space before it ignored:
 * "1.6mm" reads 1.6, "abc" reads NaN.
 */
export function readLeadingNumber(field: string | null | undefined): number {
  const match = LEADING_DECIMAL.exec((field ?? "").trimStart());
  return match ? withinRange(Number(match[0])) : Number.NaN;
}

/**
 * The whole field as a numeric literal: surrounding white space ignored, empty text reads 0,
 * 0x/0o/0b integers accepted, "1.6mm" reads NaN.
 */
export function readWholeNumber(field: string | number | null | undefined): number {
  return withinRange(typeof field === "number" ? field : Number(field ?? ""));
}

/**
 * Why a field gave no number, for the diagnostics to name the value that was dropped or
 * replaced: "1e308 is larger than 1e15 in magnitude", "1e999 is not a finite number",
 * "abc is not a number", "the field is missing". `whole` reads the field as
 * `readWholeNumber` does, else as `readLeadingNumber`.
 */
export function unreadNumberReason(field: string | null | undefined, whole = false): string {
  const text = (field ?? "").trim();
  if (text.length === 0 && !whole) return "the field is missing";
  const match = whole ? null : LEADING_DECIMAL.exec(text);
  const value = whole ? Number(text) : match ? Number(match[0]) : Number.NaN;
  if (Number.isNaN(value)) return `${text} is not a number`;
  if (!Number.isFinite(value)) return `${text} is not a finite number`;
  return `${text} is larger than ${MAX_FIELD_MAGNITUDE.toExponential().replace("+", "")} in magnitude`;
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
