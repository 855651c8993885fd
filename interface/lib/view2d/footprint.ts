// Footprints of the 2D view: the local outline each part is drawn, boxed and picked with.
import { resolveComponentPlanarSize } from "../model/placement";
import type { GeoPoint, PartDefinition } from "../model/types";
import { type Box, type Circle, computeIdfArcCenter, emptyBox, extendBox, hasBothCentreCoordinates, isArcEndPoint, isEmptyBox, loopFullCircle } from "../geometry";

export interface Footprint {
  /** Local loops (part coordinates, y up). */
  loops: readonly (readonly GeoPoint[])[];
  /** Bounding box of the loops, arcs widened by their whole circle. */
  box: Box;
  /** Smaller side of the box: what decides whether a label fits. */
  smallerSide: number;
  /** Extents of the part's own geometry, 0 without geometry (used by the power density). */
  geometryWidth: number;
  geometryHeight: number;
}

/** Widens `box` by one loop. Mutates `box`. */
function extendBoxByLoop(box: Box, loop: readonly GeoPoint[]): void {
  const circle = loopFullCircle(loop);
  if (circle) {
    extendBox(box, circle.cx - circle.radius, circle.cy - circle.radius);
    extendBox(box, circle.cx + circle.radius, circle.cy + circle.radius);
    return;
  }
  for (let index = 0; index < loop.length; index += 1) {
    const point = loop[index];
    extendBox(box, point.x, point.y);
    if (index === 0) continue;
    const previous = loop[index - 1];
    let centre: Circle | null = null;
    if (hasBothCentreCoordinates(point)) {
      centre = { cx: point.arcCenterX, cy: point.arcCenterY, radius: Math.hypot(previous.x - point.arcCenterX, previous.y - point.arcCenterY) };
    } else if (isArcEndPoint(point)) {
      const found = computeIdfArcCenter(previous.x, previous.y, point.x, point.y, point.angle as number);
      if (found) centre = { cx: found.cx, cy: found.cy, radius: found.radius };
    }
    if (centre) {
      extendBox(box, centre.cx - centre.radius, centre.cy - centre.radius);
      extendBox(box, centre.cx + centre.radius, centre.cy + centre.radius);
    }
  }
}

export function loopBox(loop: readonly GeoPoint[]): Box {
  const box = emptyBox();
  extendBoxByLoop(box, loop);
  return box;
}

/** The box of every loop; a segment that carries an arc widens it by its whole circle. */
export function footprintBox(loops: readonly (readonly GeoPoint[])[]): Box {
  const box = emptyBox();
  for (const loop of loops) extendBoxByLoop(box, loop);
  return box;
}

function hasGeometry(part: PartDefinition): boolean {
  return Array.isArray(part.geometry) && part.geometry.some((loop) => Array.isArray(loop) && loop.length > 0);
}

/** A part's geometry loops, or a rectangle of its planar size centred on its origin. */
export function buildFootprint(part: PartDefinition): Footprint {
  let loops: readonly (readonly GeoPoint[])[];
  let geometryWidth = 0;
  let geometryHeight = 0;
  if (hasGeometry(part)) {
    loops = (part.geometry as GeoPoint[][]).filter((loop) => loop.length > 0);
    const own = footprintBox(loops);
    if (!isEmptyBox(own)) {
      geometryWidth = own.maxX - own.minX;
      geometryHeight = own.maxY - own.minY;
    }
  } else {
    const { lengthMm, widthMm } = resolveComponentPlanarSize(part.lengthMm, part.widthMm);
    const hx = lengthMm / 2;
    const hy = widthMm / 2;
    loops = [[{ x: -hx, y: -hy }, { x: hx, y: -hy }, { x: hx, y: hy }, { x: -hx, y: hy }]];
  }
  let box = footprintBox(loops);
  if (isEmptyBox(box)) box = { minX: 0, minY: 0, maxX: 0, maxY: 0 };
  return {
    loops,
    box,
    smallerSide: Math.min(box.maxX - box.minX, box.maxY - box.minY),
    geometryWidth,
    geometryHeight,
  };
}

/** Below this body area (mm²) a component has no power density. */
const MIN_DENSITY_AREA_MM2 = 1e-9;

function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

/**
 * The body area (mm²) a component's power is spread over: the part's length and width
 * when finite, a missing one taken from the extent of its geometry; null when next to none.
 */
export function densityAreaMm2(part: PartDefinition, footprint: Footprint): number | null {
  const { lengthMm, widthMm } = part;
  const length = isFiniteNumber(lengthMm) ? lengthMm : footprint.geometryWidth;
  const width = isFiniteNumber(widthMm) ? widthMm : footprint.geometryHeight;
  const area = length * width;
  return area > MIN_DENSITY_AREA_MM2 ? area : null;
}

