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

/** A part's number fields as the library keeps them. */
export type PartValueField = "power" | "rja" | "rjb" | "rjc" | "tjLimit" | "tcLimit" | "height";

/** The range a field's value has on any real part, in the field's unit. */
export interface PartValueRange {
  field: PartValueField;
  /** The field as a refusal names it. */
  label: string;
  unit: string;
  min: number;
  max: number;
}

/**
 * The ranges of a part's numbers in the library (the host's library holds the same, in
 * src/db/library_store.h; tests/fixtures/cases/part_value_bounds.json holds both to one table
 * of cases). Wide enough for every real part: a power module's few kilowatts, a tiny
 * package's thousands of K/W, junction limits from the cryogenic to far past any silicon
 * carbide, a part a metre tall. A value outside (1e308 W, NaN, -Infinity) is refused: a board
 * using it would sum to an infinite heat and export it.
 */
export const PART_VALUE_RANGES: readonly PartValueRange[] = [
  { field: "power", label: "Power", unit: "W", min: 0, max: 10_000 },
  { field: "rja", label: "Rja", unit: "K/W", min: 0, max: 10_000 },
  { field: "rjb", label: "Rjb", unit: "K/W", min: 0, max: 10_000 },
  { field: "rjc", label: "Rjc", unit: "K/W", min: 0, max: 10_000 },
  { field: "tjLimit", label: "Tj limit", unit: "\u00b0C", min: -273.15, max: 1000 },
  { field: "tcLimit", label: "Tc limit", unit: "\u00b0C", min: -273.15, max: 1000 },
  { field: "height", label: "Height", unit: "mm", min: 0, max: 1000 },
];

/** "Power must be a number from 0 to 10000 W": the words of every value refused by its range. */
export function partValueRefusal(range: PartValueRange): string {
  return `${range.label} must be a number from ${range.min} to ${range.max} ${range.unit}`;
}

/**
 * Why the library refuses a part's numbers: the first field, in column order, whose value is
 * not a finite number within its range; null when every value given is. An absent value (or
 * null) is no problem: it stores none.
 */
export function partValueProblem(values: Partial<Record<PartValueField, number | null | undefined>>): string | null {
  for (const range of PART_VALUE_RANGES) {
    const value = values[range.field];
    if (value === undefined || value === null) continue;
    if (!(Number.isFinite(value) && value >= range.min && value <= range.max)) return partValueRefusal(range);
  }
  return null;
}
