import { describe, expect, it } from "vitest";
import {
  angleWithinSweep,
  arcPieceCount,
  arcSegment,
  arcSweepBetween,
  computeIdfArcCenter,
  forEachArcPoint,
  isFullTurn,
  loopFullCircle,
  sampleArc,
  type ArcTolerance,
} from "./arcs";
import type { OutlinePoint as GeoPoint } from "./arcs";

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

describe("arcPieceCount", () => {
  const fine: ArcTolerance = { chordErrorMm: 0.01 };
  it.each<[string, number, number, ArcTolerance, number]>([
    // A chord over angle a strays r(1 - cos(a/2)): 0.01 mm on radius 10 allows 2·acos(0.999) ≈ 5.13° a piece.
    ["a quarter of radius 10 within 0.01 mm", 10, Math.PI / 2, fine, 18],
    ["a whole turn of radius 10 within 0.01 mm, in a multiple of 4", 10, 2 * Math.PI, fine, 72],
    ["the sweep's sign does not count", 10, -Math.PI / 2, fine, 18],
    ["a radius no larger than the error takes one piece a half turn", 0.005, Math.PI, fine, 1],
    ["a whole turn of a radius no larger than the error still takes 4", 0.005, 2 * Math.PI, fine, 4],
    ["the fewest pieces hold for a tiny arc", 0.005, Math.PI / 2, { chordErrorMm: 0.01, fewestPieces: 4 }, 4],
    ["the widest piece holds where the error allows more", 1, Math.PI / 2, { chordErrorMm: 0.5, widestPieceDeg: 15 }, 6],
    ["no piece spans less than a tenth of a degree", 1e9, 2 * Math.PI, fine, 3600],
    ["a radius that is no number gets the fewest", Number.NaN, Math.PI, { chordErrorMm: 0.01, fewestPieces: 3 }, 3],
    ["a sweep that is no number gets the fewest", 5, Number.POSITIVE_INFINITY, { chordErrorMm: 0.01, fewestPieces: 2 }, 2],
  ])("%s", (_name, radius, sweep, tolerance, pieces) => {
    expect(arcPieceCount(radius, sweep, tolerance)).toBe(pieces);
  });

  it.each([0.3, 2.5, 40, 700])("keeps every piece of radius %d within the error and takes no more pieces than that needs", (radius) => {
    const error = 0.005;
    const pieces = arcPieceCount(radius, Math.PI, { chordErrorMm: error });
    const stray = (count: number) => radius * (1 - Math.cos(Math.PI / count / 2));
    expect(stray(pieces)).toBeLessThanOrEqual(error * (1 + 1e-9));
    expect(stray(pieces - 1)).toBeGreaterThan(error);
  });
});

describe("forEachArcPoint", () => {
  const quarter = { cx: 1, cy: 2, radius: 2, start: 0, sweep: Math.PI / 2 };
  const points = (ends?: { start?: boolean; end?: boolean }) => {
    const out: number[][] = [];
    forEachArcPoint(quarter, 2, (x, y) => out.push([x, y]), ends);
    return out.map(([x, y]) => [Number(x.toFixed(9)), Number(y.toFixed(9))]);
  };
  const middle = [1 + Math.SQRT2, 2 + Math.SQRT2].map((value) => Number(value.toFixed(9)));
  it.each([
    ["only where the pieces meet", undefined, [middle]],
    ["from the start", { start: true }, [[3, 2], middle]],
    ["to the end", { end: true }, [middle, [1, 4]]],
    ["with both ends", { start: true, end: true }, [[3, 2], middle, [1, 4]]],
  ])("gives the points %s", (_name, ends, expected) => {
    expect(points(ends)).toEqual(expected);
  });

  it("runs clockwise for a negative sweep", () => {
    const out: number[][] = [];
    sampleArc({ cx: 0, cy: 0, radius: 1, start: Math.PI / 2, sweep: -Math.PI / 2 }, { chordErrorMm: 1, fewestPieces: 2 }, (x, y) => out.push([x, y]));
    expect(out).toHaveLength(1);
    expect(out[0][0]).toBeCloseTo(Math.SQRT1_2, 12);
    expect(out[0][1]).toBeCloseTo(Math.SQRT1_2, 12);
  });
});

describe("angleWithinSweep", () => {
  it.each([
    ["inside a counter-clockwise sweep", 1, 0, 2, true],
    ["beyond it", 3, 0, 2, false],
    ["inside a clockwise sweep", -1, 0, -2, true],
    ["a turn later", 1 + 2 * Math.PI, 0, 2, true],
    ["anywhere on a whole turn", 5, 0, 2 * Math.PI, true],
  ])("%s", (_name, angle, start, sweep, within) => {
    expect(angleWithinSweep(angle, start, sweep)).toBe(within);
  });
});

describe("arcSweepBetween", () => {
  const TURN = 2 * Math.PI;
  // Ends about the centre (0, 0) on a circle of radius 10, in mm unless a unit is named.
  it.each<[string, [number, number], [number, number], boolean, number, number?]>([
    ["a quarter counter-clockwise", [10, 0], [0, 10], true, Math.PI / 2],
    ["the long way clockwise", [10, 0], [0, 10], false, -1.5 * Math.PI],
    ["a half turn either way", [10, 0], [-10, 0], false, -Math.PI],
    ["an end on its start: a full turn", [10, 0], [10, 0], true, TURN],
    ["an end on its start, clockwise", [10, 0], [10, 0], false, -TURN],
    ["an end 0.0005 mm short of its start: a full turn", [10, 0], [10, -0.0005], true, TURN],
    ["an end 0.0005 mm past its start: a full turn, not a sliver", [10, 0], [10, 0.0005], true, TURN],
    ["an end 0.002 mm past its start: the sliver it draws", [10, 0], [10, 0.002], true, 0.0002],
    ["inch points 0.00003 in (0.00076 mm) apart: a full turn", [0.4, 0], [0.4, 0.00003], true, TURN, 25.4],
    ["inch points 0.0001 in (0.00254 mm) apart: the sliver", [0.4, 0], [0.4, 0.0001], true, 0.00025, 25.4],
  ])("%s", (_name, [x0, y0], [x1, y1], counterClockwise, sweep, mmPerUnit) => {
    const found = arcSweepBetween({ x: x0, y: y0 }, { x: x1, y: y1 }, 0, 0, counterClockwise, mmPerUnit);
    expect(found).toBeCloseTo(sweep, 6);
    expect(isFullTurn(found)).toBe(Math.abs(sweep) === TURN);
  });
});
