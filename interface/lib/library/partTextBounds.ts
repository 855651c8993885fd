// The bounds of a part's texts in the library, in characters (Unicode code points), and the
// words a part over one is refused with. The host's library refuses the same parts in the
// same words (src/db/library_store.h; the table tests/fixtures/cases/part_text_bounds.json
// holds both sides to it); the page refuses them first, so that no such part is sent: a
// message of many megabytes holds the host's main loop while it is read, before the
// library even looks at it.

import type { PartRecordInput } from "../bridge/types";

/**
 * A short code (part number, vendor code, package type, footprint, material name): real
 * libraries' codes run to a few dozen characters, so 256 leaves room for any of them while
 * a pasted page of text is refused.
 */
export const MAX_PART_CODE_CHARACTERS = 256;
/**
 * A free text or a path (description, thermal model path): distributors' descriptions run to
 * a few hundred characters, and 4096 is the longest path Linux takes (PATH_MAX).
 */
export const MAX_PART_TEXT_CHARACTERS = 4096;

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

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

/** The characters (code points) of a text: a surrogate pair is one. */
export function characterCount(text: string): number {
  let count = text.length;
  for (let i = 1; i < text.length; i += 1) {
    if (isLowSurrogate(text.charCodeAt(i)) && isHighSurrogate(text.charCodeAt(i - 1))) count -= 1;
  }
  return count;
}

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

/** The refusal of the first text over its bound, with the part number's own words for it; null when all fit. */
function overlongText(part: PartRecordInput): { field: BoundedPartField; refusal: string } | null {
  for (const { field, label, maxCharacters } of PART_TEXT_BOUNDS) {
    const text = part[field];
    // No text holds more characters than UTF-16 units: most are answered without counting.
    if (typeof text !== "string" || text.length <= maxCharacters) continue;
    const length = characterCount(text);
    if (length <= maxCharacters) continue;
    const refusal = `${label} is longer than ${maxCharacters} characters (${length})`;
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
 * Why the library refuses an import holding these rows, as the host says it: the first row
 * with a text over its bound, named by its part number (`Part "U1": Description is longer
 * than…`; an over-long part number names the row by its start), or null. Rows without a
 * part number are skipped, as the import skips them.
 */
export function importRowsProblem(rows: readonly PartRecordInput[]): string | null {
  for (const row of rows) {
    if (row.partNumber.trim() === "") continue;
    const overlong = overlongText(row);
    if (overlong) return overlong.field === "partNumber" ? overlong.refusal : `Part "${row.partNumber}": ${overlong.refusal}`;
  }
  return null;
}
