// The shapes of the format's standard symbols, from their names ("r10", "rect20x40xr5",
// "donut_r30x15", ...). Sizes in a name are in mils in an inch product and microns in a mm
// product, unless the symbol's line says otherwise; the shape comes back in millimetres,
// centred on the symbol's origin. Round, square, rectangle, oval and donut are exact; the
// others are drawn as polygons, and thermals as the ring they lie on (their spoke gaps left
// filled), so every symbol covers at least its outer size.

import { isImperialUnitWord, MICRONS_PER_MM, MM_PER_MIL } from "../core/unitWords";
import { type ArcTolerance, sampleArc } from "../geometry";

export type RingMode = "set" | "clear";

/** One closed outline, flat x, y pairs in millimetres; "clear" takes its inside out again. */
export interface SymbolRing {
  mode: RingMode;
  points: number[];
}

export type SymbolShape =
  | { kind: "circle"; radius: number }
  | { kind: "annulus"; outer: number; inner: number }
  /** An oval: the segment from (-halfLength, 0) to (halfLength, 0) (turned upright when `upright`) widened by `radius`. */
  | { kind: "capsule"; halfLength: number; radius: number; upright: boolean }
  /** Outlines applied in order: each "set" fills its inside, each "clear" empties it. */
  | { kind: "rings"; rings: SymbolRing[] }
  | { kind: "none" };

/** Half the width and height of the box a shape fills. */
export interface SymbolExtent {
  halfWidth: number;
  halfHeight: number;
}

/** The unit of a standard symbol's sizes. */
export type SymbolUnit = "mil" | "micron";

/**
 * The unit of a standard symbol's sizes: the symbol line's own mark (I for mils, M for
 * microns) when it has one, else mils in a file of imperial unit and microns in a metric one.
 */
export function symbolUnitOf(fileUnitWord: string, mark?: string | null): SymbolUnit {
  const letter = (mark ?? "").trim().toUpperCase();
  if (letter === "I") return "mil";
  if (letter === "M") return "micron";
  return isImperialUnitWord(fileUnitWord) ? "mil" : "micron";
}

/** A symbol size in millimetres. */
function sizeMm(size: number, unit: SymbolUnit): number {
  return unit === "mil" ? size * MM_PER_MIL : size / MICRONS_PER_MM;
}

/** The symbols' arcs and circles drawn as polygons: within 2 µm. */
export const SYMBOL_ARC_TOLERANCE: ArcTolerance = { chordErrorMm: 0.002 };
/** Straight pieces a whole ellipse is drawn with. */
const ELLIPSE_STEPS = 32;

/** A name pattern: `#` stands for a size, `@` for the digits naming corners. */
interface NamePattern {
  regex: RegExp;
  /** What each capture of the pattern holds, in order. */
  captures: ("size" | "corners")[];
}

function pattern(shape: string): NamePattern {
  const captures: NamePattern["captures"] = [];
  const source = shape.replace(/[#@]/g, (mark) => {
    captures.push(mark === "#" ? "size" : "corners");
    return mark === "#" ? "(\\d+(?:\\.\\d*)?|\\.\\d+)" : "(\\d+)";
  });
  return { regex: new RegExp(`^${source}$`), captures };
}

/** The arc's points from `from` to `to` (radians), both ends included, in pieces of `SYMBOL_ARC_TOLERANCE`. */
function arcPoints(cx: number, cy: number, radius: number, from: number, to: number): number[] {
  const points: number[] = [];
  sampleArc({ cx, cy, radius, start: from, sweep: to - from }, SYMBOL_ARC_TOLERANCE, (x, y) => points.push(x, y), { start: true, end: true });
  return points;
}

function circleRing(radius: number, mode: RingMode = "set"): SymbolRing {
  const points = arcPoints(0, 0, radius, 0, 2 * Math.PI);
  points.length -= 2;
  return { mode, points };
}

/**
 * Which corners a rounded or chamfered rectangle changes: digits 1 (upper right), 2 (upper
 * left), 3 (lower left), 4 (lower right); none given means all four.
 */
