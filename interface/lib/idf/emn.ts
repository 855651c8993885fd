// Reader of IDF 3.0 board files (".emn"). Pure functions of the text: every problem becomes
// an ImportIssue and reading goes on. Numbers stay in the file's own unit; the import
// scales them once the header's unit word is known.

import type { BoardHole, BoardOutlinePoint, IdfOwner, PlacementStatus } from "../model/types";
import type { ValueRange } from "../core/fieldRange";
import type {
  EmnBoardStats,
  EmnHeaderInfo,
  EmnParseResult,
  EmnPlacementRecord,
  EmnSectionBlock,
  EmnSectionKey,
  EmnSectionOwners,
  EmnSections,
} from "../model/importedSources";
import { buildIssueReport } from "./issues";
import { BOARD_VALUE_RANGES, fieldRangeReason, unreadFieldsText } from "../core/fieldRange";
import { linearUnitToMmScale } from "../model/normalize";
import { boardSideOfSideWord } from "../model/sideTokens";
import { firstCodeProblem, overlongLineRefusal } from "./textBounds";
import { idfUnitWarning, readIdfUnitWord, upperCaseUnitWord } from "./units";
import type { ImportIssue } from "../import/issues";
import { readFieldNumber } from "../import/numbers";
import { tokenizeLine } from "../import/tokenize";
import { boxSize, loopsBox, type OutlinePoint } from "../geometry";
import { eachLine, splitLines } from "../core/textLines";

interface SectionRule {
  key: EmnSectionKey;
  matches: (keyText: string) => boolean;
  endMarker: string;
}

const startsWith = (prefix: string) => (text: string) => text.startsWith(prefix);
const contains = (part: string) => (text: string) => text.includes(part);

/**
 * The sections of an IDF 3.0 board file, tried top to bottom; the first rule that holds wins.
 * Other outlines, place outlines and notes are read and kept as every section is, though no
 * view or export uses them yet.
 */
const SECTION_RULES: readonly SectionRule[] = [
  { key: "header", matches: startsWith(".HEADER"), endMarker: ".END_HEADER" },
  { key: "boardOutline", matches: contains(".BOARD_OUTLINE"), endMarker: ".END_BOARD_OUTLINE" },
  { key: "otherOutline", matches: startsWith(".OTHER_OUTLINE"), endMarker: ".END_OTHER_OUTLINE" },
  { key: "routeOutline", matches: contains(".ROUTE_OUTLINE"), endMarker: ".END_ROUTE_OUTLINE" },
  { key: "placeOutline", matches: startsWith(".PLACE_OUTLINE"), endMarker: ".END_PLACE_OUTLINE" },
  { key: "routeKeepout", matches: startsWith(".ROUTE_KEEPOUT"), endMarker: ".END_ROUTE_KEEPOUT" },
  { key: "placeKeepout", matches: startsWith(".PLACE_KEEPOUT"), endMarker: ".END_PLACE_KEEPOUT" },
  { key: "viaKeepout", matches: startsWith(".VIA_KEEPOUT"), endMarker: ".END_VIA_KEEPOUT" },
  { key: "placeRegion", matches: contains(".PLACE_REGION"), endMarker: ".END_PLACE_REGION" },
  { key: "drilledHoles", matches: startsWith(".DRILLED_HOLES"), endMarker: ".END_DRILLED_HOLES" },
  { key: "notes", matches: startsWith(".NOTES"), endMarker: ".END_NOTES" },
  { key: "placementRaw", matches: startsWith(".PLACEMENT"), endMarker: ".END_PLACEMENT" },
];

/**
 * The section a directive line opens (trimmed, letter case as written): the first rule of the
 * table that holds, none for an end marker or an unknown directive. The one reading of the
 * section words, for the sections and for the file's kind (`readIdfFileType`).
 */
function sectionRuleOf(keyText: string): SectionRule | undefined {
  return keyText.startsWith(".END_") ? undefined : SECTION_RULES.find((candidate) => candidate.matches(keyText));
}

const OWNER_WORDS: ReadonlySet<string> = new Set(["UNOWNED", "MCAD", "ECAD"]);


function splitWords(trimmed: string): string[] {
  return trimmed.length === 0 ? [] : trimmed.split(/\s+/);
}

