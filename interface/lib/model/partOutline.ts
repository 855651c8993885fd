// A part's body outline, one rule for the 3D view, the cleaned IDF pair, the ECXML boxes and
// (through its native twin) the STEP solids: the part's geometry loops nested as the board's
// are (`planOutlineShapes`), so the loop enclosing the largest area is the body, loops inside
// it are its holes and loops beside it are further bodies; and where the placed body lies on
// the board, arcs and circles counted exactly.
import { PLAN_ARC_TOLERANCE, planOutlineShapes, type OutlineShape } from "./boardPlan";
import { localToBoardOffset } from "./placement";
import type { ComponentInstance, GeoPoint, PartDefinition } from "./types";
import { emptyBox, loopSegments, sampleSegments, segmentsBox, type LoopSegment } from "../geometry";

/** The part's geometry loops: those that are arrays (old files may hold anything there). */
export function partGeometryLoops(part: Pick<PartDefinition, "geometry"> | null | undefined): GeoPoint[][] {
  const geometry = part?.geometry;
  if (!Array.isArray(geometry)) return [];
  return geometry.filter((loop): loop is GeoPoint[] => Array.isArray(loop) && loop.length > 0);
}

/** The bodies of a part's outline, largest first: each an outer loop and its holes. */
export function partBodyShapes(part: Pick<PartDefinition, "geometry"> | null | undefined): OutlineShape[] {
  return planOutlineShapes(partGeometryLoops(part));
}

function cross(o: readonly [number, number], a: readonly [number, number], b: readonly [number, number]): number {
  return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

/** The convex hull of the points, counter-clockwise, without collinear points. */
export function convexHull(points: readonly (readonly [number, number])[]): [number, number][] {
  const sorted = [...points].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  if (sorted.length < 3) return sorted.map(([x, y]) => [x, y]);
  const half = (list: readonly (readonly [number, number])[]) => {
    const chain: (readonly [number, number])[] = [];
    for (const point of list) {
      while (chain.length >= 2 && cross(chain[chain.length - 2], chain[chain.length - 1], point) <= 0) chain.pop();
      chain.push(point);
    }
    chain.pop();
    return chain;
  };
  return [...half(sorted), ...half([...sorted].reverse())].map(([x, y]) => [x, y]);
}

/**
 * The one outline that stands for the whole part where a format holds only one (IDF's
 * electrical outline): the body's outer loop itself when the part has one body, its points
 * and arcs unchanged; the convex hull of every body (arcs sampled) when bodies lie beside
 * each other. Null when the loops make no body.
 */
export function partHullLoop(part: Pick<PartDefinition, "geometry"> | null | undefined): GeoPoint[] | null {
  const loops = partGeometryLoops(part);
  const shapes = planOutlineShapes(loops);
  if (shapes.length === 0) return null;
  if (shapes.length === 1) return loops[shapes[0].outer];
  const points: [number, number][] = [];
  for (const shape of shapes) {
    const samples = sampleSegments(loopSegments(loops[shape.outer]), PLAN_ARC_TOLERANCE);
    for (let at = 0; at < samples.length; at += 2) points.push([samples[at], samples[at + 1]]);
  }
  const hull = convexHull(points);
  return hull.length >= 3 ? hull.map(([x, y]) => ({ x, y })) : null;
}

export interface FootprintBox {
  /** Lower-left corner and extent, board millimetres. */
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * A segment moved from part coordinates onto the board: `place` maps a local offset, and
 * its determinant's sign says whether it mirrors (an arc then turns the other way).
 */
function placedSegment(segment: LoopSegment, place: (x: number, y: number) => { x: number; y: number }, mirrors: boolean): LoopSegment {
  if (segment.kind === "line") {
    const a = place(segment.x0, segment.y0);
    const b = place(segment.x1, segment.y1);
    return { kind: "line", x0: a.x, y0: a.y, x1: b.x, y1: b.y };
  }
  const centre = place(segment.cx, segment.cy);
  const start = place(segment.cx + Math.cos(segment.start), segment.cy + Math.sin(segment.start));
  return {
    kind: "arc",
    cx: centre.x,
    cy: centre.y,
    radius: segment.radius,
    start: Math.atan2(start.y - centre.y, start.x - centre.x),
    sweep: mirrors ? -segment.sweep : segment.sweep,
  };
}

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

/**
 * Where the placed part's bodies lie on the board: the box of every body's outer loop,
 * turned and mirrored as the views place footprints (`localToBoardOffset` for the project's
 * source format), with arcs and circles counted by their true extent. Null when the part's
 * loops make no body or a value is not finite.
 */
export function placedBodyBox(
  part: Pick<PartDefinition, "geometry"> | null | undefined,
  instance: Pick<ComponentInstance, "x" | "y" | "rotation" | "side">,
  sourceFormat: string | null | undefined,
): FootprintBox | null {
  const loops = partGeometryLoops(part);
  const shapes = planOutlineShapes(loops);
  if (shapes.length === 0) return null;
  const rotation = finiteOr(instance.rotation, 0);
  const originX = finiteOr(instance.x, 0);
  const originY = finiteOr(instance.y, 0);
  const place = (x: number, y: number) => {
    const offset = localToBoardOffset(x, y, rotation, instance.side, sourceFormat);
    return { x: originX + offset.x, y: originY + offset.y };
  };
  const unitX = localToBoardOffset(1, 0, rotation, instance.side, sourceFormat);
  const unitY = localToBoardOffset(0, 1, rotation, instance.side, sourceFormat);
  const mirrors = unitX.x * unitY.y - unitX.y * unitY.x < 0;
  const box = emptyBox();
  for (const shape of shapes) {
    segmentsBox(
      loopSegments(loops[shape.outer]).map((segment) => placedSegment(segment, place, mirrors)),
      box,
    );
  }
  if (![box.minX, box.minY, box.maxX, box.maxY].every(Number.isFinite)) return null;
  return { x: box.minX, y: box.minY, width: box.maxX - box.minX, height: box.maxY - box.minY };
}
