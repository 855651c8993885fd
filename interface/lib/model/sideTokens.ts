// The one reader of the side tokens design files write in their records, beside the model's
// reading of side words (`isTopBoardSide`): TOP, BOTTOM and BOT, and the letters and digits
// ODB++ writes in a record's side column (T and 0 top, B and 1 bottom). Every reader of a
// side reads through it: the IDF placement lines (side words only, their other fields being
// numbers), and the ODB++ component records, location lines and layer names.
import { trimPadding } from "../core/padding";
import { isTopBoardSide } from "./placement";
import type { BoardSide } from "./types";

const SIDE_LETTERS: Readonly<Record<string, BoardSide>> = { T: "TOP", "0": "TOP", B: "BOTTOM", "1": "BOTTOM" };

/** The side of a side word already trimmed and upper-cased: TOP, or a bottom word of `isTopBoardSide`. */
function sideOfUpperWord(text: string): BoardSide | undefined {
  if (text === "TOP") return "TOP";
  return text !== "" && !isTopBoardSide(text) ? "BOTTOM" : undefined;
}

const upperWord = (text: string | null | undefined) => trimPadding(String(text ?? "")).toUpperCase();

/**
 * The side a side word names (TOP, or the bottom words of `isTopBoardSide`: BOTTOM and BOT),
 * in any case with white space of other writers around it trimmed; undefined for any other
 * text, the letters and digits of a side column among them.
 */
export function boardSideOfSideWord(word: string | null | undefined): BoardSide | undefined {
  return sideOfUpperWord(upperWord(word));
}

/**
 * The side a token names, or undefined for one that names none: the side words of
 * `isTopBoardSide` and the letters and digits above, in any case, with white space of other
 * writers around them trimmed alike, once (the ODB++ component reader asks it of a record's words one by one).
 */
export function boardSideOfToken(token: string | null | undefined): BoardSide | undefined {
  const word = upperWord(token);
  return SIDE_LETTERS[word] ?? sideOfUpperWord(word);
}

/** Whether a token names a side (a record's side column, as opposed to a name or a number). */
export function isSideToken(token: string | null | undefined): boolean {
  return boardSideOfToken(token) !== undefined;
}

/**
 * The side a record's side field names (a `side=` value, a column that holds a side): the
 * token's side; an empty field gives `fallback`; any other word is top, as `isTopBoardSide`
 * reads it.
 */
export function boardSideOfWord(word: string | null | undefined, fallback: BoardSide = "TOP"): BoardSide {
  if (trimPadding(String(word ?? "")) === "") return fallback;
  return boardSideOfToken(word) ?? "TOP";
}