function emptySections(): EmnSections {
  return {
    header: [],
    boardOutline: [],
    otherOutline: [],
    routeOutline: [],
    placeOutline: [],
    routeKeepout: [],
    placeKeepout: [],
    viaKeepout: [],
    placeRegion: [],
    drilledHoles: [],
    notes: [],
    placementRaw: [],
    other: [],
  };
}

/**
 * Owner of a section from its directive line: scanning the words from the last down to the
 * second, the first UNOWNED, MCAD or ECAD (any case); "UNOWNED" without one.
 */
export function resolveSectionOwner(directiveLine: string): IdfOwner {
  const words = splitWords(directiveLine.trim());
  for (let index = words.length - 1; index >= 1; index -= 1) {
    const word = words[index].toUpperCase();
    if (OWNER_WORDS.has(word)) return word as IdfOwner;
  }
  return "UNOWNED";
}

export interface EmnSplitResult {
  sections: EmnSections;
  sectionOwners: EmnSectionOwners;
  sectionBlocks: EmnSectionBlock[];
  issues: ImportIssue[];
  /** The first line over the bound of any text, said so; the sections are then empty. */
  refusal?: string;
}

/** Splits a board file into its sections, reporting misplaced and unknown directives. */
export function splitEmnSections(text: string): EmnSplitResult {
  const lines = splitLines(text);
  const sections = emptySections();
  const sectionOwners: EmnSectionOwners = {};
  const sectionBlocks: EmnSectionBlock[] = [];
  const issues: ImportIssue[] = [];
  const refusal = overlongLineRefusal(lines);
  if (refusal !== null) return { sections, sectionOwners, sectionBlocks, issues, refusal };
  let open: { rule: SectionRule; block: EmnSectionBlock } | null = null;
  // Lines between sections belong to none, so nothing reads them: each run of them up to the
  // next directive is said once. Blank lines and comments ("#") are no content.
  let stray: { first: number; last: number; count: number; line: string } | null = null;
  const endStrayRun = () => {
    if (stray === null) return;
    const { first, last, count, line } = stray;
    const where = count === 1 ? `line ${first}` : `lines ${first} to ${last}`;
    const message = `${count === 1 ? "A line" : `${count} lines`} outside any section (${where}) ${count === 1 ? "was" : "were"} not read`;
    issues.push({ level: "warning", code: "LINES_OUTSIDE_SECTION", message, lineNumber: first, line });
    stray = null;
  };

  lines.forEach((raw, index) => {
    const lineNumber = index + 1;
    const keyText = raw.trim();
    if (!keyText.startsWith(".")) {
      if (open) {
        sections[open.rule.key].push(raw);
        open.block.lines.push(raw);
      } else if (keyText.length > 0 && !keyText.startsWith("#")) {
        if (stray === null) stray = { first: lineNumber, last: lineNumber, count: 1, line: raw };
        else {
          stray.last = lineNumber;
          stray.count += 1;
        }
      }
      return;
    }
    endStrayRun();
    if (keyText.startsWith(".END_")) {
      if (!open) {
        issues.push({
          level: "warning",
          code: "END_MARKER_UNEXPECTED",
          message: "Unexpected end marker: " + keyText,
          lineNumber,
          line: raw,
        });
        return;
      }
      if (!keyText.startsWith(open.rule.endMarker)) {
        issues.push({
          level: "error",
          code: "END_MARKER_MISMATCH",
          message: "End marker mismatch: " + keyText + ", expected " + open.rule.endMarker,
          lineNumber,
          section: open.rule.key,
          line: raw,
        });
      }
      open = null;
      return;
    }
    const rule = sectionRuleOf(keyText);
    if (!rule) {
      issues.push({
        level: "warning",
        code: "DIRECTIVE_UNKNOWN",
        message: "Unknown directive: " + keyText,
        lineNumber,
        line: raw,
      });
      sections.other.push(raw);
      return;
    }
    if (open) {
      issues.push({
        level: "warning",
        code: "SECTION_IMPLICIT_CLOSE",
        message: "Section " + open.rule.key + " implicitly closed by " + keyText,
        lineNumber,
        section: open.rule.key,
        line: raw,
      });
    }
    const owner = resolveSectionOwner(keyText);
    sectionOwners[rule.key] = owner;
    const block: EmnSectionBlock = { key: rule.key, owner, lineNumber, lines: [] };
    sectionBlocks.push(block);
    open = { rule, block };
  });

  endStrayRun();
  if (open) {
    const { rule } = open as { rule: SectionRule };
    issues.push({
      level: "error",
      code: "SECTION_UNCLOSED_AT_EOF",
      message: "Section " + rule.key + " missing " + rule.endMarker + " at EOF",
      lineNumber: lines.length,
      section: rule.key,
    });
  }
  return { sections, sectionOwners, sectionBlocks, issues };
}

