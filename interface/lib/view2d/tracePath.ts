// Footprint loops as canvas paths, in the loops' own y-up frame: the one tracing that the
// vector drawing, the sprites and the pixel layer's masks share.
import type { GeoPoint } from "../model/types";
import { arcSegment, loopFullCircle } from "../geometry";

export type Ctx2d = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;
export type PathTarget = Pick<Ctx2d, "moveTo" | "lineTo" | "arc" | "closePath">;

/**
 * Adds a closed outline loop to the current path in the loop's own y-up frame (the
 * context's transform maps it to the screen). Arcs use the shared segment rule.
 */
export function traceLoop(target: PathTarget, loop: readonly GeoPoint[]): void {
  if (loop.length === 0) return;
  target.moveTo(loop[0].x, loop[0].y);
  for (let index = 1; index < loop.length; index += 1) {
    const point = loop[index];
    const arc = arcSegment(loop[index - 1], point);
    // A counter-clockwise sweep in a y-up frame runs towards growing angles, which is the
    // canvas's "clockwise" direction in that same frame.
    if (arc) target.arc(arc.cx, arc.cy, arc.radius, arc.startAngle, arc.endAngle, !arc.counterClockwise);
    else target.lineTo(point.x, point.y);
  }
  target.closePath();
}

/** Footprint loops as a path: a loop holding a full circle becomes that circle. */
export function traceFootprint(target: PathTarget, loops: readonly (readonly GeoPoint[])[]): void {
  for (const loop of loops) {
    const circle = loopFullCircle(loop);
    if (circle) {
      target.moveTo(circle.cx + circle.radius, circle.cy);
      target.arc(circle.cx, circle.cy, circle.radius, 0, Math.PI * 2, false);
      target.closePath();
    } else {
      traceLoop(target, loop);
    }
  }
}
