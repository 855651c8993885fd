import { describe, expect, it } from "vitest";
import type { ArcTolerance, OutlinePoint } from "./arcs";
import { loopPoints, loopSegments, loopSignedArea, loopsBox, sampleSegments, segmentsBox } from "./loops";
import { boxSize, shoelaceArea } from "./polygon";

/** A full circle: its centre, then a point on it with a full-circle angle. */
const circle = (cx: number, cy: number, radius: number): OutlinePoint[] => [{ x: cx, y: cy }, { x: cx + radius, y: cy, angle: 360 }];
const square: OutlinePoint[] = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }, { x: 0, y: 10 }];
const circleLoop = circle(5, 5, 2);
// A 10 × 10 square whose right side bulges out by a half circle of radius 5.
const bulged: OutlinePoint[] = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10, angle: 180 }, { x: 0, y: 10 }];
const tolerance: ArcTolerance = { chordErrorMm: 0.02, fewestPieces: 4 };

describe("loopSegments", () => {
  it("leaves out lines of no length and closes the loop", () => {
    const segments = loopSegments([{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }, { x: 0, y: 0 }]);
    expect(segments.map((segment) => segment.kind)).toEqual(["line", "line", "line"]);
  });

  it("takes an arc about its centre with the radius to its start, whatever angle it declares", () => {
    const [arc] = loopSegments([{ x: 10, y: 0 }, { x: 0, y: 10, angle: 30, arcCenterX: 0, arcCenterY: 0 }]);
    expect(arc).toMatchObject({ kind: "arc", cx: 0, cy: 0, radius: 10 });
    expect(arc.kind === "arc" && arc.sweep).toBeCloseTo(Math.PI / 2, 12);
  });

  it("is the circle alone for a loop holding one, and nothing for a circle of no radius", () => {
    expect(loopSegments([...circleLoop, { x: 50, y: 50 }])).toEqual([{ kind: "arc", cx: 5, cy: 5, radius: 2, start: 0, sweep: 2 * Math.PI }]);
    expect(loopSegments([{ x: 5, y: 5 }, { x: 5, y: 5, angle: 360 }])).toEqual([]);
  });
});

describe("sampleSegments", () => {
  it.each([
    ["a straight loop keeps its points", square, 4],
    // Radius 2 within 0.02 mm: 2·acos(0.99) ≈ 16.2° a piece, 23 a turn, taken up to a multiple of 4.
    ["a full circle of radius 2", circleLoop, 24],
    // Radius 5: 2·acos(0.996) ≈ 10.25° a piece, 18 pieces on the half circle.
    ["a half circle of radius 5 adds 17 points between its ends", bulged, 4 + 17],
    ["a 20° arc still gets its fewest 4 pieces", [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 1, angle: 20 }], 2 + 4],
  ])("%s", (_name, loop, count) => {
    expect(sampleSegments(loopSegments(loop as OutlinePoint[]), tolerance).length / 2).toBe(count);
  });

  it("puts every point on the arc and keeps the middle of every piece within the error", () => {
    const ring = loopPoints(circleLoop, tolerance);
    for (let at = 0; at < ring.length; at += 2) {
      const next = (at + 2) % ring.length;
      expect(Math.hypot(ring[at] - 5, ring[at + 1] - 5)).toBeCloseTo(2, 9);
      const middle = Math.hypot((ring[at] + ring[next]) / 2 - 5, (ring[at + 1] + ring[next + 1]) / 2 - 5);
      expect(2 - middle).toBeLessThanOrEqual(0.02);
    }
  });

  it("bulges a counter-clockwise arc outwards and a clockwise one inwards", () => {
    expect(Math.abs(shoelaceArea(loopPoints(bulged, tolerance)))).toBeCloseTo(100 + (Math.PI * 25) / 2, 0);
    const dented = bulged.map((point) => (point.angle ? { ...point, angle: -180 } : point));
    expect(Math.abs(loopSignedArea(dented, tolerance))).toBeCloseTo(100 - (Math.PI * 25) / 2, 0);
  });
});

describe("loopSignedArea", () => {
  it("is positive counter-clockwise and negative clockwise", () => {
    expect(loopSignedArea(square, tolerance)).toBe(100);
    expect(loopSignedArea([...square].reverse(), tolerance)).toBe(-100);
  });
});

describe("segmentsBox", () => {
  it.each([
    ["a circle", circle(5, 5, 3), { minX: 2, minY: 2, maxX: 8, maxY: 8 }],
    // A half disc over the chord (0, 0)-(10, 0), bulging below it.
    ["a half circle", [{ x: 0, y: 0 }, { x: 10, y: 0, angle: 180 }], { minX: 0, minY: -5, maxX: 10, maxY: 0 }],
    ["a quarter arc", [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 0, y: 10, angle: 90, arcCenterX: 0, arcCenterY: 0 }], { minX: 0, minY: 0, maxX: 10, maxY: 10 }],
  ])("holds %s exactly", (_name, loop, box) => {
    const found = segmentsBox(loopSegments(loop));
    for (const key of ["minX", "minY", "maxX", "maxY"] as const) expect(found[key]).toBeCloseTo(box[key], 9);
  });
});

describe("loopsBox", () => {
  it.each([
    ["a square", [square], [0, 0, 10, 10]],
    ["a circle as its centre and a full-circle point", [circleLoop], [3, 3, 7, 7]],
    ["a square with a half circle on its side", [bulged], [0, 0, 15, 10]],
    ["a circle of two half circles", [[{ x: -1, y: 0 }, { x: 1, y: 0, angle: 180 }, { x: -1, y: 0, angle: 180 }]], [-1, -1, 1, 1]],
    ["loops together, a loop of one point and missing ones among them", [circleLoop, [{ x: 20, y: -4 }], null, [null, { x: 0, y: 1 }]], [0, -4, 20, 7]],
  ] as const)("spans %s", (_label, loops, [minX, minY, maxX, maxY]) => {
    const box = loopsBox(loops as readonly (readonly OutlinePoint[])[]);
    expect([box.minX, box.minY, box.maxX, box.maxY].map((value) => Math.round(value * 1e9) / 1e9)).toEqual([minX, minY, maxX, maxY]);
  });

  it("is 0 × 0 without a finite point", () => {
    expect(boxSize(loopsBox([[], [{ x: Number.NaN, y: 0 }]]))).toEqual({ width: 0, height: 0 });
  });
});
