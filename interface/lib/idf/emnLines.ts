// Line forms that turn outline loops and holes back into IDF text. The cleaned IDF export
// writes exactly these; keep-out sections are stored in the project in the same forms.

import type { BoardHole } from "../model/types";
import { parseDrilledHoleLine } from "./emn";
import { formatIdfNumber } from "../import/numbers";

interface LoopPoint {
  x: number;
  y: number;
  angle?: number;
}

/**
 * One line per point: the loop's position in the list (the points' own ids are not used),
 * then x, y and angle in the 6-decimal form. Example: "0 10.000000 0.000000 0.000000".
 */
export function outlineLoopsToIdfLines(outlineLoops: readonly (readonly LoopPoint[])[]): string[] {
  const lines: string[] = [];
  outlineLoops.forEach((loop, loopIndex) => {
    for (const point of loop) {
      lines.push(
        [String(loopIndex), formatIdfNumber(point.x), formatIdfNumber(point.y), formatIdfNumber(point.angle ?? 0)].join(" "),
      );
    }
  });
  return lines;
}

/** A text field as IDF writes it: in double quotes only when it is empty or holds blanks. */
function idfTextField(text: string): string {
  return text.length === 0 || /\s/.test(text) ? '"' + text.replace(/"/g, "_") + '"' : text;
}

/**
 * Diameter, x, y in the 6-decimal form, then plating, assoc, type and owner as held. A text
 * with blanks is quoted, so that the line reads back into the same fields.
 */
export function formatDrilledHoleLine(hole: BoardHole): string {
  return [
    formatIdfNumber(hole.dia),
    formatIdfNumber(hole.x),
    formatIdfNumber(hole.y),
    idfTextField(String(hole.plating)),
    idfTextField(String(hole.assoc)),
    idfTextField(String(hole.type)),
    idfTextField(String(hole.owner)),
  ].join(" ");
}

/**
 * Reads each hole line, drops unreadable ones and repeats of an earlier hole (same
 * diameter, x, y, plating and association ignoring case), and writes the rest again.
 */
export function normalizeDrilledHoleLines(lines: readonly string[]): string[] {
  const seen = new Set<string>();
  const kept: string[] = [];
  for (const line of lines) {
    const hole = parseDrilledHoleLine(line);
    if (!hole) continue;
    const key = [formatIdfNumber(hole.dia), formatIdfNumber(hole.x), formatIdfNumber(hole.y), hole.plating, hole.assoc.trim().toUpperCase()].join(
      "|",
    );
    if (seen.has(key)) continue;
    seen.add(key);
    kept.push(formatDrilledHoleLine(hole));
  }
  return kept;
}