/**
 * The kind of IDF file a text is, from the first record of its header: "BOARD_FILE",
 * "PANEL_FILE" or "LIBRARY_FILE" as written there (upper-cased), or undefined without a header
 * (its directive read as the sections are, `sectionRuleOf`).
 */
export function readIdfFileType(text: string): string | undefined {
  let afterHeader = false;
  for (const line of eachLine(typeof text === "string" ? text : "")) {
    const trimmed = line.trim();
    if (!afterHeader) {
      afterHeader = sectionRuleOf(trimmed)?.key === "header";
      continue;
    }
    if (trimmed.length === 0) continue;
    if (trimmed.startsWith(".")) return undefined;
    return trimmed.split(/\s+/)[0].toUpperCase();
  }
  return undefined;
}

/** A word the one table of unit words knows (IDF 3.0 itself writes MM or THOU). */
function isKnownUnitWord(word: string): boolean {
  return readIdfUnitWord(word).kind !== "refused";
}

/**
 * Header facts from the raw `header` lines. BOARD_FILE lines (any case) give version,
 * creation tool and date, a later one replacing an earlier one. The record after the
 * BOARD_FILE line holds the board name and ends with the unit word, whether the name is
 * quoted or not. A missing or unknown unit gives a warning: lengths would otherwise be
 * read as millimetres without a word said. Issue line numbers count within the header.
 */
export function readEmnHeader(headerLines: readonly string[]): { header: EmnHeaderInfo; issues: ImportIssue[] } {
  const header: EmnHeaderInfo = {};
  const issues: ImportIssue[] = [];
  const entries = headerLines
    .map((raw, index) => ({ raw, text: raw.trim(), lineNumber: index + 1 }))
    .filter((entry) => entry.text.length > 0);
  const isBoardFileLine = (text: string) => /^BOARD_FILE/i.test(text);

  let recordEntry: (typeof entries)[number] | undefined;
  let lastBoardFileEntry: (typeof entries)[number] | undefined;
  let afterBoardFile = false;
  for (const entry of entries) {
    if (isBoardFileLine(entry.text)) {
      const tokens = tokenizeLine(entry.text);
      header.version = tokens[1] || undefined;
      header.creationTool = tokens[2] || undefined;
      header.date = tokens[3] || undefined;
      lastBoardFileEntry = entry;
      afterBoardFile = true;
      continue;
    }
    if (afterBoardFile && recordEntry === undefined) recordEntry = entry;
  }
  // A header without BOARD_FILE line: its first other line is still taken as the board record.
  if (recordEntry === undefined && lastBoardFileEntry === undefined) recordEntry = entries[0];

  const tokens = recordEntry ? tokenizeLine(recordEntry.text) : [];
  const lastToken = tokens.length > 0 ? tokens[tokens.length - 1] : "";
  if (tokens.length >= 2 || (tokens.length === 1 && isKnownUnitWord(lastToken))) {
    header.unit = upperCaseUnitWord(lastToken);
    if (tokens.length >= 2) header.boardName = tokens.slice(0, -1).join(" ");
  } else if (tokens.length === 1) {
    header.boardName = lastToken;
  }

  const where = recordEntry ?? lastBoardFileEntry;
  const location = where
    ? { lineNumber: where.lineNumber, section: "header", line: where.raw }
    : { lineNumber: 1, section: "header" };
  if (header.unit === undefined) {
    issues.push({
      level: "warning",
      code: "HEADER_UNIT_MISSING",
      message: "Missing unit in header; lengths read as MM",
      ...location,
    });
  } else {
    const reading = readIdfUnitWord(header.unit);
    const message = idfUnitWarning(reading, "header", "lengths");
    if (message !== undefined) {
      issues.push({ level: "warning", code: reading.kind === "refused" ? "HEADER_UNIT_UNKNOWN" : "HEADER_UNIT_NOT_IDF", message, ...location });
    }
  }
  return { header, issues };
}