function cornerSet(digits: string | undefined): Set<number> {
  const corners = new Set([...(digits ?? "")].map(Number).filter((n) => n >= 1 && n <= 4));
  return corners.size > 0 ? corners : new Set([1, 2, 3, 4]);
}

/** A w × h rectangle whose chosen corners are rounded (radius) or cut (chamfer). */
function rectangleRing(w: number, h: number, corner: { radius?: number; chamfer?: number; corners?: Set<number> } = {}, mode: RingMode = "set"): SymbolRing {
  const x = w / 2;
  const y = h / 2;
  const cut = Math.min(corner.radius ?? corner.chamfer ?? 0, x, y);
  const corners = corner.corners ?? new Set([1, 2, 3, 4]);
  if (!(cut > 0)) return { mode, points: [x, -y, x, y, -x, y, -x, -y] };
  // Corners counter-clockwise from the upper right, each with the direction of its centre.
  const layout: [number, number, number, number][] = [
    [1, x, y, 0],
    [2, -x, y, Math.PI / 2],
    [3, -x, -y, Math.PI],
    [4, x, -y, (3 * Math.PI) / 2],
  ];
  const points: number[] = [];
  for (const [number, cx, cy, start] of layout) {
    if (!corners.has(number)) {
      points.push(cx, cy);
      continue;
    }
    const sx = Math.sign(cx);
    const sy = Math.sign(cy);
    if (corner.radius !== undefined) {
      points.push(...arcPoints(cx - sx * cut, cy - sy * cut, cut, start, start + Math.PI / 2));
    } else {
      // The cut runs from the corner's incoming side to its outgoing side, counter-clockwise.
      const along: [number, number][] = number % 2 === 1 ? [[cx, cy - sy * cut], [cx - sx * cut, cy]] : [[cx - sx * cut, cy], [cx, cy - sy * cut]];
      points.push(...along.flat());
    }
  }
  return { mode, points };
}

/** An oval of w × h as a polygon (for rings; a lone oval is an exact capsule). */
function ovalRing(w: number, h: number, mode: RingMode = "set"): SymbolRing {
  const radius = Math.min(w, h) / 2;
  const half = Math.abs(w - h) / 2;
  const points =
    w >= h
      ? [...arcPoints(half, 0, radius, -Math.PI / 2, Math.PI / 2), ...arcPoints(-half, 0, radius, Math.PI / 2, (3 * Math.PI) / 2)]
      : [...arcPoints(0, half, radius, 0, Math.PI), ...arcPoints(0, -half, radius, Math.PI, 2 * Math.PI)];
  return { mode, points };
}

/** A w × h rectangle whose right end is a half circle (the half oval). */
function halfOvalRing(w: number, h: number): SymbolRing {
  const radius = Math.min(h / 2, w);
  const centre = w / 2 - radius;
  return { mode: "set", points: [-w / 2, -h / 2, ...arcPoints(centre, 0, radius, -Math.PI / 2, Math.PI / 2), -w / 2, h / 2] };
}

function ellipseRing(w: number, h: number): SymbolRing {
  const points: number[] = [];
  for (let step = 0; step < ELLIPSE_STEPS; step += 1) {
    const angle = (2 * Math.PI * step) / ELLIPSE_STEPS;
    points.push((w / 2) * Math.cos(angle), (h / 2) * Math.sin(angle));
  }
  return { mode: "set", points };
}

const rings = (...list: SymbolRing[]): SymbolShape => ({ kind: "rings", rings: list });

function capsule(w: number, h: number): SymbolShape {
  return { kind: "capsule", halfLength: Math.abs(w - h) / 2, radius: Math.min(w, h) / 2, upright: h > w };
}

function annulus(outerDiameter: number, innerDiameter: number): SymbolShape {
  return { kind: "annulus", outer: outerDiameter / 2, inner: Math.min(innerDiameter, outerDiameter) / 2 };
}

