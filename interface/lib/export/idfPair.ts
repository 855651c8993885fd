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

function placementLines(components: readonly ExportedComponent[], library: IdfLibrary, sourceFormat: string | null | undefined): string[] {
  const lines: string[] = [];
  components.forEach((component, index) => {
    const { instance } = component;
    lines.push([library.packageNames[index], partNumberName(component), cleanExportName(instance.refDes, "UNKNOWN_REF")].map(quoted).join(" "));
    const numbers = [instance.x, instance.y, instance.z].map((value) => formatIdfNumber(readExportNumber(value, 0)));
    numbers.push(formatIdfNumber(idfRotation(instance.rotation, sourceFormat)));
    const side = isTopBoardSide(instance.side) ? "TOP" : "BOTTOM";
    lines.push([...numbers, side, placementStatus(instance.placementStatus)].join(" "));
  });
  return lines;
}

export function buildCleanedEmnText(
  input: IdfPairExportInput,
  components: readonly ExportedComponent[],
  time: Date,
  outline: IdfBoardOutline,
  library: IdfLibrary,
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
    ...placementLines(components, library, project.metadata?.sourceFormat),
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

/** The outline lines an electrical block writes of a part, and their text as one key: what makes two entries of one name differ. */
interface EntryOutline {
  lines: string[];
  key: string;
}

function entryOutline(part: PartDefinition): EntryOutline {
  const lines = outlineLoopsToIdfLines([(Array.isArray(part.geometry) ? idfPartOutline(part.geometry) : null) ?? sizeBoxOutline(part)]);
  return { lines, key: lines.join("\n") };
}

/** One electrical block: its names as written, its outline, the component that stands for it and the designators placed with it. */
interface LibraryEntry {
  packageName: string;
  partNumber: string;
  outline: EntryOutline;
  first: ExportedComponent;
  refDes: string[];
}

/** The library file's entries and the package name each exported component is placed with. */
export interface IdfLibrary {
  /** By component, in the components' order: the package name of its placement record. */
  packageNames: string[];
  /** The electrical blocks, in the order their first components come. */
  entries: LibraryEntry[];
  /** What the export names otherwise than the project does, in the user's words, or null. */
  renamed: string | null;
}

const nameKey = (packageName: string, partNumber: string) => JSON.stringify([packageName, partNumber]);

/**
 * The library entries of the exported components. IDF names an entry by its package and part
 * number as written, so one entry stands for every component of those names whose part has
 * the same outline, the first component's height and values written; a part whose outline
 * differs (a part number that comes in several packages, all given one package type by the
 * part library) gets an entry of its own under its package name followed by "_2", "_3", ...
 * (a name no other component of that part number has), so each placement stands in the board
 * file with its own outline, as every other export draws it. A component without a part gets
 * no entry.
 */
export function planIdfLibrary(components: readonly ExportedComponent[]): IdfLibrary {
  const taken = new Set<string>();
  for (const component of components) if (component.part) taken.add(nameKey(packageName(component), partNumberName(component)));
  const outlines = new Map<PartDefinition, EntryOutline>();
  /** By name: the entries by outline, and the next suffix to try. */
  const named = new Map<string, { byOutline: Map<string, LibraryEntry>; next: number }>();
  const entries: LibraryEntry[] = [];
  const packageNames = components.map((component) => {
    const base = packageName(component);
    const part = component.part;
    if (!part) return base;
    let outline = outlines.get(part);
    if (!outline) {
      outline = entryOutline(part);
      outlines.set(part, outline);
    }
    const partNumber = partNumberName(component);
    const key = nameKey(base, partNumber);
    let group = named.get(key);
    if (!group) {
      group = { byOutline: new Map(), next: 2 };
      named.set(key, group);
    }
    let entry = group.byOutline.get(outline.key);
    if (!entry) {
      let name = base;
      if (group.byOutline.size > 0) {
        while (taken.has(nameKey(`${base}_${group.next}`, partNumber))) group.next += 1;
        name = `${base}_${group.next}`;
        group.next += 1;
        taken.add(nameKey(name, partNumber));
      }
      entry = { packageName: name, partNumber, outline, first: component, refDes: [] };
      group.byOutline.set(outline.key, entry);
      entries.push(entry);
    }
    entry.refDes.push(cleanExportName(component.instance.refDes, "UNKNOWN_REF"));
    return entry.packageName;
  });
  const groups = [...named.values()].filter((group) => group.byOutline.size > 1).map((group) => [...group.byOutline.values()]);
  return { packageNames, entries, renamed: renamedEntriesText(groups) };
}

/** Designators named one by one; the rest are counted. */
const NAMED_DESIGNATORS = 3;
/** Part numbers named one by one; the rest are counted. */
const NAMED_GROUPS = 5;

function designatorsText(refDes: readonly string[]): string {
  const named = refDes.slice(0, NAMED_DESIGNATORS).join(", ");
  return refDes.length > NAMED_DESIGNATORS ? `${named} and ${refDes.length - NAMED_DESIGNATORS} more` : named;
}

function listText(items: readonly string[]): string {
  return items.length <= 1 ? items.join("") : `${items.slice(0, -1).join(", ")} and ${items[items.length - 1]}`;
}

/**
 * "The IDF library file gives each outline a name of its own: part TESTPT1 of package
 * TP1-8040 comes in 3 outlines, written as TP1-8040 (TP1, TP4), TP1-8040_2 (TP2, TP3) and
 * TP1-8040_3 (TP5, TP6, TP7 and 2 more)." Null when no name stands for two outlines.
 */
function renamedEntriesText(groups: readonly (readonly LibraryEntry[])[]): string | null {
  if (groups.length === 0) return null;
  const said = groups.slice(0, NAMED_GROUPS).map((group) => {
    const [first] = group;
    const written = group.map((entry) => `${entry.packageName} (${designatorsText(entry.refDes)})`);
    return `part ${first.partNumber} of package ${first.packageName} comes in ${group.length} outlines, written as ${listText(written)}`;
  });
  if (groups.length > NAMED_GROUPS) said.push(`${groups.length - NAMED_GROUPS} more part numbers likewise`);
  return `The IDF library file gives each outline a name of its own: ${said.join("; ")}.`;
}

function electricalBlock(entry: LibraryEntry): string[] {
  const { first } = entry;
  const height = resolveComponent3dPlacement(first.instance.side, first.part?.heightMm, 0).heightMm;
  return [
    ".ELECTRICAL",
    `${quoted(entry.packageName)} ${quoted(entry.partNumber)} MM ${formatIdfNumber(height)}`,
    ...entry.outline.lines,
    ...propertyLines(entry.first),
    ".END_ELECTRICAL",
  ];
}

export function buildCleanedEmpText(library: IdfLibrary, time: Date): string {
  const lines = [".HEADER", `LIBRARY_FILE 3.0 ${quoted(PRODUCT_NAME)} ${formatIdfTimestamp(time)} 1`, ".END_HEADER", ...library.entries.flatMap(electricalBlock)];
  return [...lines, ""].join("\n");
}

export async function exportIdfFromCanonicalProject(input: IdfPairExportInput): Promise<ExportFileResult> {
  const now = input.now ?? (() => new Date());
  const components = collectActiveComponents(input.project);
  requireActiveComponents(input.project, components);
  requireUncrossedOutline(input.project);
  const stem = cleanExportName(sourceStem(input.sourceFileName, ""), "ostravane_project");
  const outline = idfBoardOutline(input.project.board);
  const library = planIdfLibrary(components);
  const emn = buildCleanedEmnText(input, components, now(), outline, library);
  const emp = buildCleanedEmpText(library, now());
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
    ...(library.renamed ? { note: library.renamed } : {}),
  };
}
