// The board outline of an ODB++ product: the file that holds it (profile files first, then
// outline and rout layers), its contours in mm with nested holes removed, and its size.

import type { BoardOutlinePoint, BoardStats } from "../model/types";
import { entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { readContours, type Contour } from "./contours";
import type { ImportIssue } from "../idf/issues";
import { pathEndingPattern, type ValueIssueSink } from "./odbText";
import { asProduct, entriesOfStep, fileUnitOf, ODB_PATHS, type OdbProduct, type ProductUnits } from "./product";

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

interface Box {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

const NESTED_SHARE = 0.95;

function boxOf(points: readonly Point[]): Box {
  const box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
  for (const p of points) {
    if (p.x < box.minX) box.minX = p.x;
    if (p.x > box.maxX) box.maxX = p.x;
    if (p.y < box.minY) box.minY = p.y;
    if (p.y > box.maxY) box.maxY = p.y;
  }
  return box;
}

const boxesMeet = (a: Box, b: Box) => a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
const inBox = (box: Box, p: Point) => p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY;

export function polygonArea(points: readonly Point[]): number {
  let sum = 0;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) sum += points[j].x * points[i].y - points[i].x * points[j].y;
  return Math.abs(sum) / 2;
}

/** Even-odd test with a ray to the right. */
export function pointInPolygon(p: Point, polygon: readonly Point[]): boolean {
  let inside = false;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
    const a = polygon[i];
    const b = polygon[j];
    if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

function arcVertices(start: Point, end: BoardOutlinePoint, angle: number): Point[] {
  let cx: number;
  let cy: number;
  if (end.arcCenterX !== undefined && end.arcCenterY !== undefined) {
    cx = end.arcCenterX;
    cy = end.arcCenterY;
    if (Math.hypot(start.x - cx, start.y - cy) === 0) return [end];
  } else {
    const d = Math.hypot(end.x - start.x, end.y - start.y);
    const k = 2 * Math.sin(((angle / 2) * Math.PI) / 180);
    if (d === 0 || Math.abs(k) < 1e-12) return [end];
    const radius = Math.abs(d / k);
    const h = Math.sqrt(Math.max(radius * radius - (d / 2) ** 2, 0));
    const nx = -(end.y - start.y) / d;
    const ny = (end.x - start.x) / d;
    const side = (angle > 0 && angle <= 180) || angle < -180 ? 1 : -1;
    cx = (start.x + end.x) / 2 + side * h * nx;
    cy = (start.y + end.y) / 2 + side * h * ny;
  }
  const radius = Math.hypot(start.x - cx, start.y - cy);
  const a0 = Math.atan2(start.y - cy, start.x - cx);
  let a1 = Math.atan2(end.y - cy, end.x - cx);
  if (angle >= 0) {
    while (a1 <= a0) a1 += 2 * Math.PI;
  } else {
    while (a1 >= a0) a1 -= 2 * Math.PI;
  }
  const n = Math.max(Math.ceil(Math.abs(angle) / 5), 4);
  const out: Point[] = [];
  for (let i = 1; i < n; i += 1) {
    const t = a0 + ((a1 - a0) * i) / n;
    out.push({ x: cx + radius * Math.cos(t), y: cy + radius * Math.sin(t) });
  }
  out.push(end);
  return out;
}

/** The contour as a plain polygon, arcs in steps of at most 5 degrees (for the nesting test). */
export function holePolygon(points: readonly BoardOutlinePoint[]): Point[] {
  if (points.length < 2) return [...points];
  const circleAt = points.findIndex((p, i) => i > 0 && Math.abs(p.angle ?? 0) >= 359.9);
  if (circleAt > 0) {
    const centre = points[circleAt - 1];
    const radius = Math.hypot(points[circleAt].x - centre.x, points[circleAt].y - centre.y);
    return Array.from({ length: 72 }, (_, i) => ({
      x: centre.x + radius * Math.cos((i * Math.PI) / 36),
      y: centre.y + radius * Math.sin((i * Math.PI) / 36),
    }));
  }
  const polygon: Point[] = [points[0]];
  for (let i = 1; i < points.length; i += 1) {
    const angle = points[i].angle ?? 0;
    if (Math.abs(angle) < 0.01 || Math.abs(angle) >= 359.9) polygon.push(points[i]);
    else polygon.push(...arcVertices(points[i - 1], points[i], angle));
  }
  return polygon;
}

/** Drops holes that lie inside a larger hole of the same file. */
export function removeNestedHoles(contours: readonly Contour[]): Contour[] {
  const holes = contours.map((contour, index) => ({ contour, index })).filter((item) => item.contour.kind === "hole");
  if (holes.length < 2) return [...contours];
  const shapes = holes.map(({ contour, index }) => {
    const polygon = holePolygon(contour.points);
    return { index, polygon, area: polygonArea(polygon), box: boxOf(polygon) };
  });
  const removed = new Set<number>();
  for (const hole of shapes) {
    const needed = Math.ceil(NESTED_SHARE * hole.polygon.length);
    const holds = (outer: (typeof shapes)[number]) => {
      let inside = 0;
      for (const vertex of hole.polygon) {
        if (inBox(outer.box, vertex) && pointInPolygon(vertex, outer.polygon)) inside += 1;
      }
      return inside >= needed && hole.polygon.length > 0;
    };
    const nested = shapes.some(
      (outer) =>
        outer !== hole &&
        !removed.has(outer.index) &&
        (outer.area > hole.area || (outer.area === hole.area && outer.index < hole.index)) &&
        boxesMeet(outer.box, hole.box) &&
        holds(outer),
    );
    if (nested) removed.add(hole.index);
  }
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
  return removeNestedHoles(readContours(text, { sink })).map((contour) => scaleLoop(contour.points, factor));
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
    const box = boxOf(loop);
    largestArea = Math.max(largestArea, (box.maxX - box.minX) * (box.maxY - box.minY));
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

/** Width and height of all outline points; undefined without any point. */
export function computeStatsFromOutline(loops: readonly (readonly Point[])[]): (BoardStats & { thickness: number }) | undefined {
  const all = loops.flat();
  if (all.length === 0) return undefined;
  const box = boxOf(all);
  return { width: Math.max(box.maxX - box.minX, 0), height: Math.max(box.maxY - box.minY, 0), thickness: 0 };
}