interface SymbolRule {
  name: NamePattern;
  /** Sizes given by count or angle (thermal spokes), by their place among the sizes: not scaled. */
  unscaled?: readonly number[];
  /** The shape from the name's sizes in millimetres (an optional size left out is undefined) and its corner digits. */
  shape: (sizes: number[], corners: string | undefined) => SymbolShape;
}

const THERMAL_COUNTS = [2, 3];

/** The standard symbols by name. Thermal angle, spoke count and gap are read but not drawn. */
const RULES: SymbolRule[] = [
  { name: pattern("r#"), shape: ([d]) => ({ kind: "circle", radius: d / 2 }) },
  { name: pattern("s#"), shape: ([s]) => rings(rectangleRing(s, s)) },
  { name: pattern("rect#x#"), shape: ([w, h]) => rings(rectangleRing(w, h)) },
  { name: pattern("rect#x#xr#(?:x@)?"), shape: ([w, h, radius], corners) => rings(rectangleRing(w, h, { radius, corners: cornerSet(corners) })) },
  { name: pattern("rect#x#xc#(?:x@)?"), shape: ([w, h, chamfer], corners) => rings(rectangleRing(w, h, { chamfer, corners: cornerSet(corners) })) },
  { name: pattern("oval#x#"), shape: ([w, h]) => capsule(w, h) },
  { name: pattern("di#x#"), shape: ([w, h]) => rings({ mode: "set", points: [w / 2, 0, 0, h / 2, -w / 2, 0, 0, -h / 2] }) },
  { name: pattern("oct#x#x#"), shape: ([w, h, cut]) => rings(rectangleRing(w, h, { chamfer: cut })) },
  { name: pattern("donut_r#x#"), shape: ([od, id]) => annulus(od, id) },
  { name: pattern("donut_s#x#(?:xr#(?:x@)?)?"), shape: ([od, id]) => rings(rectangleRing(od, od), rectangleRing(id, id, {}, "clear")) },
  { name: pattern("donut_sr#x#"), shape: ([od, id]) => rings(rectangleRing(od, od), circleRing(id / 2, "clear")) },
  {
    name: pattern("donut_rc#x#x#(?:xr#(?:x@)?)?"),
    shape: ([w, h, lw, radius], corners) => {
      const outer = radius === undefined ? {} : { radius, corners: cornerSet(corners) };
      const inner = radius === undefined ? {} : { radius: Math.max(radius - lw, 0), corners: cornerSet(corners) };
      return rings(rectangleRing(w, h, outer), rectangleRing(w - 2 * lw, h - 2 * lw, inner, "clear"));
    },
  },
  { name: pattern("donut_o#x#x#"), shape: ([w, h, lw]) => rings(ovalRing(w, h), ovalRing(w - 2 * lw, h - 2 * lw, "clear")) },
  {
    name: pattern("hex_l#x#x#"),
    shape: ([w, h, r]) => rings({ mode: "set", points: [-w / 2, 0, -w / 2 + r, -h / 2, w / 2 - r, -h / 2, w / 2, 0, w / 2 - r, h / 2, -w / 2 + r, h / 2] }),
  },
  {
    name: pattern("hex_s#x#x#"),
    shape: ([w, h, r]) => rings({ mode: "set", points: [0, -h / 2, w / 2, -h / 2 + r, w / 2, h / 2 - r, 0, h / 2, -w / 2, h / 2 - r, -w / 2, -h / 2 + r] }),
  },
  {
    name: pattern("bfr#"),
    shape: ([d]) =>
      rings(
        { mode: "set", points: [0, 0, ...arcPoints(0, 0, d / 2, 0, Math.PI / 2)] },
        { mode: "set", points: [0, 0, ...arcPoints(0, 0, d / 2, Math.PI, (3 * Math.PI) / 2)] },
      ),
  },
  { name: pattern("bfs#"), shape: ([s]) => rings({ mode: "set", points: [0, 0, s / 2, 0, s / 2, s / 2, 0, s / 2] }, { mode: "set", points: [0, 0, -s / 2, 0, -s / 2, -s / 2, 0, -s / 2] }) },
  { name: pattern("tri#x#"), shape: ([b, h]) => rings({ mode: "set", points: [-b / 2, -h / 2, b / 2, -h / 2, 0, h / 2] }) },
  { name: pattern("oval_h#x#"), shape: ([w, h]) => rings(halfOvalRing(w, h)) },
  { name: pattern("(?:thr|ths)#x#x#x#x#"), unscaled: THERMAL_COUNTS, shape: ([od, id]) => annulus(od, id) },
  { name: pattern("(?:s_ths|s_tho|s_thr)#x#x#x#x#(?:xr#)?"), unscaled: THERMAL_COUNTS, shape: ([os, is]) => rings(rectangleRing(os, os), rectangleRing(is, is, {}, "clear")) },
  { name: pattern("sr_ths#x#x#x#x#"), unscaled: THERMAL_COUNTS, shape: ([os, id]) => rings(rectangleRing(os, os), circleRing(id / 2, "clear")) },
  {
    name: pattern("(?:rc_ths|rc_tho)#x#x#x#x#x#"),
    unscaled: THERMAL_COUNTS,
    shape: ([w, h, , , , air]) => rings(rectangleRing(w, h), rectangleRing(w - 2 * air, h - 2 * air, {}, "clear")),
  },
  { name: pattern("o_ths#x#x#x#x#x#"), unscaled: THERMAL_COUNTS, shape: ([w, h, , , , lw]) => rings(ovalRing(w, h), ovalRing(w - 2 * lw, h - 2 * lw, "clear")) },
  { name: pattern("el#x#"), shape: ([w, h]) => rings(ellipseRing(w, h)) },
  // A target of concentric rings and a cross: drawn as the disc it fills.
  { name: pattern("moire#x#x#x#x#x#"), unscaled: [2], shape: ([rw, rg, nr, , ll]) => ({ kind: "circle", radius: Math.max(nr * (rw + rg), ll / 2) }) },
  { name: pattern("hole#x#x#x#"), shape: ([d]) => ({ kind: "circle", radius: d / 2 }) },
  { name: pattern("null#"), shape: () => ({ kind: "none" }) },
];

