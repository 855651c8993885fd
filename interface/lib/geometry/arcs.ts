// Arc math and its limits, shared by the readers, the outline cleaning, the views and the
// exports: what makes a point an arc or a full circle, where an arc's centre is, the arc
// segment every outline is drawn and measured with, the full circle of a loop, and the one
// rule for drawing an arc in straight pieces (each caller names how far they may stray).

/**
 * A point of an outline loop, as the project holds it: the angle (degrees, positive
 * counter-clockwise) of the arc that ends here, and that arc's centre where the file gave it.
 */
export interface OutlinePoint {
  x: number;
  y: number;
  /** Degrees; below 0.01 in magnitude a straight line, up to 359.9 an arc, beyond a full circle. */
  angle?: number;
  arcCenterX?: number;
  arcCenterY?: number;
}

/** |angle| at or above this makes a point a full circle centred on the previous point. */
export const FULL_CIRCLE_MIN_DEG = 359.9;
/** |angle| at or above this (and below a full circle) makes a point end an arc. */
export const ARC_MIN_DEG = 0.01;
/** Points closer than this, in mm, coincide. */
export const COINCIDENT_DISTANCE_MM = 0.001;

function absAngle(point: Pick<OutlinePoint, "angle">): number {
  return typeof point.angle === "number" ? Math.abs(point.angle) : 0;
}

export function isFullCirclePoint(point: Pick<OutlinePoint, "angle">): boolean {
  return absAngle(point) >= FULL_CIRCLE_MIN_DEG;
}

export function isArcEndPoint(point: Pick<OutlinePoint, "angle">): boolean {
  const angle = absAngle(point);
  return angle >= ARC_MIN_DEG && angle < FULL_CIRCLE_MIN_DEG;
}

/** Whether two points coincide: closer than 0.001 mm, their coordinates in a unit of `mmPerUnit` mm (mm by default). */
export function pointsCoincide(a: Pick<OutlinePoint, "x" | "y">, b: Pick<OutlinePoint, "x" | "y">, mmPerUnit = 1): boolean {
  return Math.hypot(a.x - b.x, a.y - b.y) * mmPerUnit < COINCIDENT_DISTANCE_MM;
}

export interface ArcCenter {
  cx: number;
  cy: number;
  radius: number;
}

export interface Circle {
  cx: number;
  cy: number;
  radius: number;
}

/**
 * Centre and radius of a circular arc from (x1, y1) to (x2, y2) sweeping `angleDeg`
 * degrees, positive counter-clockwise. Null for a straight segment (below 0.01), a full
 * circle (359.9 or more), a chord shorter than 0.001 or non-finite input.
 */
export function computeIdfArcCenter(x1: number, y1: number, x2: number, y2: number, angleDeg: number): ArcCenter | null {
  if (![x1, y1, x2, y2, angleDeg].every(Number.isFinite)) return null;
  const magnitude = Math.abs(angleDeg);
  if (magnitude < ARC_MIN_DEG || magnitude >= FULL_CIRCLE_MIN_DEG) return null;
  const dx = x2 - x1;
  const dy = y2 - y1;
  const chord = Math.hypot(dx, dy);
  if (chord < COINCIDENT_DISTANCE_MM) return null;
  const radius = Math.abs(chord / (2 * Math.sin((angleDeg * Math.PI) / 360)));
  const h = Math.sqrt(Math.max(0, radius * radius - (chord / 2) * (chord / 2)));
  let side = angleDeg > 0 ? 1 : -1;
  if (magnitude > 180) side = -side;
  return {
    cx: (x1 + x2) / 2 - (dy / chord) * h * side,
    cy: (y1 + y2) / 2 + (dx / chord) * h * side,
    radius,
  };
}

/**
 * An arc segment in the points' own y-up frame. The sweep runs from `startAngle` to
 * `endAngle`, counter-clockwise when `counterClockwise` (radians, measured from +x).
 */
export interface ArcSegment {
  cx: number;
  cy: number;
  radius: number;
  startAngle: number;
  endAngle: number;
  counterClockwise: boolean;
}

/** The sweep (radians) from `start` to `end` in the arc's own direction, never 0. */
export function arcSweep(start: number, end: number, counterClockwise: boolean): number {
  let sweep = end - start;
  if (counterClockwise) {
    while (sweep <= 0) sweep += Math.PI * 2;
  } else {
    while (sweep >= 0) sweep -= Math.PI * 2;
  }
  return sweep;
}

/** Whether a sweep (radians) is a whole turn. */
export function isFullTurn(sweep: number): boolean {
  return Math.abs(sweep) >= Math.PI * 2;
}

/**
 * The sweep (radians, positive counter-clockwise) of an arc about (cx, cy) from `start` to
 * `end` in its own direction, for an arc given by its ends, centre and direction: an end that
 * coincides with its start (`pointsCoincide`, the points in a unit of `mmPerUnit` mm) makes a
 * full turn, as does an end at the start's own angle (`arcSweep`).
 */
export function arcSweepBetween(
  start: Pick<OutlinePoint, "x" | "y">,
  end: Pick<OutlinePoint, "x" | "y">,
  cx: number,
  cy: number,
  counterClockwise: boolean,
  mmPerUnit = 1,
): number {
  if (pointsCoincide(start, end, mmPerUnit)) return counterClockwise ? Math.PI * 2 : -Math.PI * 2;
  return arcSweep(Math.atan2(start.y - cy, start.x - cx), Math.atan2(end.y - cy, end.x - cx), counterClockwise);
}

/** Both centre coordinates are finite numbers. */
export function hasBothCentreCoordinates<P extends OutlinePoint>(point: P): point is P & { arcCenterX: number; arcCenterY: number } {
  return Number.isFinite(point.arcCenterX) && Number.isFinite(point.arcCenterY);
}

