// Outline loops as exact edges (straight lines and arcs) and as points: the edges a loop is
// measured with, its points with every arc drawn in straight pieces of a named tolerance,
// and the exact box of its edges, which is the box of an outline every reader, view and
// export asks.
import { angleWithinSweep, arcSegment, arcSweep, loopFullCircle, sampleArc, type ArcPath, type ArcTolerance, type OutlinePoint } from "./arcs";
import { boxOfPoints, emptyBox, extendBox, shoelaceArea, type Box } from "./polygon";

/** One edge of a loop: a straight line, or an arc (a full circle sweeps 2π). */
export type LoopSegment = { kind: "line"; x0: number; y0: number; x1: number; y1: number } | ({ kind: "arc" } & ArcPath);

function finite(...values: number[]): boolean {
  return values.every(Number.isFinite);
}

/**
 * The exact edges of a closed loop: a loop holding a full circle is that circle alone;
 * otherwise each point's segment (a line or its arc), then the closing line back to the
 * first point. Lines of zero length and non-finite points are left out.
 */
export function loopSegments(loop: readonly OutlinePoint[]): LoopSegment[] {
  if (loop.length === 0) return [];
  const circle = loopFullCircle(loop);
  if (circle) {
    if (!(circle.radius > 0) || !finite(circle.cx, circle.cy, circle.radius)) return [];
    return [{ kind: "arc", cx: circle.cx, cy: circle.cy, radius: circle.radius, start: 0, sweep: Math.PI * 2 }];
  }
  const segments: LoopSegment[] = [];
  const line = (a: OutlinePoint, b: OutlinePoint) => {
    if (!finite(a.x, a.y, b.x, b.y) || (a.x === b.x && a.y === b.y)) return;
    segments.push({ kind: "line", x0: a.x, y0: a.y, x1: b.x, y1: b.y });
  };
  for (let index = 1; index < loop.length; index += 1) {
    const previous = loop[index - 1];
    const point = loop[index];
    const arc = arcSegment(previous, point);
    if (arc && finite(arc.cx, arc.cy, arc.radius)) {
      const sweep = arcSweep(arc.startAngle, arc.endAngle, arc.counterClockwise);
      segments.push({ kind: "arc", cx: arc.cx, cy: arc.cy, radius: arc.radius, start: arc.startAngle, sweep });
    } else {
      line(previous, point);
    }
  }
  line(loop[loop.length - 1], loop[0]);
  return segments;
}

/**
 * Points along the segments (x0, y0, x1, y1, ...), closed implicitly: each segment's start,
 * and between an arc's ends the points where its pieces meet (`arcPieceCount` of the tolerance).
 */
export function sampleSegments(segments: readonly LoopSegment[], tolerance: ArcTolerance): number[] {
  const values: number[] = [];
  const push = (x: number, y: number) => values.push(x, y);
  for (const segment of segments) {
    if (segment.kind === "line") push(segment.x0, segment.y0);
    else sampleArc(segment, tolerance, push, { start: true });
  }
  return values;
}

/** The loop's points (`sampleSegments` of its `loopSegments`), closed implicitly. */
export function loopPoints(loop: readonly OutlinePoint[], tolerance: ArcTolerance): number[] {
  return sampleSegments(loopSegments(loop), tolerance);
}

/** Shoelace area of the loop's points, positive when it runs counter-clockwise. */
export function loopSignedArea(loop: readonly OutlinePoint[], tolerance: ArcTolerance): number {
  return shoelaceArea(loopPoints(loop, tolerance));
}

/** The exact box of the segments: arcs counted by their extreme points, circles whole. Widens `box` (mutated) when given. */
export function segmentsBox(segments: readonly LoopSegment[], box: Box = emptyBox()): Box {
  for (const segment of segments) {
    if (segment.kind === "line") {
      extendBox(box, segment.x0, segment.y0);
      extendBox(box, segment.x1, segment.y1);
      continue;
    }
    const { cx, cy, radius, start, sweep } = segment;
    extendBox(box, cx + radius * Math.cos(start), cy + radius * Math.sin(start));
    extendBox(box, cx + radius * Math.cos(start + sweep), cy + radius * Math.sin(start + sweep));
    for (let quarter = 0; quarter < 4; quarter += 1) {
      const angle = (quarter * Math.PI) / 2;
      if (angleWithinSweep(angle, start, sweep)) extendBox(box, cx + radius * Math.cos(angle), cy + radius * Math.sin(angle));
    }
  }
  return box;
}

/**
 * The box of an outline's loops, the one every reader, view and export asks: each loop's
 * exact edges (`loopSegments`: arcs by their extreme points, a circle whole), so a board or
 * part drawn with arcs (an obround, a circle as a centre and a full-circle point or as two
 * half circles) spans its true extent. A loop without an edge (one point, or all on one place)
 * counts by its finite points. Missing loops and points are passed over. Widens `box`
 * (mutated) when given; `isEmptyBox` without any finite point.
 */
export function loopsBox(loops: Iterable<readonly (OutlinePoint | null | undefined)[] | null | undefined>, box: Box = emptyBox()): Box {
  for (const loop of loops) {
    if (!Array.isArray(loop)) continue;
    const points = loop.every(Boolean) ? (loop as readonly OutlinePoint[]) : loop.filter((point): point is OutlinePoint => Boolean(point));
    const segments = loopSegments(points);
    if (segments.length > 0) segmentsBox(segments, box);
    else boxOfPoints(points, box);
  }
  return box;
}