/** The shape of a standard symbol name (any case), its sizes read in `unit`; null for a name that is no standard symbol. */
export function standardSymbolShape(name: string, unit: SymbolUnit): SymbolShape | null {
  const lower = name.trim().toLowerCase();
  for (const rule of RULES) {
    const match = rule.name.regex.exec(lower);
    if (!match) continue;
    // An optional size left out stays undefined; a size written must be a finite number.
    const sizes: (number | undefined)[] = [];
    let corners: string | undefined;
    rule.name.captures.forEach((capture, index) => {
      const text = match[index + 1];
      if (capture === "corners") corners = text;
      else if (text === undefined) sizes.push(undefined);
      else sizes.push(rule.unscaled?.includes(sizes.length) ? Number(text) : sizeMm(Number(text), unit));
    });
    if (sizes.some((size) => size !== undefined && !Number.isFinite(size))) return null;
    return rule.shape(sizes as number[], corners);
  }
  return null;
}

/** The box a shape fills, about its origin. */
export function symbolExtent(shape: SymbolShape): SymbolExtent {
  switch (shape.kind) {
    case "circle":
      return { halfWidth: shape.radius, halfHeight: shape.radius };
    case "annulus":
      return { halfWidth: shape.outer, halfHeight: shape.outer };
    case "capsule": {
      const along = shape.halfLength + shape.radius;
      return shape.upright ? { halfWidth: shape.radius, halfHeight: along } : { halfWidth: along, halfHeight: shape.radius };
    }
    case "rings": {
      let halfWidth = 0;
      let halfHeight = 0;
      for (const ring of shape.rings) {
        for (let i = 0; i < ring.points.length; i += 2) {
          halfWidth = Math.max(halfWidth, Math.abs(ring.points[i]));
          halfHeight = Math.max(halfHeight, Math.abs(ring.points[i + 1]));
        }
      }
      return { halfWidth, halfHeight };
    }
    case "none":
      return { halfWidth: 0, halfHeight: 0 };
  }
}
