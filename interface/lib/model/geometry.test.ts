import { describe, expect, it } from "vitest";
import { arcSegment, computeIdfArcCenter, loopFullCircle } from "./geometry";
import type { GeoPoint } from "./types";

const p = (x: number, y: number, extra: Partial<GeoPoint> = {}): GeoPoint => ({ x, y, ...extra });

describe("computeIdfArcCenter", () => {
  it.each([
    [180, 5, 0, 5],
    [90, 5, 5, Math.SQRT2 * 5],
    [-90, 5, -5, Math.SQRT2 * 5],
    [270, 5, -5, Math.SQRT2 * 5],
    [-270, 5, 5, Math.SQRT2 * 5],
  ])("finds the centre of a %d degree arc from (0, 0) to (10, 0)", (angle, cx, cy, radius) => {
    const center = computeIdfArcCenter(0, 0, 10, 0, angle);
    expect(center?.cx).toBeCloseTo(cx, 9);
    expect(center?.cy).toBeCloseTo(cy, 9);
    expect(center?.radius).toBeCloseTo(radius, 9);
  });

  it.each([
    [0, 0, 10, 0, 0.005],
    [0, 0, 10, 0, 360],
    [0, 0, 10, 0, -359.9],
    [1, 1, 1.0005, 1, 90],
    [0, 0, Number.NaN, 0, 90],
  ])("has no centre for (%d, %d) to (%d, %d) sweeping %d", (x1, y1, x2, y2, angle) => {
    expect(computeIdfArcCenter(x1, y1, x2, y2, angle)).toBeNull();
  });
});

describe("loopFullCircle", () => {
  it.each([
    ["centred on the point before it", [p(5, 5), p(8, 9, { angle: 360 })], { cx: 5, cy: 5, radius: 5 }],
    ["negative full circles count", [p(0, 0), p(0, 2, { angle: -359.9 })], { cx: 0, cy: 0, radius: 2 }],
    ["not on the first point", [p(0, 0, { angle: 360 }), p(1, 0)], null],
    ["none on a polygon", [p(0, 0), p(1, 0), p(1, 1)], null],
  ])("%s", (_, loop, expected) => {
    expect(loopFullCircle(loop)).toEqual(expected);
  });
});

describe("arcSegment", () => {
  it.each([
    ["no angle", p(10, 0)],
    ["an angle below 0.01", p(10, 0, { angle: 0.005 })],
    ["a full circle", p(10, 0, { angle: 360 })],
    ["a chord under 0.001 mm", p(0.0005, 0, { angle: 90 })],
  ])("is straight for %s", (_, point) => {
    expect(arcSegment(p(0, 0), point)).toBeNull();
  });

  it("finds the centre from chord and angle without an explicit one", () => {
    const arc = arcSegment(p(0, 0), p(10, 0, { angle: 180 }));
    expect(arc?.cx).toBeCloseTo(5, 12);
    expect(arc?.cy).toBeCloseTo(0, 12);
    expect(arc?.radius).toBeCloseTo(5, 12);
    expect(arc?.counterClockwise).toBe(true);
  });

  it("measures the radius from an explicit centre, not from the chord", () => {
    // The angle says a half circle of radius 5, the centre says a quarter circle of radius 10.
    const arc = arcSegment(p(10, 0), p(0, 10, { angle: 180, arcCenterX: 0, arcCenterY: 0 }));
    expect(arc).toMatchObject({ cx: 0, cy: 0, radius: 10, counterClockwise: true });
    expect(arc?.startAngle).toBeCloseTo(0, 12);
    expect(arc?.endAngle).toBeCloseTo(Math.PI / 2, 12);
  });

  it("sweeps clockwise for a negative angle", () => {
    expect(arcSegment(p(0, 0), p(10, 0, { angle: -90 }))?.counterClockwise).toBe(false);
  });
});
