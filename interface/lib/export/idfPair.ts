// The cleaned IDF 3.0 pair: the board file (outline, kept keep-outs and regions, holes and
// the placement of the exported components) and the library file (one electrical outline
// per part with its height and thermal properties), both in millimetres, in one ZIP. Loops
// are written as IDF 3.0 readers take them: closed, the board's outline counter-clockwise
// and its cut-outs clockwise, and one outline per part. The board file holds one outline:
// a board of several pieces is written as its largest piece, and the result says which
// pieces it leaves out; a board whose outline loops cross is refused with the board plan's reason.
import { strToU8, zipSync } from "fflate";
import { requireWritableEntryPaths } from "../archive/archiveEntry";
import { formatDrilledHoleLine, normalizeDrilledHoleLines, outlineLoopsToIdfLines } from "../idf/emnLines";
import { planBoard, PLAN_ARC_TOLERANCE, type PlanInput } from "../model/boardPlan";
import { filterPersistedBoardSections } from "../model/normalize";
import { partHullLoop } from "../model/partOutline";
import { effectiveBoardThickness } from "../model/thickness";
import { isTopBoardSide, resolveComponent3dPlacement, resolveComponentPlanarSize, usesIdfFootprintPlacement } from "../model/placement";
import type { BoardHole, BoardSection, GeoPoint, PartDefinition, ProjectPayload } from "../model/types";
import { fileNameWithin, sourceStem } from "../core/fileNames";
import { isPositive, shownNumberText } from "../core/numberText";
import { cleanExportName, collectActiveComponents, formatIdfTimestamp, readExportNumber, requireActiveComponents, requireUncrossedOutline } from "./common";
import type { ExportedComponent, ExportFileResult } from "./common";
import { type Box, isFullCirclePoint, loopFullCircle, loopSegments, loopSignedArea, pointsCoincide, segmentsBox } from "../geometry";
import { formatIdfNumber } from "../import/numbers";

export interface IdfPairExportInput {
  project: ProjectPayload;
  sourceFileName?: string | null;
  includeHoles: boolean;
  /** The clock; each file takes its own reading. */
  now?: () => Date;
}

const PRODUCT_NAME = "Ostravane";
const SECTION_NAMES: Record<string, string> = {
  routeKeepout: "ROUTE_KEEPOUT",
  placeKeepout: "PLACE_KEEPOUT",
  viaKeepout: "VIA_KEEPOUT",
  placeRegion: "PLACE_REGION",
};
const OWNERS = new Set(["UNOWNED", "MCAD", "ECAD"]);
const PLACEMENT_STATUSES = new Set(["UNPLACED", "MCAD", "ECAD"]);

function quoted(text: string): string {
  return `"${text}"`;
}

/**
 * The loop as IDF wants it: closed by its first point again. The project drops closing
 * points on import; a circle loop (centre, then a full-circle point) is closed already.
 */
export function closeIdfLoop<P extends GeoPoint>(loop: readonly P[]): P[] {
  if (loop.length < 2) return [...loop];
  const first = loop[0];
  const last = loop[loop.length - 1];
  if (loop.slice(1).some(isFullCirclePoint) || pointsCoincide(first, last)) return [...loop];
  return [...loop, { ...first, angle: 0 }];
}

/** The loop's signed area as the board plan samples it (positive counter-clockwise, as the native STEP export orients loops), 0 for a circle loop. */
function signedLoopArea(loop: readonly GeoPoint[]): number {
  return loopFullCircle(loop) ? 0 : loopSignedArea(loop, PLAN_ARC_TOLERANCE);
}

/**
 * A closed loop run the other way: the same points in reverse order, each arc's angle
 * (held by the point that ends it) moved to its new end point with the opposite sign.
 */
function reversedIdfLoop<P extends GeoPoint>(loop: readonly P[]): P[] {
  return loop.map((_, index) => {
    const point = loop[loop.length - 1 - index];
    if (index === 0) return { ...point, angle: 0 };
    const { angle, arcCenterX, arcCenterY } = loop[loop.length - index];
    const turned: P = { ...point, angle: angle ? -angle : 0 };
    delete turned.arcCenterX;
    delete turned.arcCenterY;
    if (arcCenterX !== undefined) turned.arcCenterX = arcCenterX;
    if (arcCenterY !== undefined) turned.arcCenterY = arcCenterY;
    return turned;
  });
}

