// Side, rotation, size and height rules that place a component in 2D, in 3D and in the
// exports. IDF projects (and projects without a source format) turn footprints
// counter-clockwise and mirror bottom-side parts in x; ODB++ projects turn them clockwise.
import { trimPadding } from "../core/padding";
import { isPositive } from "../core/numberText";

export interface Offset {
  x: number;
  y: number;
}

export interface PlanarSize {
  lengthMm: number;
  widthMm: number;
}

/** z = 0 is the board's bottom face, z = thickness its top face. */
export interface Component3dPlacement {
  isTop: boolean;
  heightMm: number;
  baseZMm: number;
  minZMm: number;
  maxZMm: number;
  centerZMm: number;
}

/**
 * Applied to a body in this order: scale x by `scaleXSign`, turn about z by `rotationZ`,
 * then about x by `rotationX` (radians).
 */
export interface Component3dOrientation {
  rotationX: number;
  rotationZ: number;
  scaleXSign: 1 | -1;
}

export interface HeightCoverage {
  directParsed: number;
  libraryOrDerived: number;
  missing: number;
}

/** Size of a body without usable dimensions, per axis. */
export const DEFAULT_PART_SIZE_MM = 2;
/** Height of a body without a height of its own. */
export const DEFAULT_PART_HEIGHT_MM = 1.5;

/**
 * The one reading of a side word, for every view and export: "BOTTOM" and "BOT" in any case
 * are bottom, with white space around them trimmed (Unicode white space and the byte-order
 * mark included, as other writers leave them); everything else, absent included, is top.
 * The native STEP export reads side words by the same rule (shared case table).
 */
export function isTopBoardSide(side: string | null | undefined): boolean {
  const word = trimPadding(String(side ?? "TOP")).toUpperCase();
  return word !== "BOTTOM" && word !== "BOT";
}

/** False only for ODB++ projects. */
export function usesIdfFootprintPlacement(sourceFormat: string | null | undefined): boolean {
  return String(sourceFormat ?? "idf").trim().toLowerCase() !== "odb";
}

function radians(rotationDeg: number): number {
  return (rotationDeg * Math.PI) / 180;
}

/** Offset on the board, from the instance's x, y, of a point in part-local coordinates. */
export function localToBoardOffset(
  localX: number,
  localY: number,
  rotationDeg: number,
  side: string | null | undefined,
  sourceFormat: string | null | undefined,
): Offset {
  const r = radians(rotationDeg);
  const q = usesIdfFootprintPlacement(sourceFormat) ? r : -r;
  const cos = Math.cos(q);
  const sin = Math.sin(q);
  const u = localX * cos - localY * sin;
  return { x: isTopBoardSide(side) ? u : -u, y: localX * sin + localY * cos };
}

/** The exact inverse of `localToBoardOffset` for the same rotation, side and format. */
export function boardToLocalOffset(
  boardDx: number,
  boardDy: number,
  rotationDeg: number,
  side: string | null | undefined,
  sourceFormat: string | null | undefined,
): Offset {
  const r = radians(rotationDeg);
  const q = usesIdfFootprintPlacement(sourceFormat) ? r : -r;
  const m = isTopBoardSide(side) ? boardDx : -boardDx;
  const cos = Math.cos(q);
  const sin = Math.sin(q);
  return { x: m * cos + boardDy * sin, y: -m * sin + boardDy * cos };
}

/** The angle a 2D canvas, whose y axis points down, turns a footprint by. */
export function footprintCanvasRotationRad(rotationDeg: number, sourceFormat: string | null | undefined): number {
  const r = radians(rotationDeg);
  return usesIdfFootprintPlacement(sourceFormat) ? -r : r;
}

/**
 * Orientation of a component body in the 3D scene, matching `localToBoardOffset`. IDF bodies
 * are mirrored in x on the bottom; ODB++ bodies are turned over about x, which mirrors y, so
 * their z turn adds a half turn to land on the same footprint as the x mirror of the 2D rule.
 */
export function resolveComponent3dOrientation(
  side: string | null | undefined,
  rotationDeg: number,
  sourceFormat: string | null | undefined,
): Component3dOrientation {
  const r = radians(rotationDeg);
  const top = isTopBoardSide(side);
  if (usesIdfFootprintPlacement(sourceFormat)) {
    return { rotationX: 0, rotationZ: top ? r : -r, scaleXSign: top ? 1 : -1 };
  }
  return top
    ? { rotationX: 0, rotationZ: -r, scaleXSign: 1 }
    : { rotationX: Math.PI, rotationZ: Math.PI - r, scaleXSign: 1 };
}

export function resolveComponent3dPlacement(
  side: string | null | undefined,
  heightMm: number | null | undefined,
  boardThicknessMm: number | null | undefined,
): Component3dPlacement {
  const h = isPositive(heightMm) ? heightMm : DEFAULT_PART_HEIGHT_MM;
  const t = isPositive(boardThicknessMm) ? boardThicknessMm : 0;
  const isTop = isTopBoardSide(side);
  const baseZMm = isTop ? t : 0;
  const minZMm = isTop ? t : -h;
  const maxZMm = isTop ? t + h : 0;
  return { isTop, heightMm: h, baseZMm, minZMm, maxZMm, centerZMm: (minZMm + maxZMm) / 2 };
}

export function resolveComponentPlanarSize(
  lengthMm: number | null | undefined,
  widthMm: number | null | undefined,
): PlanarSize {
  return {
    lengthMm: isPositive(lengthMm) ? lengthMm : DEFAULT_PART_SIZE_MM,
    widthMm: isPositive(widthMm) ? widthMm : DEFAULT_PART_SIZE_MM,
  };
}

/**
 * Counts how the listed keys got their heights: from the source itself (`directKeys`),
 * from the library or another component, or not at all. Keys are trimmed first.
 */
export function countHeightCoverage(
  directKeys: ReadonlySet<string>,
  keys: readonly (string | null | undefined)[],
  heightOf: (key: string) => number | null | undefined,
): HeightCoverage {
  const coverage: HeightCoverage = { directParsed: 0, libraryOrDerived: 0, missing: 0 };
  for (const entry of keys) {
    const key = String(entry ?? "").trim();
    if (!isPositive(heightOf(key))) coverage.missing += 1;
    else if (directKeys.has(key)) coverage.directParsed += 1;
    else coverage.libraryOrDerived += 1;
  }
  return coverage;
}