export interface BoardOutlineReadResult {
  result: { outlineLoops: BoardOutlinePoint[][]; thickness: number };
  issues: ImportIssue[];
}

/**
 * The fields of an outline row, of the board file's outline sections and of the library
 * file's part outlines alike, as read: loop number, x, y and angle (0 without one), each field
 * read whole as a decimal number, and what gives no value.
 */
export interface OutlineRowFields {
  id: number;
  x: number;
  y: number;
  /** The angle as written, 0 without one; `angleProblem` says why it is not taken. */
  angle: number;
  /** False when the loop number is no whole number from 0. */
  idRead: boolean;
  /** Why x or y gives no point ("x 1mm is not a number"), when that is so. */
  pointProblem?: string;
  /** Why the angle is read as 0 ("zz is not a number", "450; Arc angle must be…"), when that is so. */
  angleProblem?: string;
}

/** The one reading of an outline row of three or more fields (`OutlineRowFields`). */
export function readOutlineRowFields(fields: readonly string[]): OutlineRowFields {
  const id = readFieldNumber(fields[0]);
  const x = readFieldNumber(fields[1]);
  const y = readFieldNumber(fields[2]);
  const row: OutlineRowFields = { id, x, y, angle: 0, idRead: Number.isInteger(id) && id >= 0 };
  const pointProblem = unreadFieldsText([["x", fields[1], x], ["y", fields[2], y]]);
  if (pointProblem !== "") row.pointProblem = pointProblem;
  if (fields.length >= 4) {
    const angle = readFieldNumber(fields[3]);
    const angleProblem = fieldRangeReason(fields[3], angle, BOARD_VALUE_RANGES.arcAngle);
    if (angleProblem === null) row.angle = angle;
    else row.angleProblem = angleProblem;
  }
  return row;
}

/** One outline row read: the point, or the issue that dropped it (a point may carry a warning too). */
export interface OutlineRowReading {
  point?: BoardOutlinePoint;
  issue?: ImportIssue;
}

/**
 * Reads one outline row of a board file section (`readOutlineRowFields`): its point, or the
 * issue of a bad loop number or of x or y that give no value. Line numbers and section of the
 * issue are the caller's.
 */
export function readOutlineRow(fields: readonly string[], raw: string, lineNumber: number, section: string): OutlineRowReading {
  const row = readOutlineRowFields(fields);
  const place = { lineNumber, section, line: raw };
  if (!row.idRead) return { issue: { level: "warning", code: "BOARD_LOOP_ID_INVALID", message: "Invalid loop id: " + fields[0], ...place } };
  if (row.pointProblem !== undefined) {
    return { issue: { level: "error", code: "BOARD_COORDINATE_INVALID", message: `Invalid board outline coordinates: ${row.pointProblem}; point dropped`, ...place } };
  }
  const issue: ImportIssue | undefined =
    row.angleProblem === undefined ? undefined : { level: "warning", code: "BOARD_ANGLE_INVALID", message: `Invalid board angle: ${row.angleProblem}; defaulted to 0`, ...place };
  return { point: { x: row.x, y: row.y, id: row.id, angle: row.angle }, issue };
}

/** Groups points into loops by their `id` (the loop number), in file order within a loop, loops in ascending loop number. */
export function groupOutlineLoops<P extends { id: number }>(points: readonly P[]): P[][] {
  const loops = new Map<number, P[]>();
  for (const point of points) {
    const loop = loops.get(point.id);
    if (loop) loop.push(point);
    else loops.set(point.id, [point]);
  }
  return [...loops.keys()].sort((a, b) => a - b).map((id) => loops.get(id) as P[]);
}

/**
 * Board outline rows and thickness from the `boardOutline` lines (line numbers within the
 * section), numbers in the file's unit; `unitMm` is the unit's length in millimetres, by which
 * a thickness is held to a board's range.
 */
