// Contour records (OB/OS/OC/OE, the shorthand RC, CR and SQ) read into point loops with true
// arcs. Real ODB++ writers put a Y/N clockwise flag after an arc's centre; arcs with that
// flag sweep in the direction it names, and only arcs without it are resolved by the
// tangent and hole heuristics below.

import type { BoardOutlinePoint } from "../model/types";
import { arcSweepBetween, isArcEndPoint, isFullCirclePoint, isFullTurn, pointsCoincide } from "../geometry";
import { addValueIssue, numberSlotsOf, numbersOf, tokenizeLine, unreadFieldsText, type ValueIssueSink } from "./odbText";
import { splitLines } from "../core/textLines";

export type ContourKind = "island" | "hole" | "unknown";

export interface Contour {
  kind: ContourKind;
  points: BoardOutlinePoint[];
}

const degrees = (radians: number) => (radians * 180) / Math.PI;
const directionDeg = (fromX: number, fromY: number, toX: number, toY: number) => degrees(Math.atan2(toY - fromY, toX - fromX));

function wrap180(angle: number): number {
  let value = angle % 360;
  if (value > 180) value -= 360;
  if (value < -180) value += 360;
  return value;
}

type Direction = "cw" | "ccw" | null;

function directionToken(token: string | undefined): Direction {
  const word = (token ?? "").toUpperCase();
  if (word === "CW" || word === "C") return "cw";
  if (word === "CCW" || word === "CC") return "ccw";
  return null;
}

/** The sweep of an arc of an unflagged record: the shorter way, unless a direction word names the way. */
function heuristicSweep(start: number, end: number, direction: Direction): number {
  let f = wrap180(end - start);
  if (direction === "cw" && f > 0) f -= 360;
  if (direction === "ccw" && f < 0) f += 360;
  return f;
}

interface OpenContour {
  points: BoardOutlinePoint[];
  /** Indexes of points whose arc direction came from the file's clockwise flag. */
  directed: Set<number>;
  polarity: "I" | "H" | null;
}

function arcTangentAt(centreX: number, centreY: number, at: { x: number; y: number }, angle: number): number {
  return directionDeg(centreX, centreY, at.x, at.y) + (angle > 0 ? 90 : -90);
}

function incomingDirection(points: readonly BoardOutlinePoint[], index: number, mmPerUnit: number): number | null {
  const p = points[index];
  for (let step = 1; step < points.length; step += 1) {
    const q = points[(index - step + points.length) % points.length];
    if (pointsCoincide(q, p, mmPerUnit)) continue;
    if (isArcEndPoint(p) && p.arcCenterX !== undefined && p.arcCenterY !== undefined) {
      return arcTangentAt(p.arcCenterX, p.arcCenterY, p, p.angle as number);
    }
    return directionDeg(q.x, q.y, p.x, p.y);
  }
  return null;
}

function outgoingDirection(points: readonly BoardOutlinePoint[], index: number, mmPerUnit: number): number | null {
  const e = points[index];
  for (let step = 1; step < points.length; step += 1) {
    const r = points[(index + step) % points.length];
    if (pointsCoincide(r, e, mmPerUnit)) continue;
    if (isArcEndPoint(r) && r.arcCenterX !== undefined && r.arcCenterY !== undefined) {
      return arcTangentAt(r.arcCenterX, r.arcCenterY, e, r.angle as number);
    }
    return directionDeg(e.x, e.y, r.x, r.y);
  }
  return null;
}

function rotateAbout(cx: number, cy: number, x: number, y: number, deg: number): { x: number; y: number } {
  const r = (deg * Math.PI) / 180;
  const dx = x - cx;
  const dy = y - cy;
  return { x: cx + dx * Math.cos(r) - dy * Math.sin(r), y: cy + dx * Math.sin(r) + dy * Math.cos(r) };
}

