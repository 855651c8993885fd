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
 * Why the first of one record's codes (`texts`, named by `labels`) is refused: longer than a
 * code or holding a control character ("Package holds a control character (U+001B)"); null
 * when every one may be a code (`codeProblem`, the rule of every code the program keeps). The
 * caller says where the record stands.
 */
export function firstCodeProblem(labels: readonly string[], texts: readonly string[]): string | null {
  for (let index = 0; index < texts.length; index += 1) {
    const problem = codeProblem(labels[index], texts[index]);
    if (problem !== null) return problem;
  }
  return null;
}
