import { describe, expect, it } from "vitest";
import { standardSymbolShape, symbolExtent, symbolUnitOf, type SymbolShape } from "./featureSymbols";

/** The area a shape covers, in mm², by the plain formulas (rings: fills less the holes inside them). */
function areaOf(shape: SymbolShape): number {
  switch (shape.kind) {
    case "circle":
      return Math.PI * shape.radius ** 2;
    case "annulus":
      return Math.PI * (shape.outer ** 2 - shape.inner ** 2);
    case "capsule":
      return Math.PI * shape.radius ** 2 + 4 * shape.halfLength * shape.radius;
    case "rings":
      return shape.rings.reduce((sum, ring) => {
        let twice = 0;
        const p = ring.points;
        for (let i = 0, j = p.length - 2; i < p.length; j = i, i += 2) twice += p[j] * p[i + 1] - p[i] * p[j + 1];
        return sum + (ring.mode === "set" ? 1 : -1) * Math.abs(twice / 2);
      }, 0);
    case "none":
      return 0;
  }
}

const PI = Math.PI;

describe("standardSymbolShape", () => {
  // Sizes in microns: 1000 is 1 mm. Areas by formula; polygons stand for curves within 1 %.
  it.each([
    ["r1000", PI * 0.25, 0.5, 0.5],
    ["s500", 0.25, 0.25, 0.25],
    ["rect2000x1000", 2, 1, 0.5],
    ["rect2000x1000xr250", 2 - (4 - PI) * 0.0625, 1, 0.5],
    ["rect2000x1000xr250x13", 2 - 2 * (1 - PI / 4) * 0.0625, 1, 0.5],
    ["rect2000x1000xc250", 2 - 4 * (0.0625 / 2), 1, 0.5],
    ["oval2000x1000", PI * 0.25 + 1, 1, 0.5],
    ["oval1000x2000", PI * 0.25 + 1, 0.5, 1],
    ["di2000x1000", 1, 1, 0.5],
    ["oct2000x1000x250", 2 - 4 * (0.0625 / 2), 1, 0.5],
    ["donut_r1000x500", PI * (0.25 - 0.0625), 0.5, 0.5],
    ["donut_s1000x500", 1 - 0.25, 0.5, 0.5],
    ["donut_sr1000x500", 1 - PI * 0.0625, 0.5, 0.5],
    ["donut_rc2000x1000x200", 2 - 1.6 * 0.6, 1, 0.5],
    ["donut_o2000x1000x200", PI * 0.25 + 1 - (PI * 0.09 + 0.6), 1, 0.5],
    ["hex_l2000x1000x300", 2 - 0.3, 1, 0.5],
    ["hex_s1000x2000x300", 2 - 0.3, 0.5, 1],
    ["bfr1000", (PI * 0.25) / 2, 0.5, 0.5],
    ["bfs1000", 0.5, 0.5, 0.5],
    ["tri2000x1000", 1, 1, 0.5],
    ["oval_h2000x1000", 1.5 + (PI * 0.25) / 2, 1, 0.5],
    ["el2000x1000", PI * 0.5, 1, 0.5],
    // Thermals as the ring they lie on; the angle and spoke count are not sizes.
    ["thr1000x600x45x4x100", PI * (0.25 - 0.09), 0.5, 0.5],
    ["ths1000x600x0x2x100", PI * (0.25 - 0.09), 0.5, 0.5],
    ["s_ths1000x600x45x4x100", 1 - 0.36, 0.5, 0.5],
    ["rc_ths2000x1000x45x4x100x200", 2 - 1.6 * 0.6, 1, 0.5],
    ["hole1000x0x0x0", PI * 0.25, 0.5, 0.5],
    ["null0", 0, 0, 0],
  ])("%s covers its area and box", (name, area, halfWidth, halfHeight) => {
    const shape = standardSymbolShape(name, "micron") as SymbolShape;
    expect(shape).not.toBeNull();
    expect(Math.abs(areaOf(shape) - area)).toBeLessThanOrEqual(area * 0.01);
    expect(symbolExtent(shape).halfWidth).toBeCloseTo(halfWidth, 9);
    expect(symbolExtent(shape).halfHeight).toBeCloseTo(halfHeight, 9);
  });

  it("reads mils, and names in any case", () => {
    expect(standardSymbolShape("R10", "mil")).toEqual({ kind: "circle", radius: 0.127 });
    expect(standardSymbolShape("rect100x50", "mil")).toMatchObject({ kind: "rings" });
    expect(symbolExtent(standardSymbolShape("rect100x50", "mil") as SymbolShape)).toEqual({ halfWidth: 1.27, halfHeight: 0.635 });
  });

  it.each(["mystery", "rect10", "r", "rx10", "r10x", "oval10", "donut_r10"])("%s is no standard symbol", (name) => {
    expect(standardSymbolShape(name, "micron")).toBeNull();
  });
});

describe("symbolUnitOf", () => {
  it.each([
    ["INCH", undefined, "mil"],
    ["MM", undefined, "micron"],
    ["MM", "I", "mil"],
    ["INCH", "m", "micron"],
    ["MIL", "", "mil"],
  ])("a %s file with mark %j reads symbol sizes in %s", (word, mark, unit) => {
    expect(symbolUnitOf(word, mark)).toBe(unit);
  });
});
