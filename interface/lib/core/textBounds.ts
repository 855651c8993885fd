// The bounds of texts read from outside (project files, board and library files, archives,
// workbooks, the part library), counted in characters (Unicode code points), and the words a
// text over its bound is refused with. One text of millions of characters would otherwise be
// laid out, compared and copied by every view that shows it, and hold the window; a file
// that holds one is refused, naming the field, before anything is built from it.

/**
 * A short code or name (part number, package, reference designator, material, layer name):
 * real codes run to a few dozen characters, so 256 leaves room for any of them while a pasted
 * page of text is refused.
 */
export const MAX_CODE_CHARACTERS = 256;
/**
 * A free text or a path (description, file name, model path, a line kept as written):
 * descriptions run to a few hundred characters, and 4096 is the longest path Linux takes
 * (PATH_MAX).
 */
export const MAX_TEXT_CHARACTERS = 4096;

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

/** The text's length in characters when it is over `maxCharacters`, else null. */
export function overBoundLength(text: string, maxCharacters: number): number | null {
  // No text holds more characters than UTF-16 units: most are answered without counting.
  if (text.length <= maxCharacters) return null;
  const length = characterCount(text);
  return length > maxCharacters ? length : null;
}

/** "Part number is longer than 256 characters (10000000)": the words of every text refused by its bound. */
export function textBoundRefusal(label: string, maxCharacters: number, length: number): string {
  return `${label} is longer than ${maxCharacters} characters (${length})`;
}

/** Why `text` is refused as `label`, or null when it is within `maxCharacters`. */
export function textBoundProblem(label: string, text: string, maxCharacters: number): string | null {
  const length = overBoundLength(text, maxCharacters);
  return length === null ? null : textBoundRefusal(label, maxCharacters, length);
}

/**
 * A text to hold to its bound: the label a refusal names it by, the text (none passes) and the
 * bound. A text bound as a code (`MAX_CODE_CHARACTERS`) is held to the rule of codes (`codeProblem`).
 */
export type BoundedText = readonly [label: string, text: string | null | undefined, maxCharacters: number];

/**
 * The refusal of the first text over its bound, or of a code holding a control character,
 * said where it stands ("Component R1: Part number is longer than…"); null when all fit.
 */
export function firstTextBoundProblem(where: string, texts: readonly BoundedText[]): string | null {
  for (const [label, text, maxCharacters] of texts) {
    if (typeof text !== "string") continue;
    const problem = maxCharacters === MAX_CODE_CHARACTERS ? codeProblem(label, text) : textBoundProblem(label, text, maxCharacters);
    if (problem !== null) return `${where}: ${problem}`;
  }
  return null;
}

/** How many characters of a refused text a message shows. */
export const SHOWN_TEXT_CHARACTERS = 60;

/** The start of a text to name it in a message: at most `maxCharacters` UTF-16 units, never half a character, "…" where it was cut. */
export function shownTextStart(text: string, maxCharacters = SHOWN_TEXT_CHARACTERS): string {
  if (text.length <= maxCharacters) return text;
  let end = maxCharacters;
  if (isLowSurrogate(text.charCodeAt(end)) && isHighSurrogate(text.charCodeAt(end - 1))) end -= 1;
  return text.slice(0, end) + "\u2026";
}

// A control character (C0 or DEL) is no part of a code: a NUL cuts a part number short in
// every C string, an escape rewrites a terminal's or a log's lines, and a line break splits a
// log line or a workbook's row. The library refuses a code holding one
// (src/db/library_store.h says it in the same words). A file name
// holds no C1 control character either (U+0080 to U+009F).
// eslint-disable-next-line no-control-regex -- the control characters are what they find
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f]/;
// eslint-disable-next-line no-control-regex -- the control characters are what they find
const CONTROL_CHARACTER_WITH_C1 = /[\u0000-\u001f\u007f-\u009f]/;

/** Whether a UTF-16 code is a C0 control character or DEL, or with `withC1` also a C1 control character. */
export function isControlCode(code: number, withC1 = false): boolean {
  return code <= 0x1f || code === 0x7f || (withC1 && code >= 0x80 && code <= 0x9f);
}

/** Where a text's first control character (`isControlCode`) stands, or -1. */
export function firstControlIndex(text: string, withC1 = false): number {
  return text.search(withC1 ? CONTROL_CHARACTER_WITH_C1 : CONTROL_CHARACTER);
}

/** A UTF-16 code as messages write it after "U+" or "\u": four hex digits ("001B"). */
export function codeHex(code: number): string {
  return code.toString(16).toUpperCase().padStart(4, "0");
}

/**
 * A text as a message shows it: its start (`shownTextStart`), each control character written
 * as its code ("\u001B"), so that a message never carries one (`withC1` as in `isControlCode`).
 */
export function shownVisibleText(text: string, maxCharacters = SHOWN_TEXT_CHARACTERS, withC1 = false): string {
  if (firstControlIndex(text, withC1) < 0) return shownTextStart(text, maxCharacters);
  let visible = "";
  for (const character of text) {
    const code = character.charCodeAt(0);
    visible += isControlCode(code, withC1) ? `\\u${codeHex(code)}` : character;
  }
  return shownTextStart(visible, maxCharacters);
}

/** "Part number holds a control character (U+0000)": why a code holding one is refused; null when it holds none. */
export function controlCharacterProblem(label: string, text: string): string | null {
  const at = firstControlIndex(text);
  if (at < 0) return null;
  return `${label} holds a control character (U+${codeHex(text.charCodeAt(at))})`;
}

/**
 * Why a text may not be a code (a part number, a package, a designator, a footprint, a
 * material, a hole's words): longer than `MAX_CODE_CHARACTERS` ("Package is longer than 256
 * characters (300)"), or holding a control character ("Reference designator holds a control
 * character (U+001B)"); null when it may. The one rule of every code, wherever it is read
 * (board and library files, archives, project files, the part library); the host's library
 * says the same of the codes it keeps.
 */
export function codeProblem(label: string, text: string): string | null {
  return textBoundProblem(label, text, MAX_CODE_CHARACTERS) ?? controlCharacterProblem(label, text);
}
