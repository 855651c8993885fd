// The bounds of a part's texts in the library, in characters (Unicode code points), and the
// words a part over one is refused with; with the ranges of its numbers (lib/core/fieldRange),
// what the library refuses a part or an import row for. The host's library refuses the same parts in the
// same words (src/db/library_store.h; the table tests/fixtures/cases/part_text_bounds.json
// holds both sides to it); the page refuses them first, so that no such part is sent: a
// message of many megabytes holds the host's main loop while it is read, before the
// library even looks at it.

import type { PartRecordInput } from "../bridge/types";
import { controlCharacterProblem, MAX_CODE_CHARACTERS, MAX_TEXT_CHARACTERS, overBoundLength, textBoundRefusal } from "../core/textBounds";
import { partValueProblem } from "../core/fieldRange";

export { characterCount } from "../core/textBounds";

/** A short code (part number, vendor code, package type, footprint, material name). */
export const MAX_PART_CODE_CHARACTERS = MAX_CODE_CHARACTERS;
/** A free text or a path (description, thermal model path). */
export const MAX_PART_TEXT_CHARACTERS = MAX_TEXT_CHARACTERS;

export type BoundedPartField =
  | "partNumber"
  | "vendorCode"
  | "description"
  | "packageType"
  | "footprint"
  | "thermalModelPath"
  | "materialName";

export interface PartTextBound {
  field: BoundedPartField;
  /** The field as a refusal names it. */
  label: string;
  maxCharacters: number;
}

/** The part's texts in column order: the first over its bound is the one named. */
export const PART_TEXT_BOUNDS: readonly PartTextBound[] = [
  { field: "partNumber", label: "Part number", maxCharacters: MAX_PART_CODE_CHARACTERS },
  { field: "vendorCode", label: "Vendor code", maxCharacters: MAX_PART_CODE_CHARACTERS },
  { field: "description", label: "Description", maxCharacters: MAX_PART_TEXT_CHARACTERS },
  { field: "packageType", label: "Package type", maxCharacters: MAX_PART_CODE_CHARACTERS },
  { field: "footprint", label: "Footprint", maxCharacters: MAX_PART_CODE_CHARACTERS },
  { field: "thermalModelPath", label: "Thermal model path", maxCharacters: MAX_PART_TEXT_CHARACTERS },
  { field: "materialName", label: "Material name", maxCharacters: MAX_PART_CODE_CHARACTERS },
];

/** A refused part number is shown by its start of at most this many UTF-8 bytes, whole characters. */
const SHOWN_PART_NUMBER_BYTES = 60;

/** The longest start of a text whose UTF-8 bytes are at most `maxBytes`, ending at a character's end. */
function utf8Start(text: string, maxBytes: number): string {
  let bytes = 0;
  let end = 0;
  for (const character of text) {
    const code = character.codePointAt(0) ?? 0;
    const size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (bytes + size > maxBytes) break;
    bytes += size;
    end += character.length;
  }
  return text.slice(0, end);
}

/**
 * The refusal of the first text over its bound, with the part number's own words for it, or
 * of a code (the part number, vendor code, package type, footprint, material name) holding a
 * control character (checked right after its length, as the library checks it); null when
 * all fit.
 */
function overlongText(part: PartRecordInput): { field: BoundedPartField; refusal: string } | null {
  for (const { field, label, maxCharacters } of PART_TEXT_BOUNDS) {
    const text = part[field];
    if (typeof text !== "string") continue;
    const length = overBoundLength(text, maxCharacters);
    const control = length === null && maxCharacters === MAX_PART_CODE_CHARACTERS ? controlCharacterProblem(label, text) : null;
    if (control !== null) return { field, refusal: control };
    if (length === null) continue;
    const refusal = textBoundRefusal(label, maxCharacters, length);
    return { field, refusal: field === "partNumber" ? `${refusal}: ${utf8Start(text, SHOWN_PART_NUMBER_BYTES)}\u2026` : refusal };
  }
  return null;
}

/**
 * Why the library refuses this part as sent, as the host says it for a save: the first text
 * over its bound, in column order ("Description is longer than 4096 characters (5000)"; a
 * part number is shown by its start), or null. An empty part number is the caller's to refuse.
 */
export function partTextProblem(part: PartRecordInput): string | null {
  return overlongText(part)?.refusal ?? null;
}

/**
 * Why the library refuses this part as sent, as the host says it for a save: a text over its
 * bound (`partTextProblem`), else a number outside its field's range ("Power must be a number
 * from 0 to 10000 W", `partValueProblem`), or null. The part dialog's Save and Update Part
 * Library ask it before anything is sent.
 */
export function partRecordProblem(part: PartRecordInput): string | null {
  return partTextProblem(part) ?? partValueProblem(part);
}

/**
 * Why the library refuses an import holding these rows, as the host says it: the first row
 * with a text over its bound or a number outside its range, named by its part number
 * (`Part "U1": Description is longer than…`, `Part "U1": Power must be…`; an over-long part
 * number names the row by its start), or null. Rows without a part number are skipped, as
 * the import skips them.
 */
export function importRowsProblem(rows: readonly PartRecordInput[]): string | null {
  for (const row of rows) {
    if (row.partNumber.trim() === "") continue;
    const overlong = overlongText(row);
    if (overlong) return overlong.field === "partNumber" ? overlong.refusal : `Part "${row.partNumber}": ${overlong.refusal}`;
    const outOfRange = partValueProblem(row);
    if (outOfRange) return `Part "${row.partNumber}": ${outOfRange}`;
  }
  return null;
}
