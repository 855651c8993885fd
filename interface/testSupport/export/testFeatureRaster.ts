// A plain rasteriser of ODB++ features texts for the tests, written apart from the
// program's reader and row filler so that it can check them: it splits each record on blanks,
// knows the symbols the test products use by its own reading of their names, and asks of
// every cell centre in a feature's box whether the feature covers it, feature after feature
// in file order. Slow and simple on purpose.

import type { MapGrid } from "../../lib/export/layerMapGrid";
import { pointInFlatPolygon } from "../../lib/geometry";

type Point = [number, number];

/** Whether a point, in the symbol's own frame (mm, about its origin), lies in the symbol. */
type SymbolTest = { inside: (x: number, y: number) => boolean; reach: number; round: boolean; halfWidth: number; halfHeight: number };

function inRoundedRect(x: number, y: number, w: number, h: number, r: number): boolean {
  const ax = Math.abs(x);
  const ay = Math.abs(y);
  if (ax > w / 2 || ay > h / 2) return false;
  const cx = w / 2 - r;
  const cy = h / 2 - r;
  if (r > 0 && ax > cx && ay > cy) return Math.hypot(ax - cx, ay - cy) <= r;
  return true;
}

function distanceToSegment(x: number, y: number, a: Point, b: Point): number {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const length2 = dx * dx + dy * dy;
  const t = length2 > 0 ? Math.max(0, Math.min(1, ((x - a[0]) * dx + (y - a[1]) * dy) / length2)) : 0;
  return Math.hypot(x - a[0] - t * dx, y - a[1] - t * dy);
}

/** The test's own reading of the symbol names its products use; sizes in mils or microns as `mm` says; null for others. */
export function testSymbol(name: string, mm: number): SymbolTest | null {
  const n = (text: string) => Number(text) * mm;
  let m: RegExpExecArray | null;
  const box = (w: number, h: number, inside: (x: number, y: number) => boolean, round = false): SymbolTest => ({ inside, reach: Math.hypot(w, h) / 2, round, halfWidth: w / 2, halfHeight: h / 2 });
  if ((m = /^r([\d.]+)$/.exec(name))) {
    const r = n(m[1]) / 2;
    return box(2 * r, 2 * r, (x, y) => Math.hypot(x, y) <= r, true);
  }
  if ((m = /^s([\d.]+)$/.exec(name))) {
    const s = n(m[1]);
    return box(s, s, (x, y) => Math.abs(x) <= s / 2 && Math.abs(y) <= s / 2);
  }
  if ((m = /^rect([\d.]+)x([\d.]+)(?:xr([\d.]+))?$/.exec(name))) {
    const [w, h, r] = [n(m[1]), n(m[2]), m[3] ? n(m[3]) : 0];
    return box(w, h, (x, y) => inRoundedRect(x, y, w, h, r));
  }
  if ((m = /^oval([\d.]+)x([\d.]+)$/.exec(name))) {
    const [w, h] = [n(m[1]), n(m[2])];
    const r = Math.min(w, h) / 2;
    const a: Point = w >= h ? [-(w / 2 - r), 0] : [0, -(h / 2 - r)];
    const b: Point = [-a[0], -a[1]];
    return box(w, h, (x, y) => distanceToSegment(x, y, a, b) <= r);
  }
  if ((m = /^donut_r([\d.]+)x([\d.]+)$/.exec(name))) {
    const [ro, ri] = [n(m[1]) / 2, n(m[2]) / 2];
    return box(2 * ro, 2 * ro, (x, y) => Math.hypot(x, y) <= ro && Math.hypot(x, y) > ri, true);
  }
  if ((m = /^donut_rc([\d.]+)x([\d.]+)x([\d.]+)(?:xr([\d.]+))?$/.exec(name))) {
    const [w, h, lw, r] = [n(m[1]), n(m[2]), n(m[3]), m[4] ? n(m[4]) : 0];
    return box(w, h, (x, y) => inRoundedRect(x, y, w, h, r) && !inRoundedRect(x, y, w - 2 * lw, h - 2 * lw, Math.max(0, r - lw)));
  }
  return null;
}

/** A point of a contour, with the arc that ends at it when there is one. */
interface ContourStep {
  x: number;
  y: number;
  arc?: { cx: number; cy: number; clockwise: boolean };
}