export function parseBoardOutlineSectionDetailed(lines: readonly string[], unitMm = 1): BoardOutlineReadResult {
  const issues: ImportIssue[] = [];
  const points: BoardOutlinePoint[] = [];
  let thickness = 0;
  const section = "boardOutline";
  lines.forEach((raw, index) => {
    const lineNumber = index + 1;
    const fields = splitWords(raw.trim());
    if (fields.length === 0) return;
    if (fields.length === 1) {
      const value = readFieldNumber(fields[0]);
      const reason = fieldRangeReason(fields[0], value, BOARD_VALUE_RANGES.thicknessMm, unitMm);
      if (reason === null) thickness = value;
      else {
        const message = `Invalid board thickness: ${reason}; read as ${thickness}`;
        issues.push({ level: "warning", code: "BOARD_THICKNESS_INVALID", message, lineNumber, section, line: raw });
      }
      return;
    }
    if (fields.length === 2) {
      issues.push({
        level: "warning",
        code: "BOARD_OUTLINE_FIELDS_SHORT",
        message: "Board outline has fewer than 3 fields",
        lineNumber,
        section,
        line: raw,
      });
      return;
    }
    const reading = readOutlineRow(fields, raw, lineNumber, section);
    if (reading.issue) issues.push(reading.issue);
    if (reading.point) points.push(reading.point);
  });
  return { result: { outlineLoops: groupOutlineLoops(points), thickness }, issues };
}

function isPlatingWord(field: string): boolean {
  const word = field.trim().toUpperCase();
  return word === "PTH" || word === "NPTH";
}

/** The codes of a drilled hole, as its refusal names them. */
const HOLE_CODES = ["Association", "Type", "Owner"];

function normalizePlating(field: string): "PTH" | "NPTH" {
  return field.trim().toUpperCase() === "PTH" ? "PTH" : "NPTH";
}

/**
 * Why a hole's diameter, x and y (`values`, as read from `fields`) give no hole, each named
 * with its reason ("dia -1; Size must be a number from 0 to 2e15 mm; x 1e308 is larger…"), or
 * null when they do. `unitMm` is the millimetres of the fields' unit, by which the diameter
 * is held to a size's range.
 */
function holeValuesProblem(fields: readonly string[], values: readonly number[], unitMm: number): string | null {
  const [dia, x, y] = values;
  const diaReason = fieldRangeReason(fields[0], dia, BOARD_VALUE_RANGES.size, unitMm);
  if (diaReason === null && Number.isFinite(x) && Number.isFinite(y)) return null;
  const position = unreadFieldsText([["x", fields[1], x], ["y", fields[2], y]]);
  return [diaReason === null ? "" : `dia ${diaReason}`, position].filter((reason) => reason !== "").join("; ");
}

/** A hole line's diameter, x and y. */
const holeValues = (fields: readonly string[]) => [readFieldNumber(fields[0]), readFieldNumber(fields[1]), readFieldNumber(fields[2])];

/**
 * One drilled-hole line: diameter, x, y, then plating, association, type and owner as far
 * as given. Fields are tokenized, so a quoted association ("C1") reads as C1. Null when the
 * line has fewer than three fields, or a diameter, x or y that gives no value
 * (`holeValuesProblem`, the diameter in `unitMm` millimetres).
 */
export function parseDrilledHoleLine(line: string, unitMm = 1): BoardHole | null {
  const trimmed = line.trim();
  if (trimmed.length === 0) return null;
  const fields = tokenizeLine(trimmed);
  if (fields.length < 3) return null;
  const values = holeValues(fields);
  if (holeValuesProblem(fields, values, unitMm) !== null) return null;
  const [dia, x, y] = values;

  let plating: "PTH" | "NPTH" = "NPTH";
  let assoc = "BOARD";
  let type = "";
  let owner = "UNOWNED";
  const count = fields.length;
  if (count === 4) {
    if (isPlatingWord(fields[3])) plating = normalizePlating(fields[3]);
    else assoc = fields[3];
  } else if (count === 5) {
    if (isPlatingWord(fields[3])) {
      plating = normalizePlating(fields[3]);
      assoc = fields[4];
    } else {
      assoc = fields[3];
      type = fields[4];
    }
  } else if (count >= 6) {
    plating = normalizePlating(fields[3]);
    assoc = fields[4];
    type = fields[5];
    if (count >= 7) owner = fields[6];
  }
  assoc = assoc.trim() || "BOARD";
  type = type.trim() || (assoc.toUpperCase() === "BOARD" ? "MTG" : "PIN");
  owner = owner.trim() || "UNOWNED";
  return { dia, x, y, plating, assoc, type, owner };
}

