import { describe, expect, it } from "vitest";
import type { GeoPoint } from "../model/types";
import { shoelaceArea } from "../model/geometry";
import { loopShapePath, orientedRing, pointCount } from "./loops";

const square: GeoPoint[] = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }, { x: 0, y: 10 }];

describe("loopShapePath", () => {
  it("leaves out repeated points and a closing point that repeats the first", () => {
    const loop = [...square.slice(0, 2), { x: 10, y: 0 }, ...square.slice(2), { x: 0, y: 0 }];
    expect(Array.from(loopShapePath(loop))).toEqual([0, 0, 10, 0, 10, 10, 0, 10]);
  });

  it.each([
    ["a 180° arc", 180, 23],
    ["a 10° arc", 10, 2],
  ])("draws %s in max(2, |angle| / 8) pieces", (_name, angle, pieces) => {
    const loop: GeoPoint[] = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10, angle }, { x: 0, y: 10 }];
    expect(pointCount(loopShapePath(loop))).toBe(4 + pieces - 1);
  });

  it("uses an arc's own centre when it carries one", () => {
    // Quarter circle about (0, 0) from (5, 0) to (0, 5).
    const loop: GeoPoint[] = [{ x: 0, y: 0 }, { x: 5, y: 0 }, { x: 0, y: 5, angle: 90, arcCenterX: 0, arcCenterY: 0 }];
    const ring = loopShapePath(loop);
    for (let at = 4; at < ring.length; at += 2) expect(Math.hypot(ring[at], ring[at + 1])).toBeCloseTo(5, 9);
  });
});

describe("ring measures", () => {
  const ring = Float64Array.of(0, 0, 10, 0, 10, 10, 0, 10);
  it("signs the area by direction and turns rings on request", () => {
    expect(shoelaceArea(ring)).toBe(100);
    expect(shoelaceArea(orientedRing(ring, false))).toBe(-100);
    expect(orientedRing(ring, true)).toBe(ring);
  });
});