/**
 * The closed loop turned to run counter-clockwise (`ccw`) or clockwise. A circle loop has
 * no direction in IDF and stays as it is.
 */
export function orientIdfLoop<P extends GeoPoint>(loop: readonly P[], ccw: boolean): P[] {
  const area = signedLoopArea(loop);
  return area === 0 || area > 0 === ccw ? [...loop] : reversedIdfLoop(loop);
}

/**
 * The loop without a point that repeats the one before it (some writers start a contour
 * with its first point twice): IDF readers take a segment of no length for the loop's
 * close and refuse the rest. A full-circle point always stays.
 */
function withoutRepeatedPoints<P extends GeoPoint>(loop: readonly P[]): P[] {
  const kept: P[] = [];
  for (const point of loop) {
    const previous = kept[kept.length - 1];
    if (previous && !isFullCirclePoint(point) && pointsCoincide(previous, point)) continue;
    kept.push(point);
  }
  return kept;
}

/** The loop as an IDF 3.0 reader takes it: no repeated point, closed, run the given way. */
function idfLoop<P extends GeoPoint>(loop: readonly P[], ccw: boolean): P[] {
  return orientIdfLoop(closeIdfLoop(withoutRepeatedPoints(loop)), ccw);
}

/** The board as the one outline of an IDF 3.0 board file holds it. */
export interface IdfBoardOutline {
  /** The largest piece's outer loop (counter-clockwise), then its cut-outs (clockwise), each closed. */
  loops: GeoPoint[][];
  /** How many pieces the board has. */
  pieces: number;
  /** The boxes of the pieces the outline cannot hold (the board plan's other shapes, an island in a cut-out included), largest first. */
  leftOut: Box[];
  /** Indices into the drilled holes of the holes those pieces drill, which go with them. */
  leftOutHoles: Set<number>;
}

/**
 * The board's loops as IDF 3.0 wants them, each loop's role asked of the board plan
 * (`planOutlineShapes`): the largest piece's outer loop counter-clockwise and its cut-outs
 * clockwise. IDF 3.0 has one board outline, whose further loops readers take as cut-outs,
 * so the other pieces (beside it, or islands inside its cut-outs) cannot be written: they are
 * named as left out, and the holes they drill go with them. Loops the plan does not use (no area) are left out; a board whose loops
 * make no shape keeps its loops as they stand.
 */
export function idfBoardOutline(board: PlanInput): IdfBoardOutline {
  const loops = board.outlineLoops ?? [];
  const { shapes } = planBoard(board);
  if (shapes.length === 0) return { loops: loops.map((loop) => idfLoop(loop, true)), pieces: 0, leftOut: [], leftOutHoles: new Set() };
  const [largest, ...others] = shapes;
  return {
    loops: [idfLoop(loops[largest.outer], true), ...largest.cutouts.map((index) => idfLoop(loops[index], false))],
    pieces: shapes.length,
    leftOut: others.map((shape) => segmentsBox(loopSegments(loops[shape.outer]))),
    leftOutHoles: new Set(others.flatMap((shape) => shape.holes)),
  };
}

function boxText(box: Box): string {
  const mm = (value: number) => shownNumberText(value, 3);
  return `x ${mm(box.minX)} to ${mm(box.maxX)}, y ${mm(box.minY)} to ${mm(box.maxY)} mm`;
}

/** Pieces named one by one in the text; the rest are counted. */
const NAMED_PIECES = 5;

/** What the board file leaves out of a board of several pieces, in the user's words, or null. */
export function leftOutPiecesText(outline: IdfBoardOutline): string | null {
  const { leftOut, pieces } = outline;
  if (leftOut.length === 0) return null;
  const named = leftOut.slice(0, NAMED_PIECES).map(boxText);
  if (leftOut.length > NAMED_PIECES) named.push(`${leftOut.length - NAMED_PIECES} more`);
  const which = leftOut.length === 1 ? "the piece at" : `${leftOut.length} pieces, at`;
  return `The IDF board file holds one outline: it holds the largest of the board's ${pieces} pieces and leaves out ${which} ${named.join("; ")}.`;
}