/**
 * Drilled holes from the `drilledHoles` lines (line numbers within the section), in a unit of
 * `unitMm` millimetres. A hole whose association, type or owner is longer than a code or holds
 * a control character refuses the section (`refusal`).
 */
export function parseDrilledHolesSectionDetailed(lines: readonly string[], unitMm = 1): { holes: BoardHole[]; issues: ImportIssue[]; refusal?: string } {
  const holes: BoardHole[] = [];
  const issues: ImportIssue[] = [];
  const section = "drilledHoles";
  let refusal: string | null = null;
  lines.forEach((raw, index) => {
    if (refusal !== null) return;
    const trimmed = raw.trim();
    if (trimmed.length === 0) return;
    const hole = parseDrilledHoleLine(trimmed, unitMm);
    const lineNumber = index + 1;
    if (!hole) {
      const fields = tokenizeLine(trimmed);
      if (fields.length < 3) {
        issues.push({ level: "warning", code: "HOLE_FIELDS_SHORT", message: "Drilled hole has fewer than 3 fields", lineNumber, section, line: raw });
      } else {
        const message = `Invalid drilled hole values (dia/x/y): ${holeValuesProblem(fields, holeValues(fields), unitMm)}; hole dropped`;
        issues.push({ level: "error", code: "HOLE_VALUE_INVALID", message, lineNumber, section, line: raw });
      }
      return;
    }
    const problem = firstCodeProblem(HOLE_CODES, [hole.assoc, hole.type, hole.owner]);
    if (problem !== null) refusal = `Line ${lineNumber} of the drilled holes: ${problem}`;
    holes.push(hole);
  });
  return refusal === null ? { holes, issues } : { holes: [], issues: [], refusal };
}

/** Where a placement record puts its part, as the record keeps it, and what its reading found. */
export interface PlacementLocation extends Pick<EmnPlacementRecord, "x" | "y" | "z" | "rotation" | "side" | "placementStatus"> {
  /** False when x or y does not read. */
  valid: boolean;
  /** True when a side word was found (TOP, BOTTOM or BOT, `boardSideOfSideWord`). */
  sideFound: boolean;
  /**
   * What gave no number, each named with its reason: x and y of an invalid location (placed
   * at 0, 0), or a mounting offset or rotation that was read as 0 instead.
   */
  unread?: string[];
}

/**
 * A mounting offset or rotation field, 0 when it is missing or gives no value of `range`;
 * `unread` hears the latter, the field named with its reason.
 */
function valueOrZero(field: string | undefined, name: string, range: ValueRange, unread: string[]): number {
  if (field === undefined) return 0;
  const value = readFieldNumber(field);
  const reason = fieldRangeReason(field, value, range);
  if (reason === null) return value;
  unread.push(`${name} ${reason}`);
  return 0;
}

/** Reads a placement location line: x, y, mounting offset, rotation, side and status. */
export function parsePlacementLocation(line: string): PlacementLocation {
  const fields = splitWords(line.trim());
  const x = readFieldNumber(fields[0]);
  const y = readFieldNumber(fields[1]);
  const unread: string[] = [];
  if (fields.length < 2 || !Number.isFinite(x) || !Number.isFinite(y)) {
    const reasons = unreadFieldsText([["x", fields[0], x], ["y", fields[1], y]]);
    return { x: 0, y: 0, z: 0, rotation: 0, side: "TOP", placementStatus: "PLACED", valid: false, sideFound: false, unread: [reasons] };
  }
  const sideIndex = fields.findIndex((field) => boardSideOfSideWord(field) !== undefined);
  const { coordinate, rotation: turn } = BOARD_VALUE_RANGES;
  if (sideIndex < 0) {
    const rotation = valueOrZero(fields[2], "rotation", turn, unread);
    return { x, y, z: 0, rotation, side: "TOP", placementStatus: "PLACED", valid: true, sideFound: false, ...(unread.length > 0 ? { unread } : {}) };
  }
  const position = sideIndex + 1;
  let z = 0;
  let rotation = 0;
  if (position >= 5) {
    z = valueOrZero(fields[2], "mounting offset", coordinate, unread);
    rotation = valueOrZero(fields[3], "rotation", turn, unread);
  } else if (position === 4) {
    rotation = valueOrZero(fields[2], "rotation", turn, unread);
  }
  // With the side word third (x, y, side) there is no rotation field: it stays 0.
  const after = fields.slice(sideIndex + 1).map((field) => field.toUpperCase());
  const status =
    after.find((word) => word === "MCAD" || word === "ECAD") ??
    after.find((word) => word === "PLACED" || word === "UNPLACED") ??
    "PLACED";
  return {
    x,
    y,
    z,
    rotation,
    side: boardSideOfSideWord(fields[sideIndex]) ?? "TOP",
    placementStatus: status as PlacementStatus,
    valid: true,
    sideFound: true,
    ...(unread.length > 0 ? { unread } : {}),
  };
}