/** A contour's points with each arc sampled at every degree. */
function contourPolygon(steps: ContourStep[]): Point[] {
  const points: Point[] = [];
  steps.forEach((step, index) => {
    if (!step.arc || index === 0) {
      points.push([step.x, step.y]);
      return;
    }
    const from = steps[index - 1];
    const { cx, cy, clockwise } = step.arc;
    const r = Math.hypot(from.x - cx, from.y - cy);
    const a0 = Math.atan2(from.y - cy, from.x - cx);
    let sweep = Math.atan2(step.y - cy, step.x - cx) - a0;
    if (Math.hypot(step.x - from.x, step.y - from.y) < 1e-9) sweep = clockwise ? -2 * Math.PI : 2 * Math.PI;
    else if (clockwise && sweep > 0) sweep -= 2 * Math.PI;
    else if (!clockwise && sweep < 0) sweep += 2 * Math.PI;
    const n = Math.max(1, Math.ceil((Math.abs(sweep) * 180) / Math.PI));
    for (let k = 1; k <= n; k += 1) points.push([cx + r * Math.cos(a0 + (sweep * k) / n), cy + r * Math.sin(a0 + (sweep * k) / n)]);
  });
  return points;
}

/** Whether the segment a–b meets the box (a square pen's box about a point lies on the segment). */
function segmentMeetsBox(a: Point, b: Point, x0: number, y0: number, x1: number, y1: number): boolean {
  let from = 0;
  let to = 1;
  for (const [start, delta, low, high] of [
    [a[0], b[0] - a[0], x0, x1],
    [a[1], b[1] - a[1], y0, y1],
  ]) {
    if (delta === 0) {
      if (start < low || start > high) return false;
      continue;
    }
    const t0 = (low - start) / delta;
    const t1 = (high - start) / delta;
    from = Math.max(from, Math.min(t0, t1));
    to = Math.min(to, Math.max(t0, t1));
  }
  return from <= to;
}

