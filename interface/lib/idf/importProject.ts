// Building a project from an IDF board file and its library file: parts and placed
// instances keyed by part number and package, the board in millimetres with its default
// stackup, library outlines and heights. Pure: the caller reads the files, matches the
// parts against the part library and stores the result.

import { basename } from "../core/basename";
import { createDefaultPartThermal } from "../matching/partThermal";
import { linearUnitToMmScale, scalePcbProjectToMm } from "../model/normalize";
import type { GeoPoint, PartDefinition, PcbBoard, PlacementStatus, ProjectPayload } from "../model/types";
import { outlineCrossingIssues } from "../model/boardPlan";
import { cleanIdfKeyText, createEmptyProject, getOwn, idfPartKey, setOwn } from "../model/types";
import { buildDefaultStackup } from "../stackup/stackup";
import { isBoardThicknessMm } from "../model/thickness";
import type { EmnParseResult, EmpParseResult } from "../model/importedSources";
import { parseEmn } from "./emn";
import { parseEmpDetailed, parseEmpPartGeometryMm } from "./emp";
import { buildEmpDiagnosticsReport, buildIssueReport } from "./issues";
import { isPositive, typedNumberValue } from "../core/numberText";
import { textEncodingIssue } from "../import/textEncoding";
import type { TextEncoding } from "../core/textEncoding";
import { buildKeptBoardSections } from "./sections";
import { boxSize, loopsBox } from "../geometry";

/** Material of a part until the library says otherwise. */
export const DEFAULT_PART_MATERIAL = "Typical Plastic Package";

const KEPT_STATUSES: ReadonlySet<string> = new Set(["UNPLACED", "MCAD", "ECAD"]);

function placementStatusOf(status: string | null | undefined): PlacementStatus {
  const word = (status ?? "").trim().toUpperCase();
  return KEPT_STATUSES.has(word) ? (word as PlacementStatus) : "PLACED";
}

/**
 * The library file beside a board file: the last segment loses a final ".emn" (any case)
 * and gets ".emp"; the folder and its separators stay as given.
 * "C:\pcb\Board.EMN" gives "C:\pcb\Board.emp".
 */
