// The interface's one reading and writing of numbers in texts the user types: the status
// bar, the property editor, the stackup editor, the thermal dialogs, the IDF import's
// thickness field, the library pages and the part workbook all read their number fields by
// it, so one text gives one number, or one refusal, everywhere. (Numbers inside imported
// files follow their formats' own readers.)

/**
 * The interface's number reading of a text: surrounding white space ignored, white space
 * alone reads 0, decimal numbers with sign, fraction and exponent, and 0x/0o/0b integers;
 * anything else reads NaN.
 */
export function readNumberText(text: string): number {
  return Number(text);
}

/**
 * A field that may stay empty: absent, an empty or blank text, or a text that does not read
 * as a finite number (by `readNumberText`) is absent; a finite number is itself.
 */
export function readOptionalNumberText(value: string | number | null | undefined): number | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? value : undefined;
  const trimmed = (value ?? "").trim();
  if (trimmed === "") return undefined;
  const number = readNumberText(trimmed);
  return Number.isFinite(number) ? number : undefined;
}

/** What a typed text reads as: a number, nothing (an empty field), or a refusal with its reason. */
export type TypedNumber = { kind: "number"; value: number } | { kind: "empty" } | { kind: "refused"; reason: string };

/**
 * A text the user typed into a number field, by `readNumberText`: a finite number, an
 * empty field (blank text), or a refusal that says why ("1,6" asks for a decimal point;
 * "1.6abc" and "r0.05" are no number at all, not their leading digits).
 */
export function readTypedNumber(value: string | number | null | undefined): TypedNumber {
  if (typeof value === "number") {
    return Number.isFinite(value) ? { kind: "number", value } : { kind: "refused", reason: "The value is not a finite number." };
  }
  const trimmed = (value ?? "").trim();
  if (trimmed === "") return { kind: "empty" };
  const number = readNumberText(trimmed);
  if (Number.isFinite(number)) return { kind: "number", value: number };
  if (/^[+-]?\d*,\d+$/.test(trimmed)) {
    return { kind: "refused", reason: `"${trimmed}" is not a number: write decimals with a point (${trimmed.replace(",", ".")}).` };
  }
  return { kind: "refused", reason: `"${trimmed}" is not a number.` };
}

/** The typed text's number, or NaN for an empty or refused text. */
export function typedNumberValue(value: string | number | null | undefined): number {
  const read = readTypedNumber(value);
  return read.kind === "number" ? read.value : Number.NaN;
}

/** The reason a typed text is refused, or null when it reads (or is empty). */
export function typedNumberProblem(value: string | number | null | undefined): string | null {
  const read = readTypedNumber(value);
  return read.kind === "refused" ? read.reason : null;
}

/** A number in its shortest text form that reads back as the same number; anything else is the empty text. */
export function numberText(value: unknown): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}

/** Decimals a number is shown with at most: enough for a micrometre of a millimetre value. */
export const SHOWN_DECIMALS = 6;

/**
 * A number as a user is shown it: rounded to `decimals` places with trailing zeros left
 * out, so 2.2859999999999996 shows as 2.286. For showing only; the stored number stays as
 * it is. Anything that is not a finite number is the empty text.
 */
export function shownNumberText(value: unknown, decimals = SHOWN_DECIMALS): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return "";
  const rounded = Number(value.toFixed(decimals));
  return String(Object.is(rounded, -0) ? 0 : rounded);
}

/** Finite and greater than 0: the test of a size or a thickness. */
export function isPositive(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value > 0;
}
