// Package definitions of eda/data, fabrication-layer outlines, and the completion of
// component records with sizes and outlines; then the merge by reference designator and the
// preview components the import turns into parts and instances.

import type { BoardOutlinePoint, GeoPoint } from "../model/types";
import { betterByScore, betterPartNumber, isPlaceholderPartName, type OdbComponentRecord, type OdbSide } from "./components";
import { readContours, type Contour } from "./contours";
import { PLAN_ARC_TOLERANCE } from "../model/boardPlan";
import { boardToLocalOffset, isTopBoardSide } from "../model/placement";
import { addValueIssue, finiteNumber, numberSlotsOf, numbersOf, tokenizeLine, unreadFieldsText, type ValueIssueSink } from "./odbText";
import { fileUnitOf, type ProductUnits } from "./product";
import { boxOfFlat, boxOfPoints, emptyBox, FlatRingTest, forEachMeetingBoxAcross, forEachRingAround, loopSegments, meetingBoxLists, PathChain, sampleSegments, shoelaceArea, signedArea, type Box } from "../geometry";
import { splitLines } from "../core/textLines";

export interface OdbPackage {
  name: string;
  bbox?: { minX: number; minY: number; maxX: number; maxY: number };
  geometry?: GeoPoint[][];
  /** Its pins (the centres of its PIN records) in package order, which toeprints number them by; NaN where a value does not read. */
  pins?: Array<{ x: number; y: number }>;
}

export interface PackageMapReading {
  /** Package number (text of digits) to package. */
  packages: Map<string, OdbPackage>;
  /** Whether a "# PKG n" comment disagreed with the order of the PKG records. */
  commentMismatch: boolean;
}

export interface OdbPreviewComponent {
  packageType: string;
  partNumber: string;
  refDes: string;
  x: number;
  y: number;
  rotation: number;
  side: OdbSide;
  height?: number;
  footprint: string | null;
  description?: string;
  geometry: GeoPoint[][] | null;
  sizeX?: number;
  sizeY?: number;
  shapeHint?: "rect" | "circle";
  active: true;
  visible: true;
}

/** Higher is a better package name. */
export function packageNameScore(text: string | undefined): number {
  const value = (text ?? "").trim();
  if (value === "") return -1000;
  if (/^\[?unspecified\]?$/i.test(value)) return -900;
  let score = Math.min(value.length, 80);
  if (/[A-Za-z]/.test(value) && /\d/.test(value)) score += 20;
  if (/[_-]/.test(value)) score += 15;
  if (/^(?:smt|bga|qfn|qfp)[_-]/i.test(value)) score += 20;
  if (/^[A-Z0-9]+$/.test(value) && value.length <= 10) score -= 8;
  return score;
}

export const betterPackageName = (current: string | undefined, next: string | undefined) => betterByScore(current, next, packageNameScore);

const PKG_COMMENT = /^#\s*PKG\s+(\d+)\s*$/i;
const isBodyEnd = (line: string) => PKG_COMMENT.test(line) || line === "#" || /^(?:PKG|PIN)\b/i.test(line);

function scaleLoops(loops: readonly BoardOutlinePoint[][], factor: number): GeoPoint[][] {
  return loops.map((loop) =>
    loop.map((point) => {
      const scaled: GeoPoint = { x: point.x * factor, y: point.y * factor };
      if (point.angle !== undefined) scaled.angle = point.angle;
      if (point.arcCenterX !== undefined) scaled.arcCenterX = point.arcCenterX * factor;
      if (point.arcCenterY !== undefined) scaled.arcCenterY = point.arcCenterY * factor;
      if (point.largeArc !== undefined) scaled.largeArc = point.largeArc;
      return scaled;
    }),
  );
}

interface MeasuredLoop {
  points: BoardOutlinePoint[];
  hole: boolean;
  samples: number[];
  area: number;
  box: Box;
  inside: FlatRingTest;
  /** Its place in the file's order. */
  index: number;
}

