// The board's thickness, one rule for every view, dialog and export: the thickness the user
// gave, else the board's own, else its stackup's total, else the default, each said as such.
// The store holds three fields for it (`thickness` text, `userThicknessMm`,
// `board.thicknessMm`); nothing reads them for a thickness but this rule.
import { BOARD_VALUE_RANGES, isWithinRange } from "../core/fieldRange";
import { isPositive, shownNumberText } from "../core/numberText";
import type { ProjectPayload } from "./types";

/** Board thickness used when none is known, in millimetres (the native STEP export's too). */
export const DEFAULT_BOARD_THICKNESS_MM = 1.6;

/** Whether a value may be given as a board's thickness: a number above 0 within a board's range (`BOARD_VALUE_RANGES`). */
export function isBoardThicknessMm(value: unknown): value is number {
  return isPositive(value) && isWithinRange(value, BOARD_VALUE_RANGES.thicknessMm);
}

/** Where an effective thickness came from. */
export type ThicknessSource = "user" | "board" | "stackup" | "default";

export interface EffectiveThickness {
  mm: number;
  source: ThicknessSource;
}

/**
 * The thickness every reader takes: the user's value (`userThicknessMm`) when it is a
 * number above 0, else the board's `thicknessMm`, else the stackup's `totalThickness`, else
 * `DEFAULT_BOARD_THICKNESS_MM`. A stackup the importers made by the default rule
 * (`source` "default") was built from that same default when the board names no thickness,
 * so its total is said as the default, not as what the board gave.
 */
export function effectiveBoardThickness(
  project: Pick<ProjectPayload, "board"> | null | undefined,
  userThicknessMm?: number | null,
): EffectiveThickness {
  if (isPositive(userThicknessMm)) return { mm: userThicknessMm, source: "user" };
  const board = project?.board;
  if (isPositive(board?.thicknessMm)) return { mm: board.thicknessMm, source: "board" };
  const stackup = board?.stackup;
  const total = stackup?.totalThickness;
  if (isPositive(total) && stackup?.source !== "default") return { mm: total, source: "stackup" };
  return { mm: DEFAULT_BOARD_THICKNESS_MM, source: "default" };
}

/**
 * A thickness as every place shows it (the status bar, the dialogs, the stackup editor and
 * its log line, the import's diagnostics): the interface's one rounding of shown numbers
 * (`shownNumberText`), so 1.5748 mm reads "1.5748" everywhere and 1.6 mm "1.6". Give it the
 * value in the unit shown (mm, or mil in the stackup editor). For showing only; anything
 * that is not a finite number is the empty text.
 */
export function thicknessText(value: number): string {
  return shownNumberText(value);
}

/** How a thickness's source is said beside its value: only a default needs saying. */
export function thicknessSourceNote(source: ThicknessSource): string {
  return source === "default" ? "default, the board gives none" : "";
}
