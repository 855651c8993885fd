// The board outline of an ODB++ product: the file that holds it (profile files first, then
// outline and rout layers), its contours in mm with nested holes removed, and its size.

import type { BoardOutlinePoint, BoardStats } from "../model/types";
import { entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { readContours, type Contour } from "./contours";
import { pathEndingPattern, type ValueIssueSink } from "./odbText";
import { asProduct, entriesOfStep, fileUnitOf, ODB_PATHS, type OdbProduct, type ProductUnits } from "./product";
import { type ArcTolerance, boxHolds, boxOfPoints, boxSize, FlatRingTest, isEmptyBox, loopPoints, loopsBox, meetingBoxLists, type OutlinePoint, repeatedRings, signedArea } from "../geometry";
import type { ImportIssue } from "../import/issues";

export type OutlineRole = "profile" | "outline" | "rout";

export interface BoardOutlineAnswer {
  outlineLoops: BoardOutlinePoint[][];
  sourcePath?: string;
  sourceRole?: OutlineRole;
}

interface Point {
  x: number;
  y: number;
}

const NESTED_SHARE = 0.95;
/** The contours' arcs as the nesting test draws them: within 0.002 mm, at least 4 pieces each. */
export const NESTING_ARC_TOLERANCE: ArcTolerance = { chordErrorMm: 0.002, fewestPieces: 4 };

/**
 * The contour as a plain polygon, arcs in pieces of `NESTING_ARC_TOLERANCE` (for the nesting
 * test); a contour without extent (its points on one place) is its points as they are.
 */
export function holePolygon(points: readonly BoardOutlinePoint[]): Point[] {
  const values = loopPoints(points, NESTING_ARC_TOLERANCE);
  if (values.length === 0) return points.map(({ x, y }) => ({ x, y }));
  const polygon: Point[] = [];
  for (let at = 0; at < values.length; at += 2) polygon.push({ x: values[at], y: values[at + 1] });
  return polygon;
}

/** Drops holes that lie inside a larger hole of the same file, and a hole drawn again point for point. */
export function removeNestedHoles(contours: readonly Contour[]): Contour[] {
  const holes = contours.map((contour, index) => ({ contour, index })).filter((item) => item.contour.kind === "hole");
  if (holes.length < 2) return [...contours];
  const drawn = holes.map(({ contour, index }) => {
    const polygon = holePolygon(contour.points);
    return { index, polygon, flat: polygon.flatMap((point) => [point.x, point.y]) };
  });
  // A hole drawn again lies in the first: it goes, and is not compared with every other copy.
  const repeats = repeatedRings(drawn.map(({ flat }) => flat));
  const removed = new Set(drawn.filter((_, at) => repeats[at] >= 0).map(({ index }) => index));
  const shapes = drawn
    .filter(({ index }) => !removed.has(index))
    .map(({ index, polygon, flat }) => ({ index, polygon, area: Math.abs(signedArea(polygon)), box: boxOfPoints(polygon), inside: new FlatRingTest(flat) }));
  // Only holes whose boxes meet can hold one another.
  const meeting = meetingBoxLists(shapes.map((shape) => shape.box));
  shapes.forEach((hole, at) => {
    const needed = Math.ceil(NESTED_SHARE * hole.polygon.length);
    const holds = (outer: (typeof shapes)[number]) => {
      let inside = 0;
      for (const vertex of hole.polygon) {
        if (boxHolds(outer.box, vertex.x, vertex.y) && outer.inside.holds(vertex.x, vertex.y)) inside += 1;
      }
      return inside >= needed && hole.polygon.length > 0;
    };
    const nested = meeting[at].some((other) => {
      const outer = shapes[other];
      return !removed.has(outer.index) && (outer.area > hole.area || (outer.area === hole.area && outer.index < hole.index)) && holds(outer);
    });
    if (nested) removed.add(hole.index);
  });
  return contours.filter((_, index) => !removed.has(index));
}

function scaleLoop(points: readonly BoardOutlinePoint[], factor: number): BoardOutlinePoint[] {
  return points.map((p) => {
    const scaled: BoardOutlinePoint = { ...p, x: p.x * factor, y: p.y * factor };
    if (p.arcCenterX !== undefined) scaled.arcCenterX = p.arcCenterX * factor;
    if (p.arcCenterY !== undefined) scaled.arcCenterY = p.arcCenterY * factor;
    return scaled;
  });
}

/** The board loops of one file in mm: its contours, nested holes removed; points dropped for a refused value are named in `sink`. */
export function boardLoopsOfText(text: string, units: ProductUnits, sink?: ValueIssueSink): BoardOutlinePoint[][] {
  const { factor } = fileUnitOf(text, units);
  return removeNestedHoles(readContours(text, { sink, mmPerUnit: factor })).map((contour) => scaleLoop(contour.points, factor));
}

const PROFILE_PATTERNS = [
  "steps/{step}/profile",
  "steps/{step}/outline",
  "steps/{step}/profile/{name}",
  "steps/{step}/outline/{name}",
  "steps/{step}/eda/profile",
  "steps/{step}/eda/outline",
].map(pathEndingPattern);

function candidateOf(path: string): { priority: number; role: OutlineRole } | null {
  if (PROFILE_PATTERNS.some((pattern) => pattern.test(path))) return { priority: 500, role: "profile" };
  const layer = ODB_PATHS.layerFeatures.exec(path)?.[2]?.toLowerCase();
  if (layer === "profile") return { priority: 400, role: "profile" };
  if (layer === "outline") return { priority: 300, role: "outline" };
  if (layer === "rout" || layer === "route" || layer === "routing") return { priority: 200, role: "rout" };
  return null;
}

function score(priority: number, loops: readonly BoardOutlinePoint[][]): number {
  let largestArea = 0;
  let points = 0;
  for (const loop of loops) {
    points += loop.length;
    if (loop.length < 2) continue;
    const { width, height } = boxSize(loopsBox([loop]));
    largestArea = Math.max(largestArea, width * height);
  }
  return priority + largestArea + points;
}

/**
 * The board outline of the product (or of one step): the best-scoring outline file's loops.
 * Points and shapes of any outline file dropped for a value not finite or too large are named in `issues`.
 */
export function extractBoardOutlineFromOdbEntries(source: OdbProduct | readonly ArchiveEntry[], step?: string, issues?: ImportIssue[]): BoardOutlineAnswer {
  const product = asProduct(source);
  let best: { score: number; answer: BoardOutlineAnswer } | null = null;
  for (const entry of entriesOfStep(product.entries, step)) {
    const candidate = candidateOf(entry.path);
    if (!candidate) continue;
    const loops = boardLoopsOfText(entryText(entry), product.units, issues && { path: entry.path, issues });
    if (loops.length === 0) continue;
    const candidateScore = score(candidate.priority, loops);
    if (best === null || candidateScore > best.score) {
      best = { score: candidateScore, answer: { outlineLoops: loops, sourcePath: entry.path, sourceRole: candidate.role } };
    }
  }
  return best?.answer ?? { outlineLoops: [] };
}

/** Width and height of the outline's box (`loopsBox`: arcs and circles by their true extent); undefined without any point. */
export function computeStatsFromOutline(loops: readonly (readonly OutlinePoint[])[]): (BoardStats & { thickness: number }) | undefined {
  const box = loopsBox(loops);
  if (isEmptyBox(box)) return undefined;
  return { ...boxSize(box), thickness: 0 };
}
