import { describe, expect, it } from "vitest";
import type { GeoPoint } from "../model/types";
import { footprintContains, loopContains } from "./containment";
import { buildFootprint } from "./footprint";
import { testPart } from "../../testSupport/model/testProjects";

const p = (x: number, y: number, extra: Partial<GeoPoint> = {}): GeoPoint => ({ x, y, ...extra });
const L_SHAPE = [p(0, 0), p(4, 0), p(4, 1), p(1, 1), p(1, 4), p(0, 4)];

describe("loopContains", () => {
  it.each([
    [0.5, 0.5, true],
    [3, 0.5, true],
    [0.5, 3, true],
    [3, 3, false],
    [5, 0.5, false],
  ])("an L shape holds (%d, %d): %s", (x, y, inside) => {
    expect(loopContains(L_SHAPE, x, y)).toBe(inside);
  });

  const circle = [p(10, 10), p(12, 10, { angle: 360 })];
  const arcsOnly = [p(0, 0), p(10, 0, { angle: 180 }), p(0, 0, { angle: 180 })];
  it.each([
    ["a circle holds points within its radius", circle, 11.4, 11.4, true],
    ["a circle misses its box corner", circle, 11.9, 11.9, false],
    ["a loop of arcs holds its box", arcsOnly, 5, 4.9, true],
    ["a loop of arcs misses beyond its box", arcsOnly, 5, 5.1, false],
    ["a loop starting with a full circle holds its box", [p(0, 0, { angle: 360 }), p(2, 0), p(2, 2)], 0.2, 1.9, true],
    ["a polygon follows the even-odd rule", L_SHAPE, 3, 3, false],
    ["an empty loop holds nothing", [], 0, 0, false],
  ])("%s", (_, loop, x, y, inside) => {
    expect(loopContains(loop, x, y)).toBe(inside);
  });
});

describe("footprintContains", () => {
  it.each([
    [0, 0, true],
    [0.79, 0.39, true],
    [0.81, 0, false],
    [0, -0.41, false],
  ])("a 1.6 × 0.8 default rectangle holds (%d, %d): %s", (x, y, inside) => {
    expect(footprintContains(buildFootprint(testPart("R")), x, y)).toBe(inside);
  });

  it("holds a point inside any of its loops", () => {
    const footprint = buildFootprint(testPart("J", { geometry: [[p(0, 0), p(1, 0), p(1, 1), p(0, 1)], [p(5, 5), p(6, 5, { angle: 360 })]] }));
    expect(footprintContains(footprint, 5.5, 5.5)).toBe(true);
    expect(footprintContains(footprint, 3, 3)).toBe(false);
  });
});