/**
 * The one outline an IDF 3.0 electrical block may hold: the part's outline as the part
 * outline rule gives it for a single outline (`partHullLoop`: the body's outer loop, or the
 * hull of bodies that lie beside each other), without repeated points, closed and
 * counter-clockwise. Null when the loops make no body.
 */
export function idfPartOutline(loops: readonly (readonly GeoPoint[])[]): GeoPoint[] | null {
  const outline = partHullLoop({ geometry: loops as GeoPoint[][] });
  return outline ? idfLoop(outline, true) : null;
}

function sectionOwner(owner: unknown): string {
  const word = String(owner ?? "").trim().toUpperCase();
  return OWNERS.has(word) ? word : "UNOWNED";
}

function sectionLines(sections: readonly BoardSection[]): string[] {
  const lines: string[] = [];
  for (const section of sections) {
    const name = SECTION_NAMES[section.kind];
    if (!name || !Array.isArray(section.lines) || section.lines.length === 0) continue;
    lines.push(`.${name} ${sectionOwner(section.owner)}`, ...section.lines, `.END_${name}`);
  }
  return lines;
}

/** A hole with a diameter above 0 and a finite position; the line form would write others as 0. */
function isWritableHole(hole: BoardHole | null | undefined): hole is BoardHole {
  return hole != null && isPositive(hole.dia) && Number.isFinite(hole.x) && Number.isFinite(hole.y);
}

/** The hole lines of the board file: every writable hole but those of the pieces it leaves out. */
function holeLines(project: ProjectPayload, leftOut: ReadonlySet<number>): string[] {
  const holes = Array.isArray(project.board.drilledHoles) ? project.board.drilledHoles : [];
  const written = holes.filter((hole, index) => !leftOut.has(index) && isWritableHole(hole));
  const lines = normalizeDrilledHoleLines(written.map(formatDrilledHoleLine));
  return lines.length === 0 ? [] : [".DRILLED_HOLES", ...lines, ".END_DRILLED_HOLES"];
}

function packageName(component: ExportedComponent): string {
  return cleanExportName(component.part?.packageType, "UNKNOWN_PKG");
}

function partNumberName(component: ExportedComponent): string {
  return cleanExportName(component.part?.partNumber, "UNKNOWN_PART");
}

function placementStatus(status: unknown): string {
  const word = String(status ?? "PLACED").trim().toUpperCase();
  return PLACEMENT_STATUSES.has(word) ? word : "PLACED";
}

/**
 * The rotation as IDF reads it (counter-clockwise). ODB++ projects hold clockwise turns, so
 * their footprints would land turned the other way; the opposite angle places them as the
 * views draw them, on either side.
 */
function idfRotation(rotation: unknown, sourceFormat: string | null | undefined): number {
  const degrees = readExportNumber(rotation, 0);
  if (usesIdfFootprintPlacement(sourceFormat) || degrees === 0) return degrees;
  return (360 - (degrees % 360)) % 360;
}

function placementLines(components: readonly ExportedComponent[], sourceFormat: string | null | undefined): string[] {
  const lines: string[] = [];
  for (const component of components) {
    const { instance } = component;
    lines.push([packageName(component), partNumberName(component), cleanExportName(instance.refDes, "UNKNOWN_REF")].map(quoted).join(" "));
    const numbers = [instance.x, instance.y, instance.z].map((value) => formatIdfNumber(readExportNumber(value, 0)));
    numbers.push(formatIdfNumber(idfRotation(instance.rotation, sourceFormat)));
    const side = isTopBoardSide(instance.side) ? "TOP" : "BOTTOM";
    lines.push([...numbers, side, placementStatus(instance.placementStatus)].join(" "));
  }
  return lines;
}

export function buildCleanedEmnText(
  input: IdfPairExportInput,
  components: readonly ExportedComponent[],
  time: Date,
  outline: IdfBoardOutline,
): string {
  const { project } = input;
  const boardName = cleanExportName(sourceStem(input.sourceFileName, ""), "Ostravane_Project");
  const { loops } = outline;
  const lines = [
    ".HEADER",
    `BOARD_FILE 3.0 ${quoted(PRODUCT_NAME)} ${formatIdfTimestamp(time)} 1`,
    `${quoted(boardName)} MM`,
    ".END_HEADER",
    ".BOARD_OUTLINE UNOWNED",
    formatIdfNumber(effectiveBoardThickness(project).mm),
    ...outlineLoopsToIdfLines(loops),
    ".END_BOARD_OUTLINE",
    ...sectionLines(filterPersistedBoardSections(project.board.sections)),
    ...(input.includeHoles ? holeLines(project, outline.leftOutHoles) : []),
    ".PLACEMENT",
    ...placementLines(components, project.metadata?.sourceFormat),
    ".END_PLACEMENT",
  ];
  return [...lines, ""].join("\n");
}

