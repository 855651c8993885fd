import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import {
  boardToLocalOffset,
  countHeightCoverage,
  footprintCanvasRotationRad,
  isTopBoardSide,
  localToBoardOffset,
  resolveComponent3dOrientation,
  resolveComponent3dPlacement,
  resolveComponentPlanarSize,
  usesIdfFootprintPlacement,
} from "./placement";

const FORMATS = ["idf", "odb"] as const;
const SIDES = ["TOP", "BOTTOM"] as const;
const ROTATIONS = [0, 30, 90, 225, -45];
const POINTS: [number, number][] = [[1, 0], [2.5, -1.25]];
const everyPlacement = FORMATS.flatMap((format) =>
  SIDES.flatMap((side) => ROTATIONS.flatMap((rotation) => POINTS.map(([lx, ly]) => ({ format, side, rotation, lx, ly })))),
);

function expectOffset(actual: { x: number; y: number }, x: number, y: number) {
  expect(actual.x).toBeCloseTo(x, 12);
  expect(actual.y).toBeCloseTo(y, 12);
}

// The table the native STEP export's tests read too: both sides of the bridge read a side
// word alike, Unicode white space and a byte-order mark around it included.
const sideTable = JSON.parse(readFileSync(fixturePath("cases/side_cases.json"), "utf8")) as { cases: { side: string; top: boolean }[] };

describe("side words shared with the STEP export", () => {
  it.each(sideTable.cases)("$side -> top $top", ({ side, top }) => {
    expect(isTopBoardSide(side)).toBe(top);
  });
});

describe("isTopBoardSide", () => {
  it.each<[string | null | undefined, boolean]>([
    ["TOP", true],
    ["top", true],
    [undefined, true],
    [null, true],
    ["", true],
    ["B", true],
    ["BOTTOM", false],
    [" bottom ", false],
    ["Bot", false],
    ["BOT\t", false],
  ])("%j -> %s", (side, top) => {
    expect(isTopBoardSide(side)).toBe(top);
  });
});

describe("usesIdfFootprintPlacement", () => {
  it.each<[string | null | undefined, boolean]>([
    ["idf", true],
    [undefined, true],
    ["", true],
    ["odb", false],
    [" ODB ", false],
    ["odb++", true],
  ])("%j -> %s", (format, idf) => {
    expect(usesIdfFootprintPlacement(format)).toBe(idf);
  });
});

describe("localToBoardOffset", () => {
  it.each<[string, number, number, number, string, string | undefined, number, number]>([
    ["bottom IDF part at 90 degrees", 1, 0, 90, "BOTTOM", "idf", 0, 1],
    ["the same part from ODB++", 1, 0, 90, "BOTTOM", "odb", 0, -1],
    ["top IDF part at 90 degrees turns counter-clockwise", 1, 0, 90, "TOP", "idf", 0, 1],
    ["top ODB++ part at 90 degrees turns clockwise", 1, 0, 90, "TOP", "odb", 0, -1],
    ["bottom part without rotation is mirrored in x", 2, 3, 0, "BOTTOM", "idf", -2, 3],
    ["bottom ODB++ part without rotation is mirrored in x", 2, 3, 0, "BOT", "odb", -2, 3],
    ["no format counts as IDF", 0, 1, 90, "TOP", undefined, -1, 0],
    ["top ODB++ part at 90: local y goes to +x", 0, 1, 90, "TOP", "odb", 1, 0],
  ])("%s", (_name, lx, ly, rotation, side, format, x, y) => {
    expectOffset(localToBoardOffset(lx, ly, rotation, side, format), x, y);
  });
});

describe("boardToLocalOffset", () => {
  it.each(everyPlacement)("inverts $format $side $rotation° ($lx, $ly)", ({ format, side, rotation, lx, ly }) => {
    const board = localToBoardOffset(lx, ly, rotation, side, format);
    expectOffset(boardToLocalOffset(board.x, board.y, rotation, side, format), lx, ly);
    const local = boardToLocalOffset(lx, ly, rotation, side, format);
    expectOffset(localToBoardOffset(local.x, local.y, rotation, side, format), lx, ly);
  });
});

describe("footprintCanvasRotationRad", () => {
  it.each([[90, "idf", -Math.PI / 2], [90, "odb", Math.PI / 2], [-30, undefined, Math.PI / 6]] as const)(
    "%d° %s -> %d",
    (rotation, format, expected) => {
      expect(footprintCanvasRotationRad(rotation, format)).toBeCloseTo(expected, 12);
    },
  );

  // The canvas draws a footprint with its y flipped to the screen, turns it, then mirrors
  // bottom parts; the result must land where the board rule puts it.
  it.each(everyPlacement)("matches the board rule for $format $side $rotation° ($lx, $ly)", ({ format, side, rotation, lx, ly }) => {
    const angle = footprintCanvasRotationRad(rotation, format);
    const sx = lx * Math.cos(angle) + ly * Math.sin(angle);
    const sy = lx * Math.sin(angle) - ly * Math.cos(angle);
    const screenX = isTopBoardSide(side) ? sx : -sx;
    const expected = localToBoardOffset(lx, ly, rotation, side, format);
    expectOffset({ x: screenX, y: -sy }, expected.x, expected.y);
  });
});

