// The bounds of an IDF file's texts: no line longer than the longest text any field may hold,
// no code (package, part number, reference designator, a hole's association, type and
// owner) longer than a code, and no part number holding a control character, which the part
// library refuses. A file over one is refused, naming where, before a project is
// built from it: one text of millions of characters would otherwise reach every view.

import { controlCharacterProblem, firstTextBoundProblem, MAX_CODE_CHARACTERS, MAX_TEXT_CHARACTERS, overBoundLength, textBoundRefusal } from "../core/textBounds";

/** The refusal of the first line longer than MAX_TEXT_CHARACTERS ("Line 41 is longer than…"), or null. */
export function overlongLineRefusal(lines: readonly string[], firstLineNumber = 1): string | null {
  for (let index = 0; index < lines.length; index += 1) {
    const length = overBoundLength(lines[index], MAX_TEXT_CHARACTERS);
    if (length !== null) return textBoundRefusal(`Line ${index + firstLineNumber}`, MAX_TEXT_CHARACTERS, length);
  }
  return null;
}

/**
 * Whether the codes of one record are within MAX_CODE_CHARACTERS by their UTF-16 length alone,
 * which no text's character count exceeds: the readers ask this of every record first, so that
 * a refusal's labels and place are put together only for a record that may be over.
 */
export function codesFitByLength(first: string, second: string, third = ""): boolean {
  return first.length <= MAX_CODE_CHARACTERS && second.length <= MAX_CODE_CHARACTERS && third.length <= MAX_CODE_CHARACTERS;
}

/** The refusal of the first code over MAX_CODE_CHARACTERS among labelled texts, said where it stands; null when all fit. */
export function overlongCodeRefusal(codes: ReadonlyArray<readonly [label: string, text: string]>, where: string): string | null {
  return firstTextBoundProblem(where, codes.map(([label, text]) => [label, text, MAX_CODE_CHARACTERS] as const));
}

/**
 * The refusal of a part number holding a control character ("Line 7 of the placements: Part
 * number holds a control character (U+0000)"), or null; `place` follows the line number.
 */
export function partNumberControlRefusal(partNumber: string, lineNumber: number, place = ""): string | null {
  const problem = controlCharacterProblem("Part number", partNumber);
  return problem === null ? null : `Line ${lineNumber}${place}: ${problem}`;
}