function propertyLines(component: ExportedComponent): string[] {
  const part = component.part;
  const properties: [string, unknown][] = [
    ["THETA_JB", part?.rjbKPerW],
    ["THETA_JC", part?.rjcKPerW],
    ["POWER_OPR", 1000 * readExportNumber(component.instance.powerDissipationW)],
    ["TJ_MAX", part?.tjLimitC],
    ["TC_MAX", part?.tcLimitC],
  ];
  const lines: string[] = [];
  for (const [name, value] of properties) {
    const number = readExportNumber(value);
    if (Number.isFinite(number)) lines.push(`PROP ${name} ${formatIdfNumber(number)}`);
  }
  return lines;
}

/**
 * The box every other view and export gives a part without an outline (`resolveComponentPlanarSize`:
 * length along local x, width along local y, centred), as its IDF outline: a placement whose
 * library entry were missing would leave the receiving tool without the part's size.
 */
function sizeBoxOutline(part: PartDefinition): GeoPoint[] {
  const { lengthMm, widthMm } = resolveComponentPlanarSize(part.lengthMm, part.widthMm);
  const l = lengthMm / 2;
  const w = widthMm / 2;
  return idfLoop([{ x: -l, y: -w }, { x: l, y: -w }, { x: l, y: w }, { x: -l, y: w }], true);
}

function electricalBlock(component: ExportedComponent): string[] {
  const part = component.part;
  if (!part) return [];
  const outline = (Array.isArray(part.geometry) ? idfPartOutline(part.geometry) : null) ?? sizeBoxOutline(part);
  const height = resolveComponent3dPlacement(component.instance.side, part.heightMm, 0).heightMm;
  return [
    ".ELECTRICAL",
    `${quoted(packageName(component))} ${quoted(partNumberName(component))} MM ${formatIdfNumber(height)}`,
    ...outlineLoopsToIdfLines([outline]),
    ...propertyLines(component),
    ".END_ELECTRICAL",
  ];
}

export function buildCleanedEmpText(components: readonly ExportedComponent[], time: Date): string {
  const seen = new Set<string>();
  const blocks: string[] = [];
  for (const component of components) {
    const key = JSON.stringify([component.part?.packageType ?? "", component.part?.partNumber ?? ""]);
    if (seen.has(key)) continue;
    seen.add(key);
    blocks.push(...electricalBlock(component));
  }
  const lines = [".HEADER", `LIBRARY_FILE 3.0 ${quoted(PRODUCT_NAME)} ${formatIdfTimestamp(time)} 1`, ".END_HEADER", ...blocks];
  return [...lines, ""].join("\n");
}

export async function exportIdfFromCanonicalProject(input: IdfPairExportInput): Promise<ExportFileResult> {
  const now = input.now ?? (() => new Date());
  const components = collectActiveComponents(input.project);
  requireActiveComponents(input.project, components);
  requireUncrossedOutline(input.project);
  const stem = cleanExportName(sourceStem(input.sourceFileName, ""), "ostravane_project");
  const outline = idfBoardOutline(input.project.board);
  const emn = buildCleanedEmnText(input, components, now(), outline);
  const emp = buildCleanedEmpText(components, now());
  const emnName = fileNameWithin(stem, "_cleaned.emn");
  const empName = fileNameWithin(stem, "_cleaned.emp");
  requireWritableEntryPaths([emnName, empName]);
  const zipped = zipSync({
    [emnName]: [strToU8(emn), { mtime: now() }],
    [empName]: [strToU8(emp), { mtime: now() }],
  });
  const leftOut = leftOutPiecesText(outline);
  return {
    blob: new Blob([zipped as BlobPart], { type: "application/zip" }),
    filename: fileNameWithin(stem, "_cleaned_idf.zip"),
    exportedComponentCount: components.length,
    ...(leftOut ? { leftOut } : {}),
  };
}
