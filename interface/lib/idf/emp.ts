// Reader of IDF 3.0 library files (".emp"): one definition per part block with its
// package, part number, unit, height and raw outline rows. Pure; problems become issues
// with absolute line numbers.

import { linearUnitToMmScale } from "../model/normalize";
import type { GeoPoint } from "../model/types";
import type { EmpBlockKind, EmpDefinition, EmpParseResult } from "../model/importedSources";
import { splitLines } from "../core/textLines";
import { groupOutlineLoops, readOutlineRowFields, type OutlineRowFields } from "./emn";
import { buildEmpDiagnosticsReport } from "./issues";
import { firstCodeProblem, overlongLineRefusal } from "./textBounds";
import { idfUnitWarning, readIdfUnitWord } from "./units";
import { computeIdfArcCenter, isArcEndPoint } from "../geometry";
import type { ImportIssue } from "../import/issues";
import { readFieldNumber } from "../import/numbers";
import { BOARD_VALUE_RANGES, fieldRangeReason } from "../core/fieldRange";
import { readDecimalText } from "../core/numberText";
import { tokenizeLine } from "../import/tokenize";

/** The codes of a package definition line, as its refusal names them. */
const DEFINITION_CODES = ["Package", "Part number"];

/** A library outline point: a `GeoPoint` with its loop number; arcs carry their centre. */
export interface EmpOutlinePoint extends GeoPoint {
  angle: number;
  id: number;
}

const BLOCK_OPENERS = new Map<string, EmpBlockKind>([
  [".ELECTRICAL", "ELECTRICAL"],
  [".MECHANICAL", "MECHANICAL"],
]);
const BLOCK_CLOSERS = new Map<string, EmpBlockKind>([
  [".END_ELECTRICAL", "ELECTRICAL"],
  [".END_MECHANICAL", "MECHANICAL"],
]);

/** A part block being read: its definition, until its closing line. */
type OpenBlock = Omit<EmpDefinition, "endLine">;

type BlockIssue = { level: "warning" | "error"; code: string; message: string };

/** What a definition line gives its definition. */
interface DefinitionReading extends Pick<EmpDefinition, "packageType" | "partNumber" | "unit" | "heightMm"> {
  /** What the line's reading says, in field order: its unit word, its height. */
  issues: BlockIssue[];
}

/**
 * A definition line: package, part number, unit word and height, quotes optional. The unit
 * word reads as the board file's header word does (`readIdfUnitWord`): MM or THOU (any case),
 * another word of the unit table converted with a warning, an unknown word refused with a
 * warning (outline and height read as MM). Without a unit word (none, or a number in its
 * place) the outline cannot be scaled: a warning says so.
 */
function readDefinitionLine(line: string, kind: EmpBlockKind): DefinitionReading {
  const fields = tokenizeLine(line.trim());
  if (fields.length < 2) {
    return { issues: [{ level: "error", code: `${kind}_DEF_INVALID`, message: `Invalid .${kind} definition line.` }] };
  }
  const reading: DefinitionReading = { packageType: fields[0], partNumber: fields[1], issues: [] };
  const unitField = fields[2];
  if (unitField === undefined || unitField.trim() === "" || !Number.isNaN(readDecimalText(unitField))) {
    reading.issues.push({
      level: "warning",
      code: `${kind}_DEF_UNIT_MISSING`,
      message: "Definition line gives no MM or THOU unit; outline read as MM.",
    });
    return reading;
  }
  const unit = readIdfUnitWord(unitField);
  const unitWarning = idfUnitWarning(unit, "definition line", "outline and height");
  if (unitWarning !== undefined) {
    reading.issues.push({ level: "warning", code: `${kind}_DEF_UNIT_${unit.kind === "refused" ? "UNKNOWN" : "NOT_IDF"}`, message: `${unitWarning}.` });
  }
  if (unit.kind !== "refused") reading.unit = unit.word;
  if (fields[3] === undefined) return reading;
  // A height of 0 gives none; one no part has (-5, 1e308, "1.2mm") is said.
  const height = readFieldNumber(fields[3]);
  const reason = fieldRangeReason(fields[3], height, BOARD_VALUE_RANGES.height, unit.mmPerUnit);
  if (reason === null) {
    if (height > 0) reading.heightMm = height * unit.mmPerUnit;
  } else {
    reading.issues.push({
      level: "warning",
      code: `${kind}_DEF_HEIGHT_INVALID`,
      message: `Invalid height: ${reason}; the part gets no height from the library file.`,
    });
  }
  return reading;
}