function isSkippedPlacementLine(trimmed: string): boolean {
  // Blank lines, and IDF comment lines, which start with "#".
  return trimmed.length === 0 || trimmed.startsWith("#");
}

/** The codes of a placement record, as its refusal names them. */
const PLACEMENT_CODES = ["Package", "Part number", "Reference designator"];

/**
 * Placement records from the `placementRaw` lines (line numbers within the section). Each
 * record is a definition line of three fields (package, part number, reference designator;
 * quotes optional) followed by its location line. A definition line that does not read is
 * reported and skipped; a definition without location line ends the reading.
 */
export function parsePlacementSection(lines: readonly string[]): { components: EmnPlacementRecord[]; issues: ImportIssue[]; refusal?: string } {
  const components: EmnPlacementRecord[] = [];
  const issues: ImportIssue[] = [];
  const definitionLines: number[] = [];
  const section = "placementRaw";
  let index = 0;
  while (index < lines.length) {
    const raw = lines[index];
    const trimmed = raw.trim();
    if (isSkippedPlacementLine(trimmed)) {
      index += 1;
      continue;
    }
    const fields = tokenizeLine(trimmed);
    if (fields.length !== 3) {
      issues.push({
        level: "error",
        code: "PLACEMENT_DEFINITION_INVALID",
        message: "Invalid placement definition line; expected package, part number and reference designator",
        lineNumber: index + 1,
        section,
        line: raw,
      });
      index += 1;
      continue;
    }
    const [packageType, partNumber, refDes] = fields;
    const problem = firstCodeProblem(PLACEMENT_CODES, [packageType, partNumber, refDes]);
    if (problem !== null) return { components: [], issues: [], refusal: `Line ${index + 1} of the placements: ${problem}` };
    if (partNumber === "Part No") {
      index += 1;
      continue;
    }
    let locationIndex = index + 1;
    while (locationIndex < lines.length && isSkippedPlacementLine(lines[locationIndex].trim())) locationIndex += 1;
    if (locationIndex >= lines.length) {
      issues.push({
        level: "error",
        code: "PLACEMENT_LOCATION_MISSING",
        message: "Missing location line for " + refDes,
        lineNumber: index + 1,
        section,
        line: raw,
      });
      break;
    }
    const definitionLine = index + 1;
    const locationRaw = lines[locationIndex];
    const location = parsePlacementLocation(locationRaw);
    const lineNumber = locationIndex + 1;
    index = locationIndex + 1;
    if (refDes.length === 0) {
      // No instance can be keyed by an empty designator: the record is not placed, and said.
      issues.push({
        level: "error",
        code: "PLACEMENT_REFDES_EMPTY",
        message: `Placement of part ${partNumber} (package ${packageType}) has no reference designator; not placed`,
        lineNumber: definitionLine,
        section,
        line: raw,
      });
      continue;
    }
    if (!location.valid) {
      issues.push({
        level: "error",
        code: "PLACEMENT_COORDINATE_INVALID",
        message: `Invalid placement coordinates for ${refDes}: ${(location.unread ?? []).join("; ")}; placed at 0, 0`,
        lineNumber,
        section,
        line: locationRaw,
      });
    } else if (location.unread) {
      issues.push({
        level: "warning",
        code: "PLACEMENT_VALUE_INVALID",
        message: `Invalid placement values for ${refDes}: ${location.unread.join("; ")}; read as 0`,
        lineNumber,
        section,
        line: locationRaw,
      });
    }
    if (!location.sideFound) {
      issues.push({
        level: "warning",
        code: "PLACEMENT_SIDE_INVALID",
        message: "Invalid placement side for " + refDes + "; defaulted to TOP",
        lineNumber,
        section,
        line: locationRaw,
      });
    }
    definitionLines.push(definitionLine);
    components.push({
      packageType,
      partNumber,
      refDes,
      instanceKey: refDes,
      x: location.x,
      y: location.y,
      z: location.z,
      rotation: location.rotation,
      side: location.side,
      placementStatus: location.placementStatus,
    });
  }
  assignInstanceKeys(components, (record, recordIndex) => {
    const lineNumber = definitionLines[recordIndex];
    issues.push({
      level: "warning",
      code: "PLACEMENT_REFDES_DUPLICATE",
      message: `Reference designator ${record.refDes} used again; placed as ${record.instanceKey}`,
      lineNumber,
      section,
      line: lines[lineNumber - 1],
    });
  });
  issues.sort((a, b) => (a.lineNumber ?? 0) - (b.lineNumber ?? 0));
  return { components, issues };
}