/** Half circles of unflagged records: which way they bulge. Mutates the points. */
function resolveSemicircles(contour: OpenContour, isHole: boolean, mmPerUnit: number): void {
  const { points } = contour;
  let centroid: { x: number; y: number } | null = null;
  for (let index = 1; index < points.length; index += 1) {
    const point = points[index];
    if (contour.directed.has(index) || point.arcCenterX === undefined || point.arcCenterY === undefined || point.angle === undefined) continue;
    const magnitude = Math.abs(point.angle);
    if (Math.abs(magnitude - 180) > 0.1) continue;
    const before = points[index - 1];
    if (pointsCoincide(point, before, mmPerUnit)) continue;
    const cx = point.arcCenterX;
    const cy = point.arcCenterY;
    if (isHole) {
      centroid ??= {
        x: points.reduce((sum, p) => sum + p.x, 0) / points.length,
        y: points.reduce((sum, p) => sum + p.y, 0) / points.length,
      };
      const plus = rotateAbout(cx, cy, before.x, before.y, 90);
      const minus = rotateAbout(cx, cy, before.x, before.y, -90);
      const far = (p: { x: number; y: number }) => Math.hypot(p.x - (centroid as { x: number }).x, p.y - (centroid as { y: number }).y);
      point.angle = far(plus) >= far(minus) ? 180 : -180;
      continue;
    }
    const incoming = incomingDirection(points, index - 1, mmPerUnit);
    const outgoing = outgoingDirection(points, index, mmPerUnit);
    if (incoming === null && outgoing === null) continue;
    const cost = (s: number) => {
      const turn = s > 0 ? 90 : -90;
      let total = 0;
      if (incoming !== null) total += Math.abs(wrap180(incoming - (directionDeg(cx, cy, before.x, before.y) + turn)));
      if (outgoing !== null) total += Math.abs(wrap180(outgoing - (directionDeg(cx, cy, point.x, point.y) + turn)));
      return total;
    };
    point.angle = cost(-180) < cost(180) ? -180 : 180;
  }
}

class ContourReader {
  readonly contours: Contour[] = [];
  private open: OpenContour = { points: [], directed: new Set(), polarity: null };
  private nextId = 1;

  /** `mmPerUnit`: the millimetres of the text's unit, for the geometry's test of points that coincide. */
  constructor(private readonly mmPerUnit: number) {}

  private point(x: number, y: number, extra: Partial<BoardOutlinePoint> = {}): BoardOutlinePoint {
    return { x, y, id: this.nextId++, ...extra };
  }

  close(): void {
    const open = this.open;
    this.open = { points: [], directed: new Set(), polarity: null };
    if (open.points.length < 2) return;
    const isHole = open.polarity === "H";
    resolveSemicircles(open, isHole, this.mmPerUnit);
    this.contours.push({ kind: open.polarity === "I" ? "island" : isHole ? "hole" : "unknown", points: open.points });
  }

  /** Closes the open contour and begins the next at (x, y); without its point when x or y is NaN (a refused value). */
  begin(x: number, y: number, polarity: string | undefined): void {
    this.close();
    const word = (polarity ?? "").toUpperCase();
    this.open.polarity = word === "I" ? "I" : word === "H" ? "H" : null;
    if (Number.isFinite(x) && Number.isFinite(y)) this.open.points.push(this.point(x, y));
  }

  add(x: number, y: number): void {
    this.open.points.push(this.point(x, y));
  }