export function resolveEmpPath(path: string): string {
  const last = basename(path);
  const folder = path.slice(0, path.length - last.length);
  const joined = folder + last.replace(/\.emn$/i, "") + ".emp";
  return path.includes("\\") ? joined.replace(/\//g, "\\") : joined;
}

/**
 * Where to look for the library file, in order: the derived name (".emp"), the name whose
 * extension has the board file's letter case ("BOARD.EMN" → "BOARD.EMP"), then every other
 * letter case of ".emp". Case-sensitive file systems need the later ones; each is asked once.
 */
export function empPathCandidates(emnPath: string): string[] {
  const derived = resolveEmpPath(emnPath);
  const stemPath = derived.slice(0, -".emp".length);
  const emnExtension = /\.emn$/i.exec(emnPath)?.[0];
  const candidates = [derived];
  if (emnExtension) {
    // ".EmN" → ".EmP": the letters e and m keep their case, p takes that of n.
    const sameCase = emnExtension.slice(0, 3) + (emnExtension[3] === "N" ? "P" : "p");
    candidates.push(stemPath + sameCase);
  }
  for (let mask = 0; mask < 8; mask += 1) {
    const extension = "." + ["e", "m", "p"].map((letter, bit) => (mask & (1 << bit) ? letter.toUpperCase() : letter)).join("");
    candidates.push(stemPath + extension);
  }
  return [...new Set(candidates)];
}

/** The board file's thickness in millimetres (0 when it gives none), for the thickness field. */
export function emnBoardThicknessMm(emn: Pick<EmnParseResult, "header" | "stats">): number {
  const thickness = emn.stats.thickness * linearUnitToMmScale(emn.header.unit);
  return Number.isFinite(thickness) ? thickness : 0;
}

/** A typed thickness by the interface's one reading of typed numbers: its value when it may be a board's thickness, else undefined. */
export function readTypedThicknessMm(text: string | null | undefined): number | undefined {
  const value = typedNumberValue(text);
  return isBoardThicknessMm(value) ? value : undefined;
}

/**
 * The thickness the user typed for the board being imported: the field's value when it was
 * edited after the import filled in this file's thickness, else none. A value left from an
 * earlier board never replaces the new file's thickness.
 */
export function typedThicknessForImport(fieldText: string, prefilledText: string): number | undefined {
  return fieldText === prefilledText ? undefined : readTypedThicknessMm(fieldText);
}

/** The project with another board thickness; the stackup keeps its layers. */
export function withBoardThickness(project: ProjectPayload, thicknessMm: number): ProjectPayload {
  return { ...project, board: { ...project.board, thicknessMm } };
}

export interface IdfImportInput {
  emnText: string;
  emnFileName: string;
  /** Null when no library file was found. */
  empText: string | null;
  /** How each text was decoded from its file; UTF-8 when absent. */
  emnEncoding?: TextEncoding;
  empEncoding?: TextEncoding;
}

export interface IdfImportBuild {
  project: ProjectPayload;
  emn: EmnParseResult;
  emp: EmpParseResult | null;
  /** Library outlines found (the log's "Part geometry loaded from EMP for {n} parts"). */
  outlineCount: number;
}

interface LibraryShapes {
  outlines: Map<string, GeoPoint[][]>;
  heights: Map<string, number>;
}

function toGeoPoint(point: GeoPoint): GeoPoint {
  const result: GeoPoint = { x: point.x, y: point.y };
  if (point.angle !== undefined) result.angle = point.angle;
  if (point.arcCenterX !== undefined) result.arcCenterX = point.arcCenterX;
  if (point.arcCenterY !== undefined) result.arcCenterY = point.arcCenterY;
  return result;
}

function readLibraryShapes(emp: EmpParseResult): LibraryShapes {
  const outlines = new Map<string, GeoPoint[][]>();
  const heights = new Map<string, number>();
  for (const definition of emp.components) {
    if (definition.partNumber === undefined) continue;
    const key = idfPartKey(definition.partNumber, definition.packageType);
    const loops = parseEmpPartGeometryMm(definition)
      .filter((loop) => loop.length > 0)
      .map((loop) => loop.map(toGeoPoint));
    // A later definition of the same key replaces the earlier one.
    if (loops.length > 0) outlines.set(key, loops);
    if (typeof definition.heightMm === "number" && definition.heightMm > 0) heights.set(key, definition.heightMm);
  }
  return { outlines, heights };
}


/** The board file's result with its decoding named first in its diagnostics. */
function withEmnEncodingIssue(emn: EmnParseResult, encoding: TextEncoding | undefined): EmnParseResult {
  const issue = textEncodingIssue(encoding);
  if (!issue) return emn;
  const diagnostics = [issue, ...(emn.diagnostics ?? [])];
  return { ...emn, diagnostics, diagnosticsReport: buildIssueReport(diagnostics) };
}

/** The board file's result with the diagnostics of its outline's loops that cross (the board plan's), in millimetres. */
function withOutlineCrossingIssues(emn: EmnParseResult, outline: PcbBoard["outlineLoops"]): EmnParseResult {
  const crossings = outlineCrossingIssues(outline).map((issue) => ({ ...issue, section: "boardOutline" }));
  if (crossings.length === 0) return emn;
  const diagnostics = [...(emn.diagnostics ?? []), ...crossings];
  return { ...emn, diagnostics, diagnosticsReport: buildIssueReport(diagnostics) };
}

function withEmpEncodingIssue(emp: EmpParseResult, encoding: TextEncoding | undefined): EmpParseResult {
  const issue = textEncodingIssue(encoding);
  if (!issue) return emp;
  const diagnostics = [issue, ...emp.diagnostics];
  return { ...emp, diagnostics, diagnosticsReport: buildEmpDiagnosticsReport(diagnostics) };
}

/**
 * The project of one IDF pair, in millimetres, before matching; the board's default stackup
 * follows the file's thickness. Throws, with the reason, for a file with a text over its bound.
 */
export function buildIdfProject(input: IdfImportInput): IdfImportBuild {
  const emn = withEmnEncodingIssue(parseEmn(input.emnText), input.emnEncoding);
  // A text over its bound refuses the pair before anything is built from it.
  if (emn.refusal !== undefined) throw new Error(`The board file is not read: ${emn.refusal}.`);
  const emp = input.empText === null ? null : withEmpEncodingIssue(parseEmpDetailed(input.empText), input.empEncoding);
  if (emp?.refusal !== undefined) throw new Error(`The library file is not read: ${emp.refusal}.`);
  const scale = linearUnitToMmScale(emn.header.unit);
  const project = createEmptyProject();

  for (const record of emn.components) {
    if (record.refDes.length === 0) continue;
    const partNumber = cleanIdfKeyText(record.partNumber);
    const packageType = cleanIdfKeyText(record.packageType);
    const key = idfPartKey(record.partNumber, record.packageType);
    setOwn(project.instances, record.instanceKey, {
      refDes: record.instanceKey,
      partId: key,
      x: record.x,
      y: record.y,
      z: record.z,
      rotation: record.rotation,
      side: record.side,
      placementStatus: placementStatusOf(record.placementStatus),
      active: true,
      visible: true,
    });
    if (getOwn(project.parts, key) === undefined) {
      const part: PartDefinition = {
        partNumber,
        packageType,
        materialName: DEFAULT_PART_MATERIAL,
        thermal: createDefaultPartThermal(),
      };
      setOwn(project.parts, key, part);
    }
  }

  project.board = {
    // Copies: the scaling below works in place and the reader's result stays in the file's unit.
    outlineLoops: emn.outlineLoops.map((loop) => loop.map((point) => ({ ...point }))),
    drilledHoles: emn.holes.map((hole) => ({ ...hole })),
    thicknessMm: emn.stats.thickness,
    stats: { width: emn.stats.width, height: emn.stats.height },
    sections: [],
  };
  project.metadata = { sourceFormat: "idf" };
  if (emn.header.version !== undefined) project.metadata.idfVersion = emn.header.version;
  if (emn.header.unit !== undefined) project.metadata.units = emn.header.unit;

  scalePcbProjectToMm(project, emn.header.unit);
  // Kept sections are scaled by their own reader (they are text rows, which the scaling leaves alone).
  project.board.sections = buildKeptBoardSections(emn.sectionBlocks, scale);
  project.board.stackup = buildDefaultStackup(project.board.thicknessMm);
  project.metadata.sourceFileName = input.emnFileName;

  const shapes = emp ? readLibraryShapes(emp) : { outlines: new Map(), heights: new Map() };
  for (const [key, loops] of shapes.outlines) {
    const part = getOwn(project.parts, key);
    if (!part) continue;
    const size = boxSize(loopsBox(loops));
    part.geometry = loops;
    if (!isPositive(part.lengthMm)) part.lengthMm = size.width;
    if (!isPositive(part.widthMm)) part.widthMm = size.height;
  }

  for (const [key, height] of shapes.heights) {
    const part = getOwn(project.parts, key);
    if (part && !isPositive(part.heightMm)) part.heightMm = height;
  }

  return { project, emn: withOutlineCrossingIssues(emn, project.board.outlineLoops), emp, outlineCount: shapes.outlines.size };
}
