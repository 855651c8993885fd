import { describe, expect, it } from "vitest";
import { testInstance, testPart } from "../model/testProjects";
import type { ComponentInstance, PartDefinition } from "../model/types";
import {
  BOTTOM_COLOR,
  NO_VALUE_COLOR,
  TOP_COLOR,
  computePowerStats,
  effectiveRange,
  formatLegendValue,
  heatColor,
  heatHue,
  itemDensity,
  itemFill,
  parseLegendRange,
  sceneFills,
  scenePowerStats,
  type ColorMode,
} from "./heat";
import { buildScene, type SideFilter } from "./scene";

function item(part: PartDefinition, extra: Partial<ComponentInstance> = {}) {
  return buildScene([{ instance: testInstance("X", part.partNumber, extra), part }], "idf").items[0];
}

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

describe("itemDensity", () => {
  it.each([
    ["power over length × width", testPart("R", { lengthMm: 2, widthMm: 1 }), 1, 0.5],
    ["a missing width taken from the geometry", testPart("U", { lengthMm: 4, widthMm: undefined, geometry: [[{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 5 }]] }), 2, 0.1],
    ["no size and no geometry: no density", testPart("U", { lengthMm: undefined, widthMm: undefined }), 3, null],
    ["a zero area: no density", testPart("U", { lengthMm: 0, widthMm: 1 }), 3, null],
    ["no power: no density", testPart("R"), undefined, null],
  ])("%s", (_, part, power, expected) => {
    const density = itemDensity(item(part, { powerDissipationW: power }));
    if (expected === null) expect(density).toBeNull();
    else expect(density).toBeCloseTo(expected, 12);
  });
});

describe("computePowerStats", () => {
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
    expect(computePowerStats(scene.items, side as SideFilter)).toEqual({ power, density });
  });

  it("answers 0 and 0 without values", () => {
    expect(computePowerStats([], "all")).toEqual({ power: { count: 0, min: 0, max: 0 }, density: { count: 0, min: 0, max: 0 } });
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

describe("scenePowerStats", () => {
  it.each(["all", "top", "bottom"] as const)("answers what computePowerStats does over the items, side %s", (side) => {
    const scene = mixedScene();
    expect(scenePowerStats(scene, side)).toEqual(computePowerStats(scene.items, side));
  });

  it("answers 0 and 0 for an empty scene", () => {
    expect(scenePowerStats(buildScene([], "idf"), "all")).toEqual({ power: { count: 0, min: 0, max: 0 }, density: { count: 0, min: 0, max: 0 } });
  });
});

describe("sceneFills", () => {
  it.each(["side", "power", "powerDensity"] as ColorMode[])("answers itemFill of every item in mode %s", (mode) => {
    const scene = mixedScene();
    const range = { min: 0, max: 8 };
    expect(sceneFills(scene, mode, range)).toEqual(scene.items.map((entry) => itemFill(entry, mode, range)));
  });
});

describe("effectiveRange", () => {
  it("prefers the override", () => {
    expect(effectiveRange({ count: 2, min: 1, max: 2 }, null)).toEqual({ min: 1, max: 2 });
    expect(effectiveRange({ count: 2, min: 1, max: 2 }, { min: 0, max: 5 })).toEqual({ min: 0, max: 5 });
  });
});

describe("itemFill", () => {
  const part = testPart("R", { lengthMm: 1, widthMm: 1 });
  it.each([
    ["side", { side: "TOP" }, TOP_COLOR],
    ["side", { side: "BOTTOM" }, BOTTOM_COLOR],
    ["power", { powerDissipationW: 2 }, "hsla(110, 90%, 55%, 0.95)"],
    ["power", {}, NO_VALUE_COLOR],
    ["powerDensity", { powerDissipationW: 4 }, "hsla(0, 90%, 55%, 0.95)"],
  ] as const)("mode %s for %o", (mode, extra, expected) => {
    expect(itemFill(item(part, extra), mode, { min: 0, max: 4 })).toBe(expected);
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