  arc(numbers: readonly number[], flagToken: string | undefined, directionWord: string | undefined): void {
    const [ex, ey, cx, cy] = numbers;
    const flag = (flagToken ?? "").toUpperCase();
    // The record's clockwise flag: Y clockwise, N counter-clockwise, absent in older writers.
    const clockwise = flag === "Y" ? true : flag === "N" ? false : undefined;
    const points = this.open.points;
    const previous = points[points.length - 1];
    const base: Partial<BoardOutlinePoint> = { arcCenterX: cx, arcCenterY: cy };
    if (clockwise !== undefined) base.largeArc = clockwise;
    if (!previous) {
      points.push(this.point(ex, ey, base));
      return;
    }
    if (clockwise === undefined) {
      const start = directionDeg(cx, cy, previous.x, previous.y);
      const end = directionDeg(cx, cy, ex, ey);
      points.push(this.point(ex, ey, { ...base, angle: heuristicSweep(start, end, directionToken(directionWord)) }));
      return;
    }
    const sweep = arcSweepBetween(previous, { x: ex, y: ey }, cx, cy, !clockwise, this.mmPerUnit);
    if (isFullTurn(sweep) || isFullCirclePoint({ angle: degrees(sweep) })) {
      // A full turn, or an arc within a tenth of a degree of one, as its two halves: one point
      // of 359.9° or more is the model's circle about the point before it, and the halves keep
      // the record's own centre.
      const half = sweep / 2;
      const middle = isFullTurn(sweep) ? { x: 2 * cx - ex, y: 2 * cy - ey } : rotateAbout(cx, cy, previous.x, previous.y, degrees(half));
      this.open.directed.add(points.length);
      points.push(this.point(middle.x, middle.y, { ...base, angle: degrees(half) }));
      this.open.directed.add(points.length);
      points.push(this.point(ex, ey, { ...base, angle: degrees(half) }));
      return;
    }
    this.open.directed.add(points.length);
    points.push(this.point(ex, ey, { ...base, angle: degrees(sweep) }));
  }

  shape(points: Array<[number, number, Partial<BoardOutlinePoint>?]>): void {
    this.close();
    this.contours.push({ kind: "unknown", points: points.map(([x, y, extra]) => this.point(x, y, extra)) });
  }

  get hasOpenPoints(): boolean {
    return this.open.points.length > 0;
  }
}

const CONTOUR_WORDS = new Set(["OB", "OS", "OC", "OE", "SE", "RC", "CR", "SQ"]);
/** The records that each draw a whole shape of their own. */
const SHAPE_WORDS = new Set(["RC", "CR", "SQ"]);

const FIELD_NAMES: Record<string, readonly string[]> = {
  OC: ["x", "y", "centre x", "centre y"],
  RC: ["x", "y", "width", "height"],
  CR: ["x", "y", "radius"],
  SQ: ["x", "y", "half side"],
};

/** Where a record line stands, for naming the values it drops. */
interface RecordPlace {
  sink?: ValueIssueSink;
  code?: string;
  lineNumber: number;
  line: string;
}

/**
 * Whether the numbers a record uses are all within the field rule; when not, the record's
 * point or shape is dropped and the refused values named. Only the numbers the record takes
 * count: a refused value after them changes nothing.
 */
function usableNumbers(word: string, slots: ReadonlyArray<{ token: string; value: number }>, place: RecordPlace): boolean {
  const names = FIELD_NAMES[word] ?? ["x", "y"];
  const used = slots.slice(0, names.length);
  if (used.length < names.length || used.every((slot) => Number.isFinite(slot.value))) return true;
  const reasons = unreadFieldsText(used.map((slot, index) => [names[index], slot.token, slot.value] as const));
  const what = SHAPE_WORDS.has(word) ? "shape" : "point";
  addValueIssue(place.sink, { level: "error", code: place.code ?? "BOARD_COORDINATE_INVALID", message: `Invalid outline ${what}${CONTOUR_WORDS.has(word) ? ` (${word})` : ""}: ${reasons}; ${what} dropped`, lineNumber: place.lineNumber, line: place.line });
  return false;
}