/**
 * The arc that ends at `point`, or null for a straight segment: an angle below 0.01 or a
 * full circle in magnitude, a chord under 0.001 mm, or no centre to be found. An explicit
 * centre is used with the radius measured from it to the previous point, so the arc starts
 * exactly where the segment does; without one the centre comes from chord and angle.
 */
export function arcSegment(previous: OutlinePoint, point: OutlinePoint): ArcSegment | null {
  if (!isArcEndPoint(point)) return null;
  const angle = point.angle as number;
  if (Math.hypot(point.x - previous.x, point.y - previous.y) < COINCIDENT_DISTANCE_MM) return null;
  let cx: number;
  let cy: number;
  let radius: number;
  if (hasBothCentreCoordinates(point)) {
    cx = point.arcCenterX;
    cy = point.arcCenterY;
    radius = Math.hypot(previous.x - cx, previous.y - cy);
  } else {
    const centre = computeIdfArcCenter(previous.x, previous.y, point.x, point.y, angle);
    if (!centre) return null;
    ({ cx, cy, radius } = centre);
  }
  if (!(radius > 0) || !Number.isFinite(radius)) return null;
  return {
    cx,
    cy,
    radius,
    startAngle: Math.atan2(previous.y - cy, previous.x - cx),
    endAngle: Math.atan2(point.y - cy, point.x - cx),
    counterClockwise: angle > 0,
  };
}

/** The full circle of a loop: its first full-circle point after the first, centred on the point before it. */
export function loopFullCircle(loop: readonly OutlinePoint[]): Circle | null {
  for (let index = 1; index < loop.length; index += 1) {
    const point = loop[index];
    if (isFullCirclePoint(point)) {
      const centre = loop[index - 1];
      return { cx: centre.x, cy: centre.y, radius: Math.hypot(point.x - centre.x, point.y - centre.y) };
    }
  }
  return null;
}

/** An arc by its centre, radius, start angle and signed sweep (radians, positive counter-clockwise). */
export interface ArcPath {
  cx: number;
  cy: number;
  radius: number;
  start: number;
  sweep: number;
}

/** How an arc is drawn in straight pieces: each caller names its own. */
export interface ArcTolerance {
  /** The furthest (mm) a straight piece may stray from its arc. */
  chordErrorMm: number;
  /** The fewest pieces of any arc, a full circle included (1 without it). */
  fewestPieces?: number;
  /** The widest angle (degrees) one piece may span, for a drawing that must hold to one. */
  widestPieceDeg?: number;
}

/** No piece spans less than this (degrees): a whole turn is at most 3600 pieces, whatever its radius. */
export const NARROWEST_PIECE_DEG = 0.1;

const RADIANS_PER_DEGREE = Math.PI / 180;

/**
 * The pieces an arc of this radius and sweep (radians) is drawn with: as few as keep every
 * piece within the tolerance's chord error (a chord spanning angle a strays r·(1 − cos(a/2))
 * from its arc) and its widest piece, never fewer than its fewest. A whole turn takes a
 * multiple of 4, so that a circle drawn from angle 0 keeps its extreme points along both
 * axes (and so its true box). A radius or sweep that is not a finite number gets the fewest.
 */
export function arcPieceCount(radius: number, sweep: number, tolerance: ArcTolerance): number {
  const fewest = Math.max(1, Math.floor(tolerance.fewestPieces ?? 1));
  const error = tolerance.chordErrorMm;
  let step = radius > error ? 2 * Math.acos(1 - error / radius) : Math.PI;
  if (tolerance.widestPieceDeg !== undefined) step = Math.min(step, tolerance.widestPieceDeg * RADIANS_PER_DEGREE);
  step = Math.max(step, NARROWEST_PIECE_DEG * RADIANS_PER_DEGREE);
  let pieces = Math.ceil(Math.abs(sweep) / step);
  if (!Number.isFinite(pieces)) return fewest;
  pieces = Math.max(pieces, fewest);
  return Math.abs(sweep) >= Math.PI * 2 ? Math.ceil(pieces / 4) * 4 : pieces;
}

/**
 * Calls `emit` with the points where the arc's `pieces` equal pieces meet, from its start:
 * the start itself and the end only when asked (a caller that knows an end exactly emits
 * that one itself).
 */
export function forEachArcPoint(
  arc: ArcPath,
  pieces: number,
  emit: (x: number, y: number) => void,
  ends: { start?: boolean; end?: boolean } = {},
): void {
  const { cx, cy, radius, start, sweep } = arc;
  const first = ends.start ? 0 : 1;
  const last = ends.end ? pieces : pieces - 1;
  for (let step = first; step <= last; step += 1) {
    const angle = start + (sweep * step) / pieces;
    emit(cx + radius * Math.cos(angle), cy + radius * Math.sin(angle));
  }
}

/** `forEachArcPoint` with the pieces the tolerance gives (`arcPieceCount`). */
export function sampleArc(
  arc: ArcPath,
  tolerance: ArcTolerance,
  emit: (x: number, y: number) => void,
  ends: { start?: boolean; end?: boolean } = {},
): void {
  forEachArcPoint(arc, arcPieceCount(arc.radius, arc.sweep, tolerance), emit, ends);
}

/** Whether `angle` lies on the sweep from `start` (radians; a whole turn or more holds every angle). */
export function angleWithinSweep(angle: number, start: number, sweep: number): boolean {
  const full = Math.PI * 2;
  if (Math.abs(sweep) >= full) return true;
  let offset = sweep > 0 ? angle - start : start - angle;
  offset = ((offset % full) + full) % full;
  return offset <= Math.abs(sweep);
}
