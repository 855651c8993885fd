import { describe, expect, it } from "vitest";
import { testInstance, testPart } from "../../testSupport/model/testProjects";
import type { ComponentInstance, PartDefinition } from "../model/types";
import {
  BOTTOM_COLOR,
  NO_VALUE_COLOR,
  TOP_COLOR,
  effectiveRange,
  formatLegendValue,
  heatColor,
  heatHue,
  parseLegendRange,
  sceneFills,
  scenePowerStats,
  type ColorMode,
} from "./heat";
import { buildScene, type SideFilter } from "./scene";

function oneComponent(part: PartDefinition, extra: Partial<ComponentInstance> = {}) {
  return buildScene([{ instance: testInstance("X", part.partNumber, extra), part }], "idf");
}

const NONE = { count: 0, min: 0, max: 0 };

describe("heatColor", () => {
  it.each([
    [0, 0, 10, "hsla(220, 90%, 55%, 0.95)"],
    [10, 0, 10, "hsla(0, 90%, 55%, 0.95)"],
    [5, 0, 10, "hsla(110, 90%, 55%, 0.95)"],
    [-3, 0, 10, "hsla(220, 90%, 55%, 0.95)"],
    [30, 0, 10, "hsla(0, 90%, 55%, 0.95)"],
    [1, 1, 1, "hsla(88, 90%, 55%, 0.95)"],
    [7, 9, 2, "hsla(88, 90%, 55%, 0.95)"],
    [Number.NaN, 0, 1, NO_VALUE_COLOR],
    [null, 0, 1, NO_VALUE_COLOR],
  ])("colours %s over [%d, %d] as %s", (value, min, max, expected) => {
    expect(heatColor(value, min, max)).toBe(expected);
  });
});

describe("heatHue", () => {
  it("rounds to whole degrees, so a range has at most 221 colours", () => {
    const hues = new Set<number>();
    for (let step = 0; step <= 10_000; step += 1) hues.add(heatHue(step / 10_000, 0, 1) as number);
    expect(hues.size).toBe(221);
    expect([...hues].every(Number.isInteger)).toBe(true);
  });
});

describe("scenePowerStats", () => {
  it.each([
    ["power over length × width", testPart("R", { lengthMm: 2, widthMm: 1 }), 1, 0.5],
    ["a missing width taken from the geometry", testPart("U", { lengthMm: 4, widthMm: undefined, geometry: [[{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 5 }]] }), 2, 0.1],
    ["no size and no geometry: no density", testPart("U", { lengthMm: undefined, widthMm: undefined }), 3, null],
    ["a zero area: no density", testPart("U", { lengthMm: 0, widthMm: 1 }), 3, null],
    ["no power: no density", testPart("R"), undefined, null],
  ])("density: %s", (_, part, power, expected) => {
    const { density } = scenePowerStats(oneComponent(part, { powerDissipationW: power }), "all");
    if (expected === null) expect(density).toEqual(NONE);
    else {
      expect(density.count).toBe(1);
      expect(density.min).toBeCloseTo(expected, 12);
      expect(density.max).toBe(density.min);
    }
  });

  const sized = testPart("R", { lengthMm: 2, widthMm: 1 });
  const bare = { ...testPart("B"), lengthMm: undefined, widthMm: undefined };
  const scene = buildScene(
    [
      { instance: testInstance("T1", "R", { powerDissipationW: 1 }), part: sized },
      { instance: testInstance("T2", "R", { powerDissipationW: 3 }), part: sized },
      { instance: testInstance("B1", "R", { powerDissipationW: 10, side: "BOTTOM" }), part: sized },
      { instance: testInstance("H1", "R", { powerDissipationW: 99, visible: false }), part: sized },
      { instance: testInstance("N1", "B", { powerDissipationW: 0.5 }), part: bare },
      { instance: testInstance("Z1", "R", { powerDissipationW: Number.NaN }), part: sized },
    ],
    "idf",
  );
  it.each([
    ["all", { count: 4, min: 0.5, max: 10 }, { count: 3, min: 0.5, max: 5 }],
    ["top", { count: 3, min: 0.5, max: 3 }, { count: 2, min: 0.5, max: 1.5 }],
    ["bottom", { count: 1, min: 10, max: 10 }, { count: 1, min: 5, max: 5 }],
  ])("over the visible components of side %s", (side, power, density) => {
    expect(scenePowerStats(scene, side as SideFilter)).toEqual({ power, density });
  });

  it.each([
    ["all", { count: 4, min: 0.5, max: 10 }, { count: 3, min: 0.5, max: 5 }],
    ["top", { count: 2, min: 0.5, max: 1 }, { count: 1, min: 0.5, max: 0.5 }],
    ["bottom", { count: 2, min: 6, max: 10 }, { count: 2, min: 0.5, max: 5 }],
  ] as const)("leaves out hidden components and those without a value, side %s (a width from the geometry, BOT as bottom)", (side, power, density) => {
    expect(scenePowerStats(mixedScene(), side)).toEqual({ power, density });
  });

  it("answers 0 and 0 for an empty scene", () => {
    expect(scenePowerStats(buildScene([], "idf"), "all")).toEqual({ power: NONE, density: NONE });
  });
});