describe("resolveComponent3dOrientation", () => {
  it.each<[string, string, number, string, { rotationX: number; rotationZ: number; scaleXSign: number }]>([
    ["IDF top", "TOP", 90, "idf", { rotationX: 0, rotationZ: Math.PI / 2, scaleXSign: 1 }],
    ["IDF bottom mirrors in x", "BOTTOM", 90, "idf", { rotationX: 0, rotationZ: -Math.PI / 2, scaleXSign: -1 }],
    ["ODB++ top turns clockwise", "TOP", 90, "odb", { rotationX: 0, rotationZ: -Math.PI / 2, scaleXSign: 1 }],
    ["ODB++ bottom turns over about x", "BOTTOM", 90, "odb", { rotationX: Math.PI, rotationZ: Math.PI / 2, scaleXSign: 1 }],
  ])("%s", (_name, side, rotation, format, expected) => {
    const orientation = resolveComponent3dOrientation(side, rotation, format);
    expect(orientation.rotationX).toBeCloseTo(expected.rotationX, 12);
    expect(orientation.rotationZ).toBeCloseTo(expected.rotationZ, 12);
    expect(orientation.scaleXSign).toBe(expected.scaleXSign);
  });

  // The 3D view scales x by scaleXSign, turns about z, then about x: a body point must land
  // on the footprint of the 2D view and the exports.
  it.each(everyPlacement)("matches the board rule for $format $side $rotation° ($lx, $ly)", ({ format, side, rotation, lx, ly }) => {
    const { rotationX, rotationZ, scaleXSign } = resolveComponent3dOrientation(side, rotation, format);
    const x0 = lx * scaleXSign;
    const x1 = x0 * Math.cos(rotationZ) - ly * Math.sin(rotationZ);
    const y1 = x0 * Math.sin(rotationZ) + ly * Math.cos(rotationZ);
    const y2 = y1 * Math.cos(rotationX);
    const expected = localToBoardOffset(lx, ly, rotation, side, format);
    expectOffset({ x: x1, y: y2 }, expected.x, expected.y);
  });
});

interface PlacementTable {
  instance: { x: number; y: number; rotation: number };
  boardThicknessMm: number;
  cases: { name: string; side: string; sourceFormat: string | null; local: [number, number, number]; board: [number, number, number] }[];
}

// The table the native STEP placement tests read too: the views and the STEP solids agree.
const placementTable = JSON.parse(readFileSync(fixturePath("cases/placement_cases.json"), "utf8")) as PlacementTable;

describe("component placement shared with the STEP export", () => {
  const { instance, boardThicknessMm } = placementTable;
  it.each(placementTable.cases)("$name", ({ side, sourceFormat, local, board }) => {
    const offset = localToBoardOffset(local[0], local[1], instance.rotation, side, sourceFormat);
    const { isTop, baseZMm } = resolveComponent3dPlacement(side, 1, boardThicknessMm);
    expectOffset({ x: instance.x + offset.x, y: instance.y + offset.y }, board[0], board[1]);
    expect(isTop ? baseZMm + local[2] : baseZMm - local[2]).toBeCloseTo(board[2], 12);
  });
});

describe("resolveComponent3dPlacement", () => {
  it.each<[string, string | undefined, number | undefined, number | undefined, object]>([
    ["bottom part without height", "BOTTOM", undefined, 1.6, { isTop: false, heightMm: 1.5, baseZMm: 0, minZMm: -1.5, maxZMm: 0, centerZMm: -0.75 }],
    ["top part on a 1.6 mm board", "TOP", 2, 1.6, { isTop: true, heightMm: 2, baseZMm: 1.6, minZMm: 1.6, maxZMm: 3.6, centerZMm: 2.6 }],
    ["top part without board thickness", undefined, -1, Number.NaN, { isTop: true, heightMm: 1.5, baseZMm: 0, minZMm: 0, maxZMm: 1.5, centerZMm: 0.75 }],
    ["bottom part with height", "bot", 0.5, 1, { isTop: false, heightMm: 0.5, baseZMm: 0, minZMm: -0.5, maxZMm: 0, centerZMm: -0.25 }],
  ])("%s", (_name, side, height, thickness, expected) => {
    const placement = resolveComponent3dPlacement(side, height, thickness);
    for (const [key, value] of Object.entries(expected)) {
      if (typeof value === "number") expect(placement[key as keyof typeof placement]).toBeCloseTo(value, 12);
      else expect(placement[key as keyof typeof placement]).toBe(value);
    }
  });
});

describe("resolveComponentPlanarSize", () => {
  it.each<[number | undefined, number | undefined, number, number]>([
    [3, 1.5, 3, 1.5],
    [0, 1, 2, 1],
    [undefined, -4, 2, 2],
    [Number.NaN, Infinity, 2, 2],
  ])("%d × %d -> %d × %d", (length, width, lengthMm, widthMm) => {
    expect(resolveComponentPlanarSize(length, width)).toEqual({ lengthMm, widthMm });
  });
});

describe("countHeightCoverage", () => {
  it("counts direct, library or derived, and missing heights over trimmed keys", () => {
    const heights = new Map<string, number>([["A", 1], ["B", 2], ["C", 0], ["D", Number.NaN]]);
    const coverage = countHeightCoverage(new Set(["A", "C"]), [" A ", "A", "B", "C", "D", "E", undefined, null], (key) => heights.get(key));
    expect(coverage).toEqual({ directParsed: 2, libraryOrDerived: 1, missing: 5 });
  });
});
