// The bounds of an IDF file's texts: no line longer than the longest text any field may hold,
// and no code (package, part number, reference designator, a hole's association, type and
// owner) longer than a code or holding a control character, as the part library refuses
// them. A file over one is refused, naming where, before a project is built from it: one text
// of millions of characters would otherwise reach every view.

import { codeProblem, MAX_TEXT_CHARACTERS, overBoundLength, textBoundRefusal } from "../core/textBounds";

/** The refusal of the first line longer than MAX_TEXT_CHARACTERS ("Line 41 is longer than…"), or null. */
export function overlongLineRefusal(lines: readonly string[], firstLineNumber = 1): string | null {
  for (let index = 0; index < lines.length; index += 1) {
    const length = overBoundLength(lines[index], MAX_TEXT_CHARACTERS);
    if (length !== null) return textBoundRefusal(`Line ${index + firstLineNumber}`, MAX_TEXT_CHARACTERS, length);
  }
  return null;
}

/**
 * The refusal of the first of one record's codes (labelled texts) that is longer than a code
 * or holds a control character, said where it stands ("Line 7 of the placements: Package
 * holds a control character (U+001B)"); null when every code may be one (`codeProblem`, the
 * rule of every code the program keeps). `where` is asked only for a refusal.
 */
export function codeRefusal(codes: ReadonlyArray<readonly [label: string, text: string]>, where: () => string): string | null {
  for (const [label, text] of codes) {
    const problem = codeProblem(label, text);
    if (problem !== null) return `${where()}: ${problem}`;
  }
  return null;
}