/** Components of both sides, hidden ones, and parts with and without a usable size. */
function mixedScene() {
  const sized = testPart("R", { lengthMm: 2, widthMm: 1 });
  const shaped = testPart("U", { lengthMm: undefined, widthMm: 3, geometry: [[{ x: 0, y: 0 }, { x: 4, y: 0 }, { x: 4, y: 1 }]] });
  const bare = { ...testPart("B"), lengthMm: undefined, widthMm: undefined };
  return buildScene(
    [
      { instance: testInstance("T1", "R", { powerDissipationW: 1 }), part: sized },
      { instance: testInstance("B1", "R", { powerDissipationW: 10, side: "BOTTOM" }), part: sized },
      { instance: testInstance("B2", "U", { powerDissipationW: 6, side: "BOT" }), part: shaped },
      { instance: testInstance("H1", "R", { powerDissipationW: 99, visible: false }), part: sized },
      { instance: testInstance("H2", "U", { powerDissipationW: -5, visible: false, side: "BOTTOM" }), part: shaped },
      { instance: testInstance("N1", "B", { powerDissipationW: 0.5 }), part: bare },
      { instance: testInstance("Z1", "R", { powerDissipationW: Number.NaN }), part: sized },
      { instance: testInstance("Z2", "U", { side: "BOTTOM" }), part: shaped },
    ],
    "idf",
  );
}

describe("sceneFills", () => {
  // mixedScene's components in order: power 1, 10, 6, 99, -5, 0.5, NaN and none; density
  // (W/mm²) 1/2, 10/2, 6/12, 99/2, -5/12, and none for the last three.
  it.each<[ColorMode, (string | number | null)[]]>([
    ["side", ["top", "bottom", "bottom", "top", "bottom", "top", "top", "bottom"]],
    ["power", [1, 10, 6, 99, -5, 0.5, null, null]],
    ["powerDensity", [0.5, 5, 0.5, 49.5, -5 / 12, null, null, null]],
  ])("fills every component, hidden ones too, in mode %s", (mode, values) => {
    const side = (value: string | number | null) => (value === "top" ? TOP_COLOR : BOTTOM_COLOR);
    const expected = values.map((value) => (mode === "side" ? side(value) : heatColor(value as number | null, 0, 8)));
    expect(sceneFills(mixedScene(), mode, { min: 0, max: 8 })).toEqual(expected);
  });
});

describe("effectiveRange", () => {
  it("prefers the override", () => {
    expect(effectiveRange({ count: 2, min: 1, max: 2 }, null)).toEqual({ min: 1, max: 2 });
    expect(effectiveRange({ count: 2, min: 1, max: 2 }, { min: 0, max: 5 })).toEqual({ min: 0, max: 5 });
  });
});

describe("sceneFills of one component", () => {
  const part = testPart("R", { lengthMm: 1, widthMm: 1 });
  it.each([
    ["side", { side: "TOP" }, TOP_COLOR],
    ["side", { side: "BOTTOM" }, BOTTOM_COLOR],
    ["power", { powerDissipationW: 2 }, "hsla(110, 90%, 55%, 0.95)"],
    ["power", {}, NO_VALUE_COLOR],
    ["powerDensity", { powerDissipationW: 4 }, "hsla(0, 90%, 55%, 0.95)"],
  ] as const)("mode %s for %o", (mode, extra, expected) => {
    expect(sceneFills(oneComponent(part, extra), mode, { min: 0, max: 4 })).toEqual([expected]);
  });
});

describe("parseLegendRange", () => {
  it.each([
    ["0.5", "2", "power", { min: 0.5, max: 2 }],
    ["1", "1", "power", null],
    ["3", "2", "power", null],
    ["", "2", "power", null],
    ["a", "2", "power", null],
    ["10", "50", "powerDensity", { min: 0.1, max: 0.5 }],
  ] as const)("reads min %j and max %j in mode %s", (min, max, mode, expected) => {
    expect(parseLegendRange(min, max, mode)).toEqual(expected);
  });
});

describe("formatLegendValue", () => {
  it.each([
    [1.23456, "power", "1.235"],
    [0.0123, "powerDensity", "1.230"],
    [Number.NaN, "power", "-"],
  ] as const)("shows %d in mode %s as %s", (value, mode, expected) => {
    expect(formatLegendValue(value, mode)).toBe(expected);
  });
});
