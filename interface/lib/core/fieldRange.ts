// What a number read from an imported file may be: finite and no larger in magnitude than
// any board in any unit could need. Every importer (IDF, ODB++) reads its fields by this
// rule and names the value it dropped or replaced with `unreadNumberReason`. The ranges of the
// values a project holds (`BOARD_VALUE_RANGES`, the library's `PART_VALUE_RANGES`) are here too.

import { isNonFiniteWord, readDecimalText, readTypedNumber } from "./numberText";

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

/**
 * Why a field gave no number, for the diagnostics to name the value that was dropped or
 * replaced: "1e308 is larger than 1e15 in magnitude", "1e999 is not a finite number",
 * "inf is not a finite number", "10mm is not a number", "the field is missing". Fields are
 * read as `readDecimalText` reads them: the whole field, decimal digits only.
 */
export function unreadNumberReason(field: string | null | undefined): string {
  const text = (field ?? "").trim();
  if (text.length === 0) return "the field is missing";
  const value = readDecimalText(text);
  if (Number.isNaN(value)) return isNonFiniteWord(text) && !/nan/i.test(text) ? `${text} is not a finite number` : `${text} is not a number`;
  if (!Number.isFinite(value)) return `${text} is not a finite number`;
  return `${text} is larger than ${MAX_FIELD_MAGNITUDE.toExponential().replace("+", "")} in magnitude`;
}

/**
 * Whether a text is written as a number that the field rule refuses: a decimal number that is
 * not finite or too large (1e999, 1e308), or a word for no finite number (NaN, inf). A reader
 * that finds its numbers among words keeps such a text in its number's place, to be said.
 */
export function isOutOfFieldRange(text: string | undefined): boolean {
  if (text === undefined) return false;
  const value = readDecimalText(text);
  return Number.isNaN(value) ? isNonFiniteWord(text) : Number.isNaN(withinFieldRange(value));
}

/**
 * The fields that gave no number, each named with its reason: "x 1e308 is larger than 1e15
 * in magnitude; y abc is not a number".
 */
export function unreadFieldsText(fields: ReadonlyArray<readonly [string, string | undefined, number]>): string {
  return fields
    .filter(([, , value]) => !Number.isFinite(value))
    .map(([name, field]) => `${name} ${unreadNumberReason(field)}`)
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

// The power and the height a part has, in the library as in a project.
const POWER_RANGE: ValueRange = { label: "Power", unit: "W", min: 0, max: 10_000 };
const HEIGHT_RANGE: ValueRange = { label: "Height", unit: "mm", min: 0, max: 1000 };

/**
 * The ranges of a part's numbers in the library (the host's library holds the same, in
 * src/db/library_store.h; tests/fixtures/cases/part_value_bounds.json holds both to one table
 * of cases). Wide enough for every real part: a power module's few kilowatts, a tiny
 * package's thousands of K/W, junction limits from the cryogenic to far past any silicon
 * carbide, a part a metre tall. A value outside (1e308 W, NaN, -Infinity) is refused: a board
 * using it would sum to an infinite heat and export it.
 */
export const PART_VALUE_RANGES: readonly PartValueRange[] = [
  { field: "power", ...POWER_RANGE },
  { field: "rja", label: "Rja", unit: "K/W", min: 0, max: 10_000 },
  { field: "rjb", label: "Rjb", unit: "K/W", min: 0, max: 10_000 },
  { field: "rjc", label: "Rjc", unit: "K/W", min: 0, max: 10_000 },
  { field: "tjLimit", label: "Tj limit", unit: "\u00b0C", min: -273.15, max: 1000 },
  { field: "tcLimit", label: "Tc limit", unit: "\u00b0C", min: -273.15, max: 1000 },
  { field: "height", ...HEIGHT_RANGE },
];

/**
 * A board's numbers as the project holds them: its thickness; every coordinate of its
 * outline, holes, parts' outlines and placements (a placement's mounting offset too); every
 * size (a hole's diameter, a part's length and width); a part's height; a placement's
 * rotation and power; the angle of an arc of an outline.
 */
export type BoardValueField = "thicknessMm" | "coordinate" | "size" | "height" | "rotation" | "arcAngle" | "power";

/**
 * The ranges of a board's numbers in millimetres, degrees and watts, read by the project
 * file's check and the board readers (the same table of cases holds them, and which field of
 * the project takes which range). A thickness of 0 is a board that gives none (the default
 * thickness then holds); the thickest boards built are a few centimetres. A coordinate may be
 * as large as any field a file may hold (`MAX_FIELD_MAGNITUDE`), so that the geometry built on
 * it stays finite; a size spans at most from one end of that to the other. A part's height and
 * a placement's power are those the part library takes. A rotation is kept as written (450
 * stays 450), up to a hundred turns either way; an arc turns at most once either way (one of
 * 359.9 degrees or more is a full circle).
 */
export const BOARD_VALUE_RANGES: Readonly<Record<BoardValueField, ValueRange>> = {
  thicknessMm: { label: "Board thickness", unit: "mm", min: 0, max: 100 },
  coordinate: { label: "Coordinate", unit: "mm", min: -MAX_FIELD_MAGNITUDE, max: MAX_FIELD_MAGNITUDE },
  size: { label: "Size", unit: "mm", min: 0, max: 2 * MAX_FIELD_MAGNITUDE },
  height: HEIGHT_RANGE,
  rotation: { label: "Rotation", unit: "degrees", min: -36_000, max: 36_000 },
  arcAngle: { label: "Arc angle", unit: "degrees", min: -360, max: 360 },
  power: POWER_RANGE,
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
 * Why a value read from a file's field is not taken as a value of `range`: the field's own
 * reason when it gave no number (`unreadNumberReason`), else, for a number outside the range,
 * the field as written and the range's words ("-1.6; Board thickness must be a number from 0
 * to 100 mm"); null when it is within. `scale` turns the field's unit into the range's (the
 * millimetres of a file's unit).
 */
export function fieldRangeReason(field: string | undefined, value: number, range: ValueRange, scale = 1): string | null {
  if (!Number.isFinite(value)) return unreadNumberReason(field);
  return isWithinRange(value * scale, range) ? null : `${(field ?? "").trim()}; ${rangeRefusal(range)}`;
}

/**
 * Why a text the user typed for a value of `range` is refused: the typed-number reading's
 * reason (`readTypedNumber`), else the range's words for a number outside it ("Height must be
 * a number from 0 to 1000 mm"); null for a number within it or an empty field. A field
 * refuses what the project file or the library would refuse when it is saved.
 */
export function typedValueProblem(value: string | number | null | undefined, range: ValueRange): string | null {
  const read = readTypedNumber(value);
  if (read.kind === "refused") return read.reason;
  return read.kind === "number" && !isWithinRange(read.value, range) ? rangeRefusal(range) : null;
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
