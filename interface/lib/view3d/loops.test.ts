import { describe, expect, it } from "vitest";
import type { GeoPoint } from "../model/types";
import { loopShapePath, orientedRing, pointCount } from "./loops";
import { shoelaceArea } from "../geometry";

const square: GeoPoint[] = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }, { x: 0, y: 10 }];

describe("loopShapePath", () => {
  it("leaves out repeated points and a closing point that repeats the first", () => {
    const loop = [...square.slice(0, 2), { x: 10, y: 0 }, ...square.slice(2), { x: 0, y: 0 }];
    expect(Array.from(loopShapePath(loop))).toEqual([0, 0, 10, 0, 10, 10, 0, 10]);
  });

  it.each([
    // Radius 5: 2·acos(1 − 0.02 / 5) ≈ 10.25° a piece.
    ["a 180° arc of radius 5", 5, 180, 18],
    // Radius 57.4: about 3.03° a piece.
    ["a 10° arc of radius 57.4", 57.4, 10, 4],
    // Radius 0.5: 0.02 mm would allow 32.5° a piece, the widest is 15°.
    ["a 180° arc of radius 0.5", 0.5, 180, 12],
  ])("draws %s in pieces within 0.02 mm and at most 15° each", (_name, radius, angle, pieces) => {
    const chord = 2 * radius * Math.sin((angle * Math.PI) / 360);
    const loop: GeoPoint[] = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: chord, angle }, { x: 0, y: chord }];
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
