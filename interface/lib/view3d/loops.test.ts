import { describe, expect, it } from "vitest";
import type { GeoPoint } from "../model/types";
import { loopShapePath, orientedRing, pointCount, ringContains, ringDistanceSquared, sampleLoop, signedArea } from "./loops";

const square: GeoPoint[] = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }, { x: 0, y: 10 }];
const circle: GeoPoint[] = [{ x: 5, y: 5 }, { x: 7, y: 5, angle: 360 }];
// A 10 × 10 square whose right side bulges out by a half circle of radius 5.
const bulged: GeoPoint[] = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10, angle: 180 }, { x: 0, y: 10 }];

describe("sampleLoop", () => {
  it.each([
    ["a straight loop keeps its points", square, 4],
    ["a full circle becomes 48 points", circle, 48],
    ["a half circle arc adds 18 samples (one per 10°)", bulged, 4 + 17],
    ["a 20° arc still gets 4 samples", [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 1, angle: 20 }], 2 + 4],
  ])("%s", (_name, loop, count) => {
    expect(pointCount(sampleLoop(loop as GeoPoint[]))).toBe(count);
  });

  it("puts a full circle's points on the circle about the point before it", () => {
    const ring = sampleLoop(circle);
    for (let at = 0; at < ring.length; at += 2) expect(Math.hypot(ring[at] - 5, ring[at + 1] - 5)).toBeCloseTo(2, 9);
  });

  it("bulges a counter-clockwise arc outwards and a clockwise one inwards", () => {
    expect(Math.abs(signedArea(sampleLoop(bulged)))).toBeCloseTo(100 + (Math.PI * 25) / 2, 0);
    const dented = bulged.map((point) => (point.angle ? { ...point, angle: -180 } : point));
    expect(Math.abs(signedArea(sampleLoop(dented)))).toBeCloseTo(100 - (Math.PI * 25) / 2, 0);
  });
});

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
    expect(signedArea(ring)).toBe(100);
    expect(signedArea(orientedRing(ring, false))).toBe(-100);
    expect(orientedRing(ring, true)).toBe(ring);
  });
  it.each([
    [5, 5, true],
    [11, 5, false],
    [-0.1, 5, false],
  ])("holds (%d, %d): %s", (x, y, inside) => {
    expect(ringContains(ring, x, y)).toBe(inside);
  });
  it("measures the distance to the nearest edge", () => {
    expect(ringDistanceSquared(ring, 5, 2)).toBeCloseTo(4);
    expect(ringDistanceSquared(ring, 13, 14)).toBeCloseTo(25);
  });
});