function readRecord(reader: ContourReader, tokens: readonly string[], place: RecordPlace): void {
  if (tokens.length === 0) return;
  const word = tokens[0].toUpperCase();
  // Feature files are mostly pad and line records outside any contour: their numbers are
  // read only when a record can use them.
  if (!CONTOUR_WORDS.has(word) && !reader.hasOpenPoints) return;
  const slots = numberSlotsOf(tokens.slice(1));
  if (word !== "OE" && word !== "SE" && !usableNumbers(word, slots, place)) {
    // A contour's first point refused: the contour still begins here, without it.
    if (word === "OB") reader.begin(Number.NaN, Number.NaN, tokens[3]);
    return;
  }
  const numbers = slots.map((slot) => slot.value).filter((value) => Number.isFinite(value));
  switch (word) {
    case "OB":
      if (numbers.length >= 2) reader.begin(numbers[0], numbers[1], tokens[3]);
      return;
    case "OS":
      if (numbers.length >= 2) reader.add(numbers[0], numbers[1]);
      return;
    case "OC":
      if (numbers.length >= 4) reader.arc(numbers, tokens[5], tokens[6]);
      return;
    case "OE":
    case "SE":
      reader.close();
      return;
    case "RC":
      if (numbers.length >= 4) {
        const [x, y, w, h] = numbers;
        reader.shape([[x, y], [x + w, y], [x + w, y + h], [x, y + h]]);
      }
      return;
    case "CR":
      if (numbers.length >= 3) {
        const [x, y, r] = numbers;
        reader.shape([[x, y], [x + r, y, { angle: 360 }]]);
      }
      return;
    case "SQ":
      // A square about its centre (x, y), given by half its side.
      if (numbers.length >= 3) {
        const [x, y, half] = numbers;
        reader.shape([[x - half, y - half], [x + half, y - half], [x + half, y + half], [x - half, y + half]]);
      }
      return;
    default:
      if (numbers.length >= 2 && reader.hasOpenPoints) reader.add(numbers[0], numbers[1]);
  }
}

function bareCoordinateContour(text: string, sink: ValueIssueSink | undefined, firstLineNumber: number, code: string | undefined): Contour[] {
  const points: BoardOutlinePoint[] = [];
  const pending: RecordPlace[] = [];
  splitLines(text).forEach((line, index) => {
    const fields = line.trim().split(/\s+/);
    const slots = numberSlotsOf(fields);
    if (fields.length < 2 || slots.length < 2) return;
    const place: RecordPlace = { code, lineNumber: index + firstLineNumber, line };
    if (!usableNumbers("", slots, place)) {
      pending.push(place);
      return;
    }
    const numbers = numbersOf(fields);
    points.push({ x: numbers[0], y: numbers[1], id: points.length + 1 });
  });
  if (points.length < 2) return [];
  // Named only when the pairs form a loop: a text of one refused pair is no outline.
  for (const place of pending) usableNumbers("", numberSlotsOf(place.line.trim().split(/\s+/)), { ...place, sink });
  return [{ kind: "unknown", points }];
}

export interface ReadContoursOptions {
  /** Sees the tokens of every record line (trimmed, neither empty nor a comment), so a reader
   * of the file's other records need not split it again. */
  visit?: (tokens: readonly string[]) => void;
  /** A text without contour records is read as one loop through its bare coordinate pairs
   * (outline files). Off for layer features, whose pad and line records are no loop. */
  bareCoordinateFallback?: boolean;
  /** Where the points and shapes dropped for a value not finite or too large are named. */
  sink?: ValueIssueSink;
  /** The file's line number of the text's first line, for a text cut from a longer file (1 by default). */
  firstLineNumber?: number;
  /** The code those issues carry: BOARD_COORDINATE_INVALID by default (board outlines). */
  issueCode?: string;
  /** The millimetres of the text's unit (1 by default): points closer than 0.001 mm coincide. */
  mmPerUnit?: number;
}

/** Every contour of a text, in file order, unscaled. */
export function readContours(text: string, options: ReadContoursOptions = {}): Contour[] {
  const { visit, bareCoordinateFallback = true, sink, firstLineNumber = 1, issueCode: code, mmPerUnit = 1 } = options;
  const reader = new ContourReader(mmPerUnit);
  const namedBefore = sink?.issues.length ?? 0;
  splitLines(text).forEach((raw, index) => {
    const line = raw.trim();
    if (line === "" || line.startsWith("#") || line.startsWith(";")) return;
    const tokens = tokenizeLine(line);
    readRecord(reader, tokens, { sink, code, lineNumber: index + firstLineNumber, line: raw });
    visit?.(tokens);
  });
  reader.close();
  if (reader.contours.length > 0 || !bareCoordinateFallback) return reader.contours;
  // Values the records named already are not named again by the fallback's reading.
  return bareCoordinateContour(text, sink && sink.issues.length === namedBefore ? sink : undefined, firstLineNumber, code);
}

/** The points of every contour of a text, in file order, unscaled. */
export function parseOutlineText(text: string): BoardOutlinePoint[][] {
  return readContours(text).map((contour) => contour.points);
}