/**
 * An outline row of a definition (`readOutlineRowFields`, the board file's reading of its
 * rows), or null for one skipped for its form: fewer than three fields, a loop number that is
 * no whole number from 0.
 */
function definitionOutlineRow(raw: string): OutlineRowFields | null {
  const fields = raw.trim().split(/\s+/);
  if (fields.length < 3) return null;
  const row = readOutlineRowFields(fields);
  return row.idRead ? row : null;
}

function closedDefinition(block: OpenBlock, endLine: string): EmpDefinition {
  return {
    kind: block.kind,
    lineNumber: block.lineNumber,
    headerLine: block.headerLine,
    defLine: block.defLine,
    ...(block.packageType !== undefined ? { packageType: block.packageType } : {}),
    ...(block.partNumber !== undefined ? { partNumber: block.partNumber } : {}),
    ...(block.unit !== undefined ? { unit: block.unit } : {}),
    ...(block.heightMm !== undefined ? { heightMm: block.heightMm } : {}),
    geometryLines: block.geometryLines,
    propLines: block.propLines,
    endLine,
  };
}

/** The answer for a library file that is not read, with the reason. */
function refusedLibraryFile(refusal: string): EmpParseResult {
  return { components: [], diagnostics: [], diagnosticsReport: buildEmpDiagnosticsReport([]), refusal };
}

/**
 * Reads a whole library file: its ".ELECTRICAL" and ".MECHANICAL" blocks (the same record
 * layout); the header and any other block are skipped. Never throws on content; a text over
 * its bound refuses the file (`refusal`).
 */
export function parseEmpDetailed(text: string): EmpParseResult {
  const lines = splitLines(typeof text === "string" ? text : "");
  const overlongLine = overlongLineRefusal(lines);
  if (overlongLine !== null) return refusedLibraryFile(overlongLine);
  const components: EmpDefinition[] = [];
  const diagnostics: ImportIssue[] = [];
  let open: OpenBlock | null = null;
  let inPlaceRegion = false;
  let refusal: string | null = null;

  lines.forEach((raw, index) => {
    if (refusal !== null) return;
    const lineNumber = index + 1;
    const trimmed = raw.trim();
    const openingKind = BLOCK_OPENERS.get(trimmed);
    if (openingKind !== undefined) {
      if (open) {
        diagnostics.push({
          level: "error",
          code: `${open.kind}_BLOCK_IMPLICIT_CLOSE`,
          message: `Previous .${open.kind} block closed implicitly.`,
          lineNumber,
          line: raw,
        });
      }
      open = { kind: openingKind, lineNumber, headerLine: raw, defLine: "", geometryLines: [], propLines: [] };
      inPlaceRegion = false;
      return;
    }
    const closingKind = BLOCK_CLOSERS.get(trimmed);
    if (closingKind !== undefined) {
      const block: OpenBlock | null = open;
      if (!block || block.kind !== closingKind) {
        diagnostics.push({
          level: "warning",
          code: `END_${closingKind}_UNEXPECTED`,
          message: `Unexpected .END_${closingKind}.`,
          lineNumber,
          line: raw,
        });
        return;
      }
      if (inPlaceRegion) {
        diagnostics.push({
          level: "error",
          code: "PLACE_REGION_UNCLOSED",
          message: `Unclosed .PLACE_REGION block before .END_${block.kind}.`,
          lineNumber,
          line: raw,
        });
      }
      if (block.defLine !== "") {
        components.push(closedDefinition(block, raw));
      } else {
        diagnostics.push({
          level: "error",
          code: `${block.kind}_DEF_MISSING`,
          message: `Missing definition line in .${block.kind} block.`,
          lineNumber,
          line: block.headerLine,
        });
      }
      open = null;
      inPlaceRegion = false;
      return;
    }
    if (!open) return;
    const block: OpenBlock = open;
    if (block.defLine === "") {
      block.defLine = raw;
      const reading = readDefinitionLine(raw, block.kind);
      block.packageType = reading.packageType;
      block.partNumber = reading.partNumber;
      block.unit = reading.unit;
      block.heightMm = reading.heightMm;
      for (const issue of reading.issues) diagnostics.push({ ...issue, lineNumber, line: raw });
      const problem = firstCodeProblem(DEFINITION_CODES, [reading.packageType ?? "", reading.partNumber ?? ""]);
      if (problem !== null) refusal = `Line ${lineNumber}: ${problem}`;
      return;
    }
    if (trimmed.startsWith("PROP")) {
      block.propLines.push(raw);
      return;
    }
    const upper = trimmed.toUpperCase();
    if (inPlaceRegion) {
      if (upper.startsWith(".END_PLACE_REGION")) inPlaceRegion = false;
      return;
    }
    if (upper.startsWith(".PLACE_REGION")) {
      inPlaceRegion = true;
      return;
    }
    block.geometryLines.push(raw);
    const row = definitionOutlineRow(raw);
    if (row?.pointProblem !== undefined) {
      diagnostics.push({
        level: "warning",
        code: `${block.kind}_OUTLINE_POINT_INVALID`,
        message: `Invalid outline point: ${row.pointProblem}; point dropped.`,
        lineNumber,
        line: raw,
      });
    } else if (row?.angleProblem !== undefined) {
      diagnostics.push({
        level: "warning",
        code: `${block.kind}_OUTLINE_ANGLE_INVALID`,
        message: `Invalid outline angle: ${row.angleProblem}; read as 0 (a straight edge).`,
        lineNumber,
        line: raw,
      });
    }
  });
  if (refusal !== null) return refusedLibraryFile(refusal);

  if (open) {
    const block: OpenBlock = open;
    diagnostics.push({
      level: "error",
      code: `${block.kind}_BLOCK_UNCLOSED`,
      message: `Unclosed .${block.kind} block at EOF.`,
      lineNumber: lines.length,
      line: block.headerLine,
    });
    if (inPlaceRegion) {
      diagnostics.push({ level: "error", code: "PLACE_REGION_UNCLOSED", message: "Unclosed .PLACE_REGION block at EOF.", lineNumber: lines.length });
    }
  }
  return { components, diagnostics, diagnosticsReport: buildEmpDiagnosticsReport(diagnostics) };
}

