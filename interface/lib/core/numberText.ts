// The interface's one reading and writing of numbers in texts: the property editor, the
// library pages and the part workbook all read and write their number fields by it.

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

/** A number in its shortest text form that reads back as the same number; anything else is the empty text. */
export function numberText(value: unknown): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}
