import { describe, expect, it } from "vitest";
import { testPart } from "../../testSupport/model/testProjects";
import type { GeoPoint } from "../model/types";
import { buildFootprint, footprintBox } from "./footprint";

const p = (x: number, y: number, extra: Partial<GeoPoint> = {}): GeoPoint => ({ x, y, ...extra });

describe("footprintBox", () => {
  it.each([
    ["a rectangle by its vertices", [[p(-1, -0.5), p(1, -0.5), p(1, 0.5), p(-1, 0.5)]], { minX: -1, minY: -0.5, maxX: 1, maxY: 0.5 }],
    ["a full-circle loop by its circle alone", [[p(2, 2), p(3, 2, { angle: 360 }), p(40, 40)]], { minX: 1, minY: 1, maxX: 3, maxY: 3 }],
    ["an arc by angle widens by its whole circle", [[p(0, 0), p(10, 0, { angle: 180 })]], { minX: 0, minY: -5, maxX: 10, maxY: 5 }],
    [
      "an explicit centre widens whatever the angle, radius from the previous point",
      [[p(0, 0), p(4, 0, { angle: 0, arcCenterX: 0, arcCenterY: 3 })]],
      { minX: -3, minY: 0, maxX: 4, maxY: 6 },
    ],
    ["loops add up", [[p(0, 0), p(1, 1)], [p(-5, 2), p(0, 3)]], { minX: -5, minY: 0, maxX: 1, maxY: 3 }],
  ])("boxes %s", (_, loops, expected) => {
    expect(footprintBox(loops)).toEqual(expected);
  });
});

describe("buildFootprint", () => {
  it.each([
    ["the part's size", testPart("R", { lengthMm: 4, widthMm: 2 }), { minX: -2, minY: -1, maxX: 2, maxY: 1 }, 2],
    ["2 mm for a missing size", testPart("R", { lengthMm: 0, widthMm: undefined }), { minX: -1, minY: -1, maxX: 1, maxY: 1 }, 2],
    [
      "its geometry when it has some",
      testPart("U", { lengthMm: 99, widthMm: 99, geometry: [[p(0, 0), p(3, 0), p(3, 1), p(0, 1)]] }),
      { minX: 0, minY: 0, maxX: 3, maxY: 1 },
      1,
    ],
  ])("boxes a part by %s", (_, part, box, smallerSide) => {
    const footprint = buildFootprint(part);
    expect(footprint.box).toEqual(box);
    expect(footprint.smallerSide).toBe(smallerSide);
  });

  it("keeps the extent of the geometry for the power density, none without geometry", () => {
    expect(buildFootprint(testPart("U", { geometry: [[p(0, 0), p(3, 0), p(3, 1)]] }))).toMatchObject({ geometryWidth: 3, geometryHeight: 1 });
    expect(buildFootprint(testPart("R"))).toMatchObject({ geometryWidth: 0, geometryHeight: 0 });
  });
});