/** Whether `outer` holds every point of `inner`. */
const holdsWhole = (outer: MeasuredLoop, inner: MeasuredLoop) => {
  if (!(outer.area > inner.area)) return false;
  for (let at = 0; at < inner.samples.length; at += 2) if (!outer.inside.holds(inner.samples[at], inner.samples[at + 1])) return false;
  return true;
};
/** The smaller of two loops, the earlier in the file of two alike. */
const smaller = (a: MeasuredLoop | undefined, b: MeasuredLoop) => (!a || b.area < a.area || (b.area === a.area && b.index < a.index) ? b : a);

/** For each loop, the loops around it (`forEachRingAround`: larger, and around its first point, as loops of one outline do not cross). */
function holdersOf(loops: readonly MeasuredLoop[]): MeasuredLoop[][] {
  const holders: MeasuredLoop[][] = loops.map(() => []);
  forEachRingAround(loops, (inner, outer) => holders[inner].push(loops[outer]));
  return holders;
}

/**
 * The loops of a package's outline that make its body, for the part outline rule
 * (`planOutlineShapes`) to nest: the body is the union of the package's islands (an OB
 * contour flagged I or without a flag, or a shape record RC, CR or SQ, which draws material)
 * less its holes (OB flagged H). An island lying wholly in another island's material adds nothing and is left
 * out; a hole is left out where it cuts no material: inside no island, inside another hole
 * of its island, or covered by another island's material. Loops without an area are left
 * out, as the rule leaves them. In file order.
 */
export function packageBodyLoops(contours: readonly Contour[]): BoardOutlinePoint[][] {
  const loops: MeasuredLoop[] = [];
  for (const contour of contours) {
    // Sampled and measured as the part outline rule nests them.
    const samples = sampleSegments(loopSegments(contour.points), PLAN_ARC_TOLERANCE);
    const area = Math.abs(shoelaceArea(samples));
    if (samples.length >= 6 && area > 0) loops.push({ points: contour.points, hole: contour.kind === "hole", samples, area, box: boxOfFlat(samples), inside: new FlatRingTest(samples), index: loops.length });
  }
  const holders = holdersOf(loops);
  const held = loops.map((): MeasuredLoop[] => []);
  loops.forEach((loop) => holders[loop.index].forEach((holder) => held[holder.index].push(loop)));
  // A hole belongs to the smallest island around it.
  const owners = loops.map((loop) => (loop.hole ? holders[loop.index].filter((holder) => !holder.hole).reduce<MeasuredLoop | undefined>(smaller, undefined) : undefined));
  /** The islands of the holes around the loop or inside it: the loop is in none of those islands' material. */
  const outOfMaterial = loops.map((loop) => {
    const islands = new Set<MeasuredLoop>();
    for (const hole of [...holders[loop.index], ...held[loop.index]]) {
      const owner = owners[hole.index];
      if (hole.hole && hole !== loop && owner) islands.add(owner);
    }
    return islands;
  });
  /** Whether the loop lies in the material of an island that holds it: in none of its holes, and all of it inside when `whole`. */
  const inMaterial = (island: MeasuredLoop, loop: MeasuredLoop, whole: boolean) => (!whole || holdsWhole(island, loop)) && !outOfMaterial[loop.index].has(island);
  const kept = new Set<MeasuredLoop>();
  for (const loop of loops) {
    const islandsAround = holders[loop.index].filter((holder) => !holder.hole);
    if (!loop.hole) {
      if (!islandsAround.some((other) => inMaterial(other, loop, true))) kept.add(loop);
      continue;
    }
    const owner = owners[loop.index];
    if (!owner || holders[loop.index].some((other) => other.hole && owners[other.index] === owner)) continue;
    if (islandsAround.some((other) => other !== owner && inMaterial(other, loop, false))) continue;
    kept.add(loop);
  }
  let meeting: Map<MeasuredLoop, MeasuredLoop[]> | undefined;
  return loops
    .filter((loop) => kept.has(loop))
    .map((loop) => {
      if (loop.hole || !holders[loop.index].some((other) => !other.hole && kept.has(other))) return loop.points;
      // Only the kept islands whose boxes meet its own can hold a corner of it.
      meeting ??= islandsMeeting(loops.filter((other) => !other.hole && kept.has(other)));
      return startedOutside(loop.points, (meeting.get(loop) ?? []).filter((other) => other.area > loop.area));
    });
}

