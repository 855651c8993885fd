// Paths drawn one after another whose ends meet, joined into the closed loops they draw: an
// outline written as separate lines and arcs instead of one contour.

/** How near two ends must lie to meet, in the unit the points are written in. */
export const END_MEETING_TOLERANCE = 1e-4;

/**
 * Joins paths (flat x, y pairs, both ends included) in the order they are drawn: a path that
 * starts where the chain ends continues it, any other starts a new chain. A chain of four
 * points or more that comes back to its first point is a closed loop.
 */
export class PathChain {
  private points: number[] = [];

  constructor(private readonly tolerance = END_MEETING_TOLERANCE) {}

  /** Adds a path; answers the loop it closes (flat points, the first not repeated at the end), else null. */
  add(path: ArrayLike<number>): number[] | null {
    const points = this.points;
    const n = points.length;
    if (n > 0 && this.meet(points[n - 2], points[n - 1], path[0], path[1])) {
      for (let i = 2; i < path.length; i += 1) points.push(path[i]);
    } else {
      this.points = Array.from(path);
    }
    return this.closedLoop();
  }

  /** Something other than a path was drawn: the next path starts a new chain. */
  restart(): void {
    this.points = [];
  }

  private meet(x0: number, y0: number, x1: number, y1: number): boolean {
    return Math.abs(x0 - x1) <= this.tolerance && Math.abs(y0 - y1) <= this.tolerance;
  }

  private closedLoop(): number[] | null {
    const points = this.points;
    const n = points.length;
    if (n < 8 || !this.meet(points[0], points[1], points[n - 2], points[n - 1])) return null;
    this.points = [];
    return points.slice(0, n - 2);
  }
}