/**
 * Gives every record after the first with the same designator a free key: the designator
 * with "_2", "_3", ... that no record's designator and no earlier key uses. Mutates the
 * records; `onRenamed` hears each renamed one.
 */
function assignInstanceKeys(records: EmnPlacementRecord[], onRenamed: (record: EmnPlacementRecord, index: number) => void): void {
  const taken = new Set(records.map((record) => record.refDes));
  // The suffix each designator's next key is looked for from: every one below it is taken, and
  // stays so, so a designator used a thousand times does not count up from 2 a thousand times.
  const seen = new Set<string>();
  const nextSuffix = new Map<string, number>();
  records.forEach((record, index) => {
    if (record.refDes.length === 0) return;
    if (!seen.has(record.refDes)) {
      seen.add(record.refDes);
      return;
    }
    let suffix = nextSuffix.get(record.refDes) ?? 2;
    while (taken.has(`${record.refDes}_${suffix}`)) suffix += 1;
    nextSuffix.set(record.refDes, suffix + 1);
    record.instanceKey = `${record.refDes}_${suffix}`;
    taken.add(record.instanceKey);
    onRenamed(record, index);
  });
}

/** The box of the loops (`loopsBox`: arcs and circles by their true extent); 0 × 0 without points. The thickness passes through. */
export function calculateBoardStats(outlineLoops: readonly (readonly OutlinePoint[])[], thickness: number): EmnBoardStats {
  return { ...boxSize(loopsBox(outlineLoops)), thickness };
}

/** The answer for a board file that is not read, with the reason. */
function refusedBoardFile(refusal: string): EmnParseResult {
  return {
    sections: emptySections(),
    sectionOwners: {},
    sectionBlocks: [],
    header: {},
    components: [],
    outlineLoops: [],
    holes: [],
    stats: { width: 0, height: 0, thickness: 0 },
    refusal,
  };
}

/**
 * Reads a whole board file. Never throws on content; problems are in `diagnostics`, and a text
 * over its bound refuses the file (`refusal`).
 */
export function parseEmn(text: string): EmnParseResult {
  const split = splitEmnSections(typeof text === "string" ? text : "");
  if (split.refusal !== undefined) return refusedBoardFile(split.refusal);
  const header = readEmnHeader(split.sections.header);
  // An empty text read nothing that could be in a wrong unit: no header warning for it.
  const headerIssues = /\S/.test(typeof text === "string" ? text : "") ? header.issues : [];
  const unitMm = linearUnitToMmScale(header.header.unit);
  const outline = parseBoardOutlineSectionDetailed(split.sections.boardOutline, unitMm);
  const holes = parseDrilledHolesSectionDetailed(split.sections.drilledHoles, unitMm);
  const placements = parsePlacementSection(split.sections.placementRaw);
  const refusal = holes.refusal ?? placements.refusal;
  if (refusal !== undefined) return refusedBoardFile(refusal);
  const diagnostics = [...split.issues, ...headerIssues, ...outline.issues, ...holes.issues, ...placements.issues];
  const result: EmnParseResult = {
    sections: split.sections,
    sectionOwners: split.sectionOwners,
    sectionBlocks: split.sectionBlocks,
    header: header.header,
    components: placements.components,
    outlineLoops: outline.result.outlineLoops,
    holes: holes.holes,
    stats: calculateBoardStats(outline.result.outlineLoops, outline.result.thickness),
  };
  if (diagnostics.length > 0) {
    result.diagnostics = diagnostics;
    result.diagnosticsReport = buildIssueReport(diagnostics);
  }
  return result;
}