/** For each island, the others whose boxes meet its own. */
function islandsMeeting(islands: readonly MeasuredLoop[]): Map<MeasuredLoop, MeasuredLoop[]> {
  const lists = meetingBoxLists(islands.map((island) => island.box));
  return new Map(islands.map((island, at) => [island, lists[at].map((other) => islands[other])]));
}

const hasArc = (point: BoardOutlinePoint) => point.angle !== undefined || point.arcCenterX !== undefined || point.arcCenterY !== undefined;

/**
 * An island that crosses a larger one (neither holds the other whole) but starts inside it
 * would be nested as its cut-out, the rule judging by a loop's first point: the same loop,
 * started at a corner outside the larger islands (one reached by a straight edge, so every
 * arc stays the arc it is); as it is where it has none.
 */
function startedOutside(points: BoardOutlinePoint[], others: readonly MeasuredLoop[]): BoardOutlinePoint[] {
  if (hasArc(points[0])) return points;
  const at = points.findIndex((point, index) => index > 0 && !hasArc(point) && !others.some((other) => other.inside.holds(point.x, point.y)));
  return at < 0 ? points : [...points.slice(at), ...points.slice(0, at)];
}

/**
 * The packages of one eda/data text, numbered from 0 in the order of their PKG records;
 * "# PKG n" comments only cross-check that numbering.
 */
export function buildPackageMap(text: string, units: ProductUnits, sink?: ValueIssueSink): PackageMapReading {
  const { factor } = fileUnitOf(text, units);
  const lines = splitLines(text).map((line) => line.trim());
  const packages = new Map<string, OdbPackage>();
  let commentNumber: string | undefined;
  let commentMismatch = false;
  let count = 0;
  /** The package whose PIN records follow. */
  let current: OdbPackage | undefined;
  for (let index = 0; index < lines.length; index += 1) {
    const line = lines[index];
    if (line === "") continue;
    const comment = PKG_COMMENT.exec(line);
    if (comment) {
      commentNumber = comment[1];
      continue;
    }
    if (current && /^PIN\b/i.test(line)) {
      // PIN name type x y ...: the pin's centre in the package's coordinates.
      const tokens = tokenizeLine(line);
      (current.pins ??= []).push({ x: finiteNumber(tokens[3]) * factor, y: finiteNumber(tokens[4]) * factor });
      continue;
    }
    if (!/^PKG\b/i.test(line)) continue;
    current = undefined;
    const number = String(count++);
    if (commentNumber !== undefined && Number(commentNumber) !== Number(number)) commentMismatch = true;
    commentNumber = undefined;
    const cut = line.indexOf(";;");
    const tokens = tokenizeLine((cut < 0 ? line : line.slice(0, cut)).replace(/^PKG\s*/i, ""));
    if (tokens.length < 5) continue;
    const name = tokens[0].trim();
    if (name === "") continue;
    const pkg: OdbPackage = { name };
    const slots = numberSlotsOf(tokens.slice(1));
    if (slots.length >= 4) {
      const box = slots.slice(-4);
      const [minX, minY, maxX, maxY] = box.map((slot) => slot.value);
      if (box.some((slot) => Number.isNaN(slot.value))) {
        const reasons = unreadFieldsText(box.map((slot, at) => [["min x", "min y", "max x", "max y"][at], slot.token, slot.value] as const));
        const message = `Invalid package box of ${name}: ${reasons}; the box is ignored`;
        addValueIssue(sink, { level: "warning", code: "PACKAGE_VALUE_INVALID", message, lineNumber: index + 1, line: line });
      } else if (maxX > minX && maxY > minY) pkg.bbox = { minX: minX * factor, minY: minY * factor, maxX: maxX * factor, maxY: maxY * factor };
    }
    const body: string[] = [];
    for (let next = index + 1; next < lines.length; next += 1) {
      const bodyLine = lines[next];
      if (isBodyEnd(bodyLine)) break;
      body.push(bodyLine);
    }
    if (body.some((bodyLine) => bodyLine !== "")) {
      const loops = packageBodyLoops(readContours(body.join("\n"), { sink, firstLineNumber: index + 2, issueCode: "PACKAGE_VALUE_INVALID", mmPerUnit: factor }));
      if (loops.length > 0) pkg.geometry = scaleLoops(loops, factor);
    }
    packages.set(number, pkg);
    current = pkg;
  }
  return { packages, commentMismatch };
}

