// How the property editor reads its text fields and writes numbers into them: numbers by
// the interface's one rule (lib/core/numberText).
import { readOptionalNumberText } from "../core/numberText";

/** A field's number by the interface's one rule: absent, blank or unreadable gives undefined. */
export const parseOptionalNumber: (value: string | number | null | undefined) => number | undefined = readOptionalNumberText;

/** The text trimmed; undefined when nothing is left. */
export function trimToOptional(value: string | null | undefined): string | undefined {
  const text = (value ?? "").trim();
  return text === "" ? undefined : text;
}

/** A finite number with that many decimals, else "-". */
export function formatFixed(value: unknown, decimals = 6): string {
  return typeof value === "number" && Number.isFinite(value) ? value.toFixed(decimals) : "-";
}
