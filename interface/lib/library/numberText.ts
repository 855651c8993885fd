// Number readings of typed and stored texts, shared by the library pages and the workbook.

/**
 * The interface's number reading of a text: surrounding white space ignored, white space
 * alone reads 0, decimal numbers with sign, fraction and exponent, and 0x/0o/0b integers;
 * anything else reads NaN.
 */
export function readNumberText(text: string): number {
  return Number(text);
}

/** A form field that may stay empty: an empty or blank text, or one that does not read as a finite number, is absent. */
export function readOptionalNumberText(text: string | null | undefined): number | undefined {
  const trimmed = (text ?? "").trim();
  if (trimmed === "") return undefined;
  const value = readNumberText(trimmed);
  return Number.isFinite(value) ? value : undefined;
}

/** A number in its shortest text form; an absent value is the empty text. */
export function numberText(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}
