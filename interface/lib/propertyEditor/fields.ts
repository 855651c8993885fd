// How the property editor reads its text fields and writes numbers into them.

/**
 * A field's number: absent or empty gives undefined, a finite number is itself, a text is
 * read whole (white space around it ignored, blanks alone read 0, decimals with sign,
 * fraction and exponent, 0x/0o/0b integers) and kept when finite.
 */
export function parseOptionalNumber(value: string | number | null | undefined): number | undefined {
  if (value === null || value === undefined || value === "") return undefined;
  const number = typeof value === "number" ? value : Number(value);
  return Number.isFinite(number) ? number : undefined;
}

/** The text trimmed; undefined when nothing is left. */
export function trimToOptional(value: string | null | undefined): string | undefined {
  const text = (value ?? "").trim();
  return text === "" ? undefined : text;
}

/** A finite number with that many decimals, else "-". */
export function formatFixed(value: unknown, decimals = 6): string {
  return typeof value === "number" && Number.isFinite(value) ? value.toFixed(decimals) : "-";
}

/** The shortest decimal text that reads back as the same number; empty when absent. */
export function numberText(value: unknown): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}
