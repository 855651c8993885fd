// How the unit word of an IDF file reads: the board file's header and each definition line
// of the library file read theirs here, so that both files take a word the same way. IDF
// 3.0 names MM and THOU; another word of the one table of unit words (lib/core/unitWords)
// is converted by it, with a warning; a word the table does not know is refused: the
// lengths are then read as millimetres, with a warning.

import { mmPerUnit } from "../core/unitWords";

/** The unit words IDF 3.0 itself names. */
export const IDF_UNIT_WORDS: readonly string[] = ["MM", "THOU"];

export interface IdfUnitReading {
  /** The word upper-cased (a micro sign stays as written). */
  word: string;
  /** Millimetres per unit the lengths are read with: 1 for a refused word. */
  mmPerUnit: number;
  /** "idf" for MM and THOU, "converted" for another word of the table, "refused" for a word it does not know. */
  kind: "idf" | "converted" | "refused";
}

/** Upper case, except that the micro sign stays (it would become a Greek capital mu). */
export function upperCaseUnitWord(word: string): string {
  return Array.from(word, (char) => (char === "\u00b5" ? char : char.toUpperCase())).join("");
}

export function readIdfUnitWord(word: string): IdfUnitReading {
  const upper = upperCaseUnitWord(word.trim());
  const factor = mmPerUnit(upper);
  if (factor === undefined) return { word: upper, mmPerUnit: 1, kind: "refused" };
  return { word: upper, mmPerUnit: factor, kind: IDF_UNIT_WORDS.includes(upper) ? "idf" : "converted" };
}

/**
 * The warning's words for a word IDF 3.0 does not name, or undefined for MM and THOU.
 * `where` names the line ("header", "definition line"), `lengths` what it gives a unit to.
 */
export function idfUnitWarning(reading: IdfUnitReading, where: string, lengths: string): string | undefined {
  if (reading.kind === "converted") {
    return `Unit ${reading.word} in ${where} is no IDF 3.0 unit (MM or THOU); ${lengths} read as ${reading.word}, ${reading.mmPerUnit} mm each`;
  }
  if (reading.kind === "refused") return `Unknown unit in ${where}: ${reading.word}; ${lengths} read as MM`;
  return undefined;
}