/** The definitions of a library file. */
export function parseEmp(text: string): EmpDefinition[] {
  return parseEmpDetailed(text).components;
}

/**
 * Outline rows of one definition to part-local loops in the rows' own unit. Rows of fewer
 * than three fields, a bad loop number or unreadable x/y are skipped; an angle that gives no
 * arc's angle reads as 0 (straight), as the diagnostics say. Arcs get their centre; loops come
 * in ascending loop number.
 */
export function parseEmpPartGeometry(geometryLines: readonly string[]): EmpOutlinePoint[][] {
  const points: EmpOutlinePoint[] = [];
  for (const raw of geometryLines) {
    const row = definitionOutlineRow(raw);
    if (row !== null && row.pointProblem === undefined) points.push({ x: row.x, y: row.y, angle: row.angle, id: row.id });
  }
  const loops = groupOutlineLoops(points);
  for (const loop of loops) {
    loop.forEach((point, at) => {
      if (at === 0 || !isArcEndPoint(point)) return;
      const previous = loop[at - 1];
      const center = computeIdfArcCenter(previous.x, previous.y, point.x, point.y, point.angle);
      if (center) {
        point.arcCenterX = center.cx;
        point.arcCenterY = center.cy;
      }
    });
  }
  return loops;
}

/**
 * The outline loops of one definition in millimetres: coordinates and arc centres are
 * multiplied by the definition unit's millimetres (0.0254 for THOU); MM definitions and
 * those without unit stay as read.
 */
export function parseEmpPartGeometryMm(definition: Pick<EmpDefinition, "geometryLines" | "unit">): EmpOutlinePoint[][] {
  const loops = parseEmpPartGeometry(definition.geometryLines);
  const scale = linearUnitToMmScale(definition.unit);
  if (scale === 1) return loops;
  return loops.map((loop) =>
    loop.map((point) => {
      const scaled: EmpOutlinePoint = { ...point, x: point.x * scale, y: point.y * scale };
      if (point.arcCenterX !== undefined) scaled.arcCenterX = point.arcCenterX * scale;
      if (point.arcCenterY !== undefined) scaled.arcCenterY = point.arcCenterY * scale;
      return scaled;
    }),
  );
}
