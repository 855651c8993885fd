// Keep-out and region sections kept in the project for the cleaned IDF re-export. The
// project holds millimetres, so their rows are scaled like the rest of the board, and each
// section keeps its header record (routing layers, side and height, side and group name)
// so that the written section is valid IDF again.

import type { BoardOutlinePoint, BoardSection, BoardSectionKind } from "../model/types";
import type { EmnSectionBlock } from "../model/importedSources";
import { groupOutlineLoops, readOutlineRow } from "./emn";
import { outlineLoopsToIdfLines } from "./emnLines";
import { formatIdfNumber, readFieldNumber } from "../import/numbers";

/** Kinds kept in the project, in the order the project holds them. */
export const KEPT_SECTION_KINDS: readonly BoardSectionKind[] = ["routeKeepout", "placeKeepout", "viaKeepout", "placeRegion"];

/** A place keep-out's header record is the side and the keep-out height, a length. */
function scaleHeaderRecord(kind: BoardSectionKind, trimmed: string, scale: number): string {
  if (kind !== "placeKeepout") return trimmed;
  const fields = trimmed.split(/\s+/);
  if (fields.length < 2) return trimmed;
  const height = readFieldNumber(fields[1]);
  if (!Number.isFinite(height)) return trimmed;
  return [fields[0], formatIdfNumber(height * scale), ...fields.slice(2)].join(" ");
}

function keptSectionLines(kind: BoardSectionKind, lines: readonly string[], scale: number): string[] {
  const headerRecords: string[] = [];
  const points: BoardOutlinePoint[] = [];
  lines.forEach((raw, index) => {
    const trimmed = raw.trim();
    if (trimmed.length === 0) return;
    const fields = trimmed.split(/\s+/);
    const reading = fields.length >= 3 ? readOutlineRow(fields, raw, index + 1, kind) : {};
    if (reading.point) {
      const { x, y } = reading.point;
      points.push({ ...reading.point, x: x * scale, y: y * scale });
    } else if (points.length === 0) {
      // Records before the first outline row belong to the section's header.
      headerRecords.push(scaleHeaderRecord(kind, trimmed, scale));
    }
  });
  if (points.length === 0) return [...lines];
  return [...headerRecords, ...outlineLoopsToIdfLines(groupOutlineLoops(points))];
}

/**
 * One `BoardSection` per keep-out or region occurrence that has lines, grouped by kind in
 * the project's order and in file order within a kind. Outline rows and the place keep-out
 * height are multiplied by `scale` (the factor from the file's unit to millimetres); a
 * section without readable outline row keeps its raw lines.
 */
export function buildKeptBoardSections(blocks: readonly EmnSectionBlock[], scale: number): BoardSection[] {
  const factor = Number.isFinite(scale) && scale > 0 ? scale : 1;
  const sections: BoardSection[] = [];
  for (const kind of KEPT_SECTION_KINDS) {
    for (const block of blocks) {
      if (block.key !== kind || !block.lines.some((line) => line.trim().length > 0)) continue;
      sections.push({ kind, owner: block.owner, lines: keptSectionLines(kind, block.lines, factor) });
    }
  }
  return sections;
}