/** The distance from (x, y) to the arc from a to b about c (clockwise or not). */
function distanceToArc(x: number, y: number, a: Point, b: Point, c: Point, clockwise: boolean): number {
  const r = Math.hypot(a[0] - c[0], a[1] - c[1]);
  const a0 = Math.atan2(a[1] - c[1], a[0] - c[0]);
  let sweep = Math.atan2(b[1] - c[1], b[0] - c[0]) - a0;
  if (Math.hypot(b[0] - a[0], b[1] - a[1]) < 1e-9) sweep = 2 * Math.PI;
  else if (clockwise && sweep > 0) sweep -= 2 * Math.PI;
  else if (!clockwise && sweep < 0) sweep += 2 * Math.PI;
  let t = Math.atan2(y - c[1], x - c[0]) - a0;
  // The point's angle along the sweep's direction, in [0, 2π).
  if (sweep < 0) t = -t;
  t = ((t % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI);
  if (t <= Math.abs(sweep)) return Math.abs(Math.hypot(x - c[0], y - c[1]) - r);
  return Math.min(Math.hypot(x - a[0], y - a[1]), Math.hypot(x - b[0], y - b[1]));
}

interface Drawn {
  positive: boolean;
  box: [number, number, number, number];
  inside: (x: number, y: number) => boolean;
}

/** The features of one text as covering tests, in file order; `userSymbols` holds the features texts of the product's own symbols by name. */
function readFeatures(text: string, userSymbols: Readonly<Record<string, string>>): Drawn[] {
  const lines = text.split(/\r?\n/).map((line) => line.split(";")[0].trim());
  const inch = lines.some((line) => /^UNITS\s*=\s*INCH/i.test(line));
  const unit = inch ? 25.4 : 1;
  const symbols = new Map<string, SymbolTest | Drawn[]>();
  const drawn: Drawn[] = [];
  let surface: { positive: boolean; contours: { hole: boolean; steps: ContourStep[] }[] } | null = null;
  for (const line of lines) {
    const t = line.split(/\s+/);
    const v = (i: number) => Number(t[i]) * unit;
    if (t[0].startsWith("$")) {
      const mark = t[2]?.toUpperCase();
      const mils = mark === "I" || (mark !== "M" && inch);
      const name = t[1].toLowerCase();
      const standard = testSymbol(name, mils ? 0.0254 : 0.001);
      const user = userSymbols[name];
      if (!standard && user === undefined) throw new Error(`the test rasteriser does not know the symbol ${name}`);
      symbols.set(t[0].slice(1), standard ?? readFeatures(user, userSymbols));
    } else if (t[0] === "P") {
      const symbol = symbols.get(t[3]) as SymbolTest | Drawn[];
      const [x, y] = [v(1), v(2)];
      const orient = Number(t[6] ?? 0);
      const angle = (orient === 8 || orient === 9 ? Number(t[7]) : (orient % 4) * 90) * (Math.PI / 180);
      const mirror = orient === 9 || (orient >= 4 && orient <= 7);
      // Back into the symbol's frame: undo the clockwise turn, then the mirror.
      const local = (px: number, py: number): Point => {
        const dx = px - x;
        const dy = py - y;
        const lx = dx * Math.cos(angle) - dy * Math.sin(angle);
        const ly = dx * Math.sin(angle) + dy * Math.cos(angle);
        return [mirror ? -lx : lx, ly];
      };
      const negative = t[4] === "N";
      const parts: { positive: boolean; reach: number; inside: (x: number, y: number) => boolean }[] = Array.isArray(symbol)
        ? symbol.map((part) => ({ positive: part.positive, reach: Math.max(...part.box.map(Math.abs)) * Math.SQRT2, inside: part.inside }))
        : [{ positive: true, reach: symbol.reach, inside: symbol.inside }];
      for (const part of parts) {
        drawn.push({
          positive: part.positive !== negative,
          box: [x - part.reach, y - part.reach, x + part.reach, y + part.reach],
          inside: (px, py) => part.inside(...local(px, py)),
        });
      }
    } else if (t[0] === "L") {
      const symbol = symbols.get(t[5]) as SymbolTest;
      const a: Point = [v(1), v(2)];
      const b: Point = [v(3), v(4)];
      const reach = symbol.reach;
      drawn.push({
        positive: t[6] !== "N",
        box: [Math.min(a[0], b[0]) - reach, Math.min(a[1], b[1]) - reach, Math.max(a[0], b[0]) + reach, Math.max(a[1], b[1]) + reach],
        inside: symbol.round
          ? (px, py) => distanceToSegment(px, py, a, b) <= symbol.halfWidth
          : (px, py) => segmentMeetsBox(a, b, px - symbol.halfWidth, py - symbol.halfHeight, px + symbol.halfWidth, py + symbol.halfHeight),
      });
    } else if (t[0] === "A") {
      const symbol = symbols.get(t[7]) as SymbolTest;
      const [a, b, c]: Point[] = [
        [v(1), v(2)],
        [v(3), v(4)],
        [v(5), v(6)],
      ];
      const reach = Math.hypot(a[0] - c[0], a[1] - c[1]) + symbol.reach;
      drawn.push({
        positive: t[8] !== "N",
        box: [c[0] - reach, c[1] - reach, c[0] + reach, c[1] + reach],
        inside: (px, py) => distanceToArc(px, py, a, b, c, t[10] === "Y") <= symbol.halfWidth,
      });
    } else if (t[0] === "S") {
      surface = { positive: t[1] !== "N", contours: [] };
    } else if (t[0] === "OB" && surface) {
      surface.contours.push({ hole: t[3] === "H", steps: [{ x: v(1), y: v(2) }] });
    } else if (t[0] === "OS" && surface) {
      surface.contours.at(-1)?.steps.push({ x: v(1), y: v(2) });
    } else if (t[0] === "OC" && surface) {
      surface.contours.at(-1)?.steps.push({ x: v(1), y: v(2), arc: { cx: v(3), cy: v(4), clockwise: t[5] === "Y" } });
    } else if (t[0] === "SE" && surface) {
      const contours = surface.contours.map((contour) => {
        const points = contourPolygon(contour.steps);
        return { hole: contour.hole, points, values: points.flat() };
      });
      const all = contours.flatMap((contour) => contour.points);
      drawn.push({
        positive: surface.positive,
        box: [Math.min(...all.map((p) => p[0])), Math.min(...all.map((p) => p[1])), Math.max(...all.map((p) => p[0])), Math.max(...all.map((p) => p[1]))],
        // Islands fill and holes empty, one after another.
        inside: (px, py) => contours.reduce((inside, contour) => (pointInFlatPolygon(contour.values, px, py) ? !contour.hole : inside), false),
      });
      surface = null;
    }
  }
  return drawn;
}

/**
 * The cells (one byte a cell, rows from the lowest) whose centres the features of `texts`
 * leave covered, in file order; a negative layer is the board less them. `board` is the
 * mask of the board's cells; `userSymbols` the features texts of the product's own symbols.
 */
export function testRasterise(grid: MapGrid, texts: readonly string[], negative: boolean, board: Uint8Array, userSymbols: Readonly<Record<string, string>> = {}): Uint8Array {
  const { columns, rows, box } = grid;
  const cw = Math.max(1e-6, box.maxX - box.minX) / columns;
  const ch = Math.max(1e-6, box.maxY - box.minY) / rows;
  const mask = new Uint8Array(columns * rows);
  for (const feature of texts.flatMap((text) => readFeatures(text, userSymbols))) {
    const [x0, y0, x1, y1] = feature.box;
    const c0 = Math.max(0, Math.floor((x0 - box.minX) / cw - 1));
    const c1 = Math.min(columns - 1, Math.ceil((x1 - box.minX) / cw));
    const r0 = Math.max(0, Math.floor((y0 - box.minY) / ch - 1));
    const r1 = Math.min(rows - 1, Math.ceil((y1 - box.minY) / ch));
    for (let r = r0; r <= r1; r += 1) {
      for (let c = c0; c <= c1; c += 1) {
        if (feature.inside(box.minX + (c + 0.5) * cw, box.minY + (r + 0.5) * ch)) mask[r * columns + c] = feature.positive ? 1 : 0;
      }
    }
  }
  return mask.map((value, index) => (negative ? 1 - value : value) & board[index]);
}
