// The interface's readings and writing of numbers in texts. What the user types (the status
// bar, the property editor, the stackup editor, the thermal dialogs, the IDF import's
// thickness field, the library pages) reads by `readNumberText`, so one text gives one
// number, or one refusal, everywhere. A number written inside a file (an IDF or ODB++ field,
// a workbook's text cell) reads by `readDecimalText`: decimal digits alone, the whole field,
// so that "10mm", "12,5" or "0x10" is said as no number rather than read as another one.

/**
 * The interface's number reading of a text: surrounding white space ignored, white space
 * alone reads 0, decimal numbers with sign, fraction and exponent, and 0x/0o/0b integers;
 * anything else reads NaN.
 */
export function readNumberText(text: string): number {
  return Number(text);
}

const DECIMAL_TEXT = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

/**
 * A text written wholly as a decimal number (optional sign, digits with an optional fraction,
 * an optional exponent; white space around it ignored) as that number, else NaN: "1.6mm",
 * "12,5", "0x10", "NaN" and the empty text are no number. "1e999" reads as Infinity, which
 * callers hold to their range.
 */
export function readDecimalText(text: string): number {
  const trimmed = text.trim();
  if (trimmed.length === 0) return Number.NaN;
  const number = Number(trimmed);
  // `Number` reads the decimal texts and, of finite numbers, only the 0x, 0o and 0b integers
  // besides (a 0 and a letter other than an exponent's first): tested by their second
  // character, as readers meet millions of fields. An infinite number is "1e999" or a word.
  if (Number.isFinite(number)) return isRadixPrefix(trimmed) ? Number.NaN : number;
  return DECIMAL_TEXT.test(trimmed) ? number : Number.NaN;
}

function isRadixPrefix(text: string): boolean {
  const letter = text.charCodeAt(1) | 0x20;
  return text.charCodeAt(0) === 0x30 && (letter === 0x78 || letter === 0x6f || letter === 0x62);
}

const NON_FINITE_WORD = /^[+-]?(?:nan|inf|infinity)$/i;

/**
 * Whether a text is a word that programs write for a value that is no finite number: "NaN",
 * "inf", "-Infinity" in any case. A reader takes it for a number it cannot hold, to be said
 * as such, not for a name.
 */
export function isNonFiniteWord(text: string): boolean {
  return NON_FINITE_WORD.test(text.trim());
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
