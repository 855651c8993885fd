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

/** The range a value has on any real board or part, in the value's unit. */
export interface ValueRange {
  /** The value as a refusal names it. */
  label: string;
  unit: string;
  min: number;
  max: number;
}

/** The range of one of a part's numbers in the library. */
export interface PartValueRange extends ValueRange {
  field: PartValueField;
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

/** A board's numbers as the project holds them: its thickness, and every coordinate of its outline, holes, parts' outlines and placements. */
export type BoardValueField = "thicknessMm" | "coordinate";

/**
 * The ranges of a board's numbers in millimetres, read by the project file's check and the
 * board readers (the same table of cases holds them). A thickness of 0 is a board that gives
 * none (the default thickness then holds); the thickest boards built are a few centimetres.
 * A coordinate may be as large as any field a file may hold (`MAX_FIELD_MAGNITUDE`), so that
 * the geometry built on it stays finite.
 */
export const BOARD_VALUE_RANGES: Readonly<Record<BoardValueField, ValueRange>> = {
  thicknessMm: { label: "Board thickness", unit: "mm", min: 0, max: 100 },
  coordinate: { label: "Coordinate", unit: "mm", min: -MAX_FIELD_MAGNITUDE, max: MAX_FIELD_MAGNITUDE },
};

/** Whether a value is a finite number within `range`. */
export function isWithinRange(value: unknown, range: ValueRange): value is number {
  return typeof value === "number" && Number.isFinite(value) && value >= range.min && value <= range.max;
}

/** An end of a range as a refusal writes it: 10000, -273.15, 1e15. */
function rangeEndText(value: number): string {
  return Math.abs(value) >= 1e6 ? value.toExponential().replace("e+", "e") : String(value);
}

/** "Power must be a number from 0 to 10000 W": the words of every value refused by its range. */
export function rangeRefusal(range: ValueRange): string {
  return `${range.label} must be a number from ${rangeEndText(range.min)} to ${rangeEndText(range.max)} ${range.unit}`;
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
    if (!isWithinRange(value, range)) return rangeRefusal(range);
  }
  return null;
}
