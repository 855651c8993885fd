// What a number read from an imported file may be: finite and no larger in magnitude than
// any board in any unit could need. Every importer (IDF, ODB++) reads its fields by this
// rule and names the value it dropped or replaced with `unreadNumberReason`.

/**
 * The largest magnitude a field may hold. Far beyond any board in any unit, yet small
 * enough that scaling to millimetres and the geometry built on the values (arc centres,
 * extents, areas) stay finite: a larger value reads as not a number, so the reader
 * reports the field as invalid instead of storing a value no project can hold.
 */
export const MAX_FIELD_MAGNITUDE = 1e15;

/** The value when it is finite and within `MAX_FIELD_MAGNITUDE`, else NaN. */
export function withinFieldRange(value: number): number {
  return Math.abs(value) <= MAX_FIELD_MAGNITUDE ? value : Number.NaN;
}

const LEADING_DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;

/** The longest leading decimal number of a text, exponent included, as written; null without one. */
export function leadingDecimalText(text: string): string | null {
  return LEADING_DECIMAL.exec(text)?.[0] ?? null;
}

/**
 * Why a field gave no number, for the diagnostics to name the value that was dropped or
 * replaced: "1e308 is larger than 1e15 in magnitude", "1e999 is not a finite number",
 * "abc is not a number", "the field is missing". `whole` reads the whole field as a numeric
 * literal, else its leading decimal number.
 */
export function unreadNumberReason(field: string | null | undefined, whole = false): string {
  const text = (field ?? "").trim();
  if (text.length === 0 && !whole) return "the field is missing";
  const leading = whole ? null : leadingDecimalText(text);
  const value = whole ? Number(text) : leading !== null ? Number(leading) : Number.NaN;
  if (Number.isNaN(value)) return `${text} is not a number`;
  if (!Number.isFinite(value)) return `${text} is not a finite number`;
  return `${text} is larger than ${MAX_FIELD_MAGNITUDE.toExponential().replace("+", "")} in magnitude`;
}

/** Whether a text is a numeric literal (as `Number` reads it) that the field rule refuses: not finite or too large. */
export function isOutOfFieldRange(text: string | undefined): boolean {
  if (text === undefined || text.trim() === "") return false;
  const value = Number(text);
  return !Number.isNaN(value) && Number.isNaN(withinFieldRange(value));
}

/**
 * The fields that gave no number, each named with its reason: "x 1e308 is larger than 1e15
 * in magnitude; y abc is not a number". `whole` as in `unreadNumberReason`.
 */
export function unreadFieldsText(fields: ReadonlyArray<readonly [string, string | undefined, number]>, whole = false): string {
  return fields
    .filter(([, , value]) => !Number.isFinite(value))
    .map(([name, field]) => `${name} ${unreadNumberReason(field, whole)}`)
    .join("; ");
}
