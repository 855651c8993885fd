// The arc rules of the project's outlines are lib/geometry's (arcs.ts); they are named here
// too for the model's readers. `isPositive` is the model's test of a size.
export {
  ARC_MIN_DEG,
  COINCIDENT_DISTANCE_MM,
  FULL_CIRCLE_MIN_DEG,
  arcSegment,
  arcSweep,
  computeIdfArcCenter,
  hasBothCentreCoordinates,
  isArcEndPoint,
  isFullCirclePoint,
  loopFullCircle,
  pointsCoincide,
  type ArcCenter,
  type ArcSegment,
  type Circle,
} from "../geometry/arcs";
export { shoelaceArea } from "../geometry/polygon";

/** Finite and greater than 0. */
export function isPositive(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value > 0;
}
