// Thresholds shared by the outline cleaning and by everything that reads outline points.
import type { GeoPoint } from "./types";

/** |angle| at or above this makes a point a full circle centred on the previous point. */
export const FULL_CIRCLE_MIN_DEG = 359.9;
/** |angle| at or above this (and below a full circle) makes a point end an arc. */
export const ARC_MIN_DEG = 0.01;
/** Points closer than this, in mm, coincide. */
export const COINCIDENT_DISTANCE_MM = 0.001;

/** Finite and greater than 0. */
export function isPositive(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value > 0;
}

function absAngle(point: Pick<GeoPoint, "angle">): number {
  return typeof point.angle === "number" ? Math.abs(point.angle) : 0;
}

export function isFullCirclePoint(point: Pick<GeoPoint, "angle">): boolean {
  return absAngle(point) >= FULL_CIRCLE_MIN_DEG;
}

export function isArcEndPoint(point: Pick<GeoPoint, "angle">): boolean {
  const angle = absAngle(point);
  return angle >= ARC_MIN_DEG && angle < FULL_CIRCLE_MIN_DEG;
}

export function pointsCoincide(a: Pick<GeoPoint, "x" | "y">, b: Pick<GeoPoint, "x" | "y">): boolean {
  return Math.hypot(a.x - b.x, a.y - b.y) < COINCIDENT_DISTANCE_MM;
}