type Polygon = Array<{ x: number; y: number; id: number }>;

/** Closed polygons drawn with L records on a fabrication layer, one after another, in mm. */
export function readFabricationOutlines(text: string, units: ProductUnits): Polygon[] {
  const { factor } = fileUnitOf(text, units);
  const polygons: Polygon[] = [];
  const chain = new PathChain();
  for (const raw of splitLines(text)) {
    const line = raw.trim();
    const tokens = tokenizeLine(line);
    const numbers = numbersOf(tokens.slice(1));
    if (line === "" || /^[#$@&]/.test(line) || (tokens[0] ?? "").toUpperCase() !== "L" || numbers.length < 4) {
      chain.restart();
      continue;
    }
    const loop = chain.add(numbers.slice(0, 4));
    if (!loop) continue;
    const points: Polygon = [];
    for (let i = 0; i < loop.length; i += 2) points.push({ x: loop[i] * factor, y: loop[i + 1] * factor, id: i / 2 + 1 });
    polygons.push(points);
  }
  return polygons;
}

export interface StepShapes {
  packages?: Map<string, OdbPackage>;
  fabrication?: { TOP?: Polygon[]; BOTTOM?: Polygon[] };
}

/**
 * For each record, the smallest fabrication outline of its side around its place (of more
 * than 0.01 mm², the first of two alike); only outlines whose boxes hold the place are tried.
 */
function fabricationOutlinesOf(records: readonly OdbComponentRecord[], fabrication: StepShapes["fabrication"]): (Polygon | undefined)[] {
  const outlines: (Polygon | undefined)[] = records.map(() => undefined);
  for (const side of ["TOP", "BOTTOM"] as const) {
    const polygons = fabrication?.[side];
    if (!polygons) continue;
    const placed = records.flatMap((record, index) => ((isTopBoardSide(record.side) ? "TOP" : "BOTTOM") === side ? [index] : []));
    const areas = polygons.map((polygon) => (polygon.length < 3 ? 0 : Math.abs(signedArea(polygon))));
    const best = new Map<number, number>();
    // An outline around many places is tested through its ring test, built at its first place.
    const tests = new Map<number, FlatRingTest>();
    const testOf = (polygon: number) => {
      let test = tests.get(polygon);
      if (!test) tests.set(polygon, (test = new FlatRingTest(polygons[polygon].flatMap((point) => [point.x, point.y]))));
      return test;
    };
    forEachMeetingBoxAcross(
      placed.map((index) => ({ minX: records[index].x, minY: records[index].y, maxX: records[index].x, maxY: records[index].y })),
      polygons.map((polygon) => (polygon.length < 3 ? emptyBox() : boxOfPoints(polygon))),
      (at, polygon) => {
        const { x, y } = records[placed[at]];
        if (!(areas[polygon] > 0.01) || !testOf(polygon).holds(x, y)) return;
        const current = best.get(at);
        if (current === undefined || areas[polygon] < areas[current] || (areas[polygon] === areas[current] && polygon < current)) best.set(at, polygon);
      },
    );
    for (const [at, polygon] of best) outlines[placed[at]] = polygons[polygon];
  }
  return outlines;
}

/** Completes one placement file's records from its step's fabrication outlines and packages. Mutates the records. */
export function enrichRecords(records: OdbComponentRecord[], shapes: StepShapes): void {
  const outlines = fabricationOutlinesOf(records, shapes.fabrication);
  for (const [index, record] of records.entries()) {
    const outline = outlines[index];
    const pkg = record.cmpPkgIndex === undefined ? undefined : shapes.packages?.get(record.cmpPkgIndex);
    if (pkg?.pins) record.pkgPins = pkg.pins;
    if (outline) {
      // Drawn on the board: into the part's own coordinates by the inverse of the placement
      // rule, so that the views put it back where the layer draws it.
      const local = outline.map((p, i) => ({ ...boardToLocalOffset(p.x - record.x, p.y - record.y, record.rotation, record.side, "odb"), id: i + 1 }));
      record.pkgGeometry = [local];
      record.pkgGeometryFromBoard = true;
      const box = boxOfPoints(local);
      record.sizeX = Math.max(box.maxX - box.minX, 0.1);
      record.sizeY = Math.max(box.maxY - box.minY, 0.1);
      record.shapeHint = "rect";
      continue;
    }
    if (!pkg) continue;
    record.packageNameHint = betterPackageName(record.packageNameHint, pkg.name);
    record.footprintHint = betterPackageName(record.footprintHint, pkg.name);
    if (pkg.geometry && pkg.geometry.length > 0) record.pkgGeometry = pkg.geometry;
    if (pkg.bbox) {
      record.sizeX = Math.max(pkg.bbox.maxX - pkg.bbox.minX, 0.1);
      record.sizeY = Math.max(pkg.bbox.maxY - pkg.bbox.minY, 0.1);
      record.shapeHint = "rect";
    }
  }
}

/** The records of all files by reference designator, in order of first appearance. */
export function mergeRecords(records: readonly OdbComponentRecord[]): OdbComponentRecord[] {
  const merged = new Map<string, OdbComponentRecord>();
  for (const record of records) {
    const first = merged.get(record.refDes);
    if (!first) {
      merged.set(record.refDes, { ...record });
      continue;
    }
    first.packageNameHint = betterPackageName(first.packageNameHint, record.packageNameHint);
    first.cellNameHint = betterPackageName(first.cellNameHint, record.cellNameHint);
    first.cellClrTypeHint = betterPackageName(first.cellClrTypeHint, record.cellClrTypeHint);
    first.footprintHint = betterPackageName(first.footprintHint, record.footprintHint);
    let hint = betterPartNumber(first.partNumberHint, record.partNumberHint);
    hint = betterPartNumber(hint, record.manufacturerPartNumber);
    first.partNumberHint = betterPartNumber(hint, record.partNo);
    if (first.height === undefined && record.height !== undefined) first.height = record.height;
    if (first.topPins === undefined && record.topPins !== undefined) first.topPins = record.topPins;
    if (first.pkgGeometry === undefined && record.pkgGeometry !== undefined) {
      first.pkgGeometry = record.pkgGeometry;
      if (record.pkgGeometryFromBoard) first.pkgGeometryFromBoard = true;
    }
    if (first.pkgPins === undefined && record.pkgPins !== undefined) first.pkgPins = record.pkgPins;
    if ((first.sizeX === undefined || first.sizeY === undefined) && record.sizeX !== undefined && record.sizeY !== undefined) {
      first.sizeX = record.sizeX;
      first.sizeY = record.sizeY;
      if (record.shapeHint !== undefined) first.shapeHint = record.shapeHint;
    }
  }
  return [...merged.values()];
}

const SIZE_CODES: Array<[string, number, number]> = [
  ["0201", 0.6, 0.3],
  ["0402", 1, 0.5],
  ["0603", 1.6, 0.8],
  ["0805", 2, 1.25],
  ["1206", 3.2, 1.6],
  ["1210", 3.2, 2.5],
  ["2010", 5, 2.5],
  ["2512", 6.3, 3.2],
  ["2220", 5.7, 5],
];

export interface SizeGuess {
  sizeX: number;
  sizeY: number;
  shapeHint: "rect" | "circle";
}

const PAIR_BY_X = /(\d+(?:\.\d+)?)\s*x\s*(\d+(?:\.\d+)?)/;
const PAIR_BY_UNDERSCORE = /(\d+(?:\.\d+)?)\s*_\s*(\d+(?:\.\d+)?)/;

/** A body size read from well-known parts of a footprint name; undefined when none applies. */
export function guessSizeFromFootprint(footprint: string | undefined): SizeGuess | undefined {
  const name = (footprint ?? "").toLowerCase();
  if (name === "") return undefined;
  const code = SIZE_CODES.find(([text]) => name.includes(text));
  if (code) return { sizeX: code[1], sizeY: code[2], shapeHint: /disc|circ|round|coil|fid/.test(name) ? "circle" : "rect" };
  const diameter = /(?:^|[_\-\s])d(\d{2,5})(?:e|$|[^a-z0-9])/.exec(name) ?? /\bd(\d{2,5})(?:e|\b)/.exec(name);
  if (diameter) {
    const n = Number(diameter[1]);
    const d = n >= 1000 ? n / 1000 : n / 10;
    if (d > 0.05 && d < 200) return { sizeX: d, sizeY: d, shapeHint: "circle" };
  }
  const pair = PAIR_BY_X.exec(name) ?? PAIR_BY_UNDERSCORE.exec(name);
  if (pair) {
    const read = (text: string) => {
      const value = Number(text);
      return value > 20 ? value / 1000 : value;
    };
    const a = read(pair[1]);
    const b = read(pair[2]);
    if (a > 0 && b > 0) {
      const round = /circ|round|disc|fid/.test(name) && Math.abs(a - b) < 0.2;
      return { sizeX: a, sizeY: b, shapeHint: round ? "circle" : "rect" };
    }
  }
  return undefined;
}

function rectangle(width: number, height: number, cx = 0, cy = 0): BoardOutlinePoint[] {
  return [
    { x: cx - width / 2, y: cy - height / 2, id: 1 },
    { x: cx + width / 2, y: cy - height / 2, id: 2 },
    { x: cx + width / 2, y: cy + height / 2, id: 3 },
    { x: cx - width / 2, y: cy + height / 2, id: 4 },
  ];
}

/**
 * A box around the toeprints, in the part's own coordinates (the inverse of the placement
 * rule, so that placed it lies around the pins on the board).
 */
function pinBox(record: OdbComponentRecord): BoardOutlinePoint[] | undefined {
  const pins = record.topPins ?? [];
  if (pins.length < 2) return undefined;
  const box = boxOfPoints(pins.map((pin) => boardToLocalOffset(pin.x - record.x, pin.y - record.y, record.rotation, record.side, "odb")));
  const w = Math.max(box.maxX - box.minX, 0.2);
  const h = Math.max(box.maxY - box.minY, 0.2);
  const margin = Math.max(Math.min(0.2 * Math.max(w, h), 1.5), 0.1);
  return rectangle(w + 2 * margin, h + 2 * margin, (box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2);
}

const firstNonEmpty = (...values: Array<string | undefined>) => values.find((value) => value !== undefined && value !== "") ?? "";
/** The first candidate that names a part: a placeholder such as `???` names none. */
const firstPartName = (...values: Array<string | undefined>) => firstNonEmpty(...values.map((value) => (isPlaceholderPartName(value) ? undefined : value)));

/** The preview component of one merged record. */
export function buildPreviewComponent(record: OdbComponentRecord): OdbPreviewComponent {
  const box = pinBox(record);
  let size: SizeGuess | undefined;
  if (Number.isFinite(record.sizeX) && Number.isFinite(record.sizeY) && (record.sizeX as number) > 0 && (record.sizeY as number) > 0) {
    size = { sizeX: record.sizeX as number, sizeY: record.sizeY as number, shapeHint: record.shapeHint ?? "rect" };
  } else {
    size = guessSizeFromFootprint(record.footprintHint);
  }
  const geometry = record.pkgGeometry ?? (size ? [rectangle(size.sizeX, size.sizeY)] : box ? [box] : null);
  const component: OdbPreviewComponent = {
    packageType: firstNonEmpty(record.packageNameHint, record.cellNameHint, record.cellClrTypeHint, record.footprintHint, record.pkg, record.refDes),
    // A designator that is itself a placeholder still names its own part.
    partNumber: firstPartName(record.partNumberHint, record.manufacturerPartNumber, record.partNo, record.componentDeviceType, record.pkg) || record.refDes,
    refDes: record.refDes,
    x: record.x,
    y: record.y,
    rotation: record.rotation,
    side: record.side,
    footprint: record.footprintHint || null,
    geometry,
    active: true,
    visible: true,
  };
  if (record.height !== undefined) component.height = record.height;
  if (record.description !== undefined) component.description = record.description;
  if (size) {
    component.sizeX = size.sizeX;
    component.sizeY = size.sizeY;
    component.shapeHint = size.shapeHint;
  }
  return component;
}
