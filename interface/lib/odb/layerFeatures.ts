// The drawn features of each layer of an ODB++ product's main step, as filled shapes in board
// millimetres: pads and lines take the size and shape of their symbols (standard ones by name,
// user symbols from the product's symbols/ folder), arcs are drawn with their symbol along the
// arc, surfaces with their islands and holes, and each feature adds or clears material in
// file order by its own polarity. On area and stiffener layers a closed outline of lines and
// arcs drawn one after another also fills what it encloses. The reader scans the text itself: a large layer has
// hundreds of thousands of records.

import { entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { DrawingTooLargeError, FeatureDrawing, RING_MODE, padPlacement, type AreaRing, type Placement, type RingModeCode } from "./featureDrawing";
import { drawsEnclosedAreas } from "../stackup/layerKind";
import { standardSymbolShape, symbolExtent, symbolUnitOf, type SymbolShape } from "./featureSymbols";
import { asProduct, layerOfPath, ODB_PATHS, type FileUnit, type OdbProduct } from "./product";
import { placedText } from "./odbText";
import { boardLoopsOfText } from "./outline";
import type { BoardOutlinePoint } from "../model/types";
import { arcSweepBetween, END_MEETING_TOLERANCE, PathChain, sampleArc, type ArcTolerance } from "../geometry";
import { forEachLineSpan } from "../core/textLines";
import { isSymbolTableLine, readSymbolLine, undefinedSymbolText, unreadSymbolLineText } from "./symbolTable";

export interface LayerDrawing {
  drawing: FeatureDrawing;
  /** The matrix gives the layer POLARITY NEGATIVE: its features mark where its material is not. */
  negative: boolean;
  /** Symbol names its features use that are neither standard nor in the product's symbols/ folder. */
  unknownSymbols: ReadonlySet<string>;
  /**
   * What its files (and the user symbols they place, the first time one is read) hold that is
   * not drawn, naming file and line: symbol table lines that give no symbol, and features
   * whose symbol number the table does not define.
   */
  warnings: readonly string[];
}

export interface OdbLayerFeatures {
  /**
   * The layers the product holds: every layer folder of its main step, in archive order,
   * then the matrix's board layers that have no folder. A layer without features file, or
   * with an empty one, is held and has no material.
   */
  readonly layers: readonly string[];
  /** The layer's drawing (read once, on first asking). */
  drawing(layer: string): LayerDrawing;
  /**
   * The layer's own profile (steps/{step}/layers/{layer}/profile, as the board's is read: its
   * contours in mm, nested holes removed), where the product gives the layer one that holds a
   * loop; undefined where the board's profile serves the layer.
   */
  profile(layer: string): BoardOutlinePoint[][] | undefined;
}

/** A drawn arc's straight pieces: within 5 µm of the arc (far below any map cell), none wider than 10 degrees. */
export const FEATURE_ARC_TOLERANCE: ArcTolerance = { chordErrorMm: 0.005, widestPieceDeg: 10 };
/** How deep user symbols may place other user symbols; deeper ones (or loops) are not drawn. */
const MAX_SYMBOL_DEPTH = 4;

/** A symbol a features file names: a standard shape, a user symbol's drawing, or nothing known. */
type SymbolUse = { shape: SymbolShape } | { user: FeatureDrawing } | { unknown: string };

/** Reads user symbols by name (any case) from the product's symbols/ folder, each once. */
class UserSymbols {
  private readonly files = new Map<string, ArchiveEntry>();
  private readonly drawings = new Map<string, FeatureDrawing | null>();

  constructor(
    entries: readonly ArchiveEntry[],
    private readonly fileUnit: (text: string) => FileUnit,
  ) {
    for (const entry of entries) {
      const name = ODB_PATHS.symbolFeatures.exec(entry.path)?.[1]?.toLowerCase();
      if (name !== undefined && !this.files.has(name)) this.files.set(name, entry);
    }
  }

  /**
   * The symbol's drawing about its own origin in mm; null when the product has no such symbol
   * (or it places itself). What its file holds that is not drawn goes to `warnings`, once.
   */
  drawing(name: string, depth: number, warnings: string[]): FeatureDrawing | null {
    const key = name.trim().toLowerCase();
    if (this.drawings.has(key)) return this.drawings.get(key) ?? null;
    const entry = this.files.get(key);
    if (!entry || depth >= MAX_SYMBOL_DEPTH) return null;
    // Marked before reading, so a symbol that places itself finds nothing.
    this.drawings.set(key, null);
    const text = entryText(entry);
    const drawing = new FeatureDrawing();
    new FeaturesReader(this, this.fileUnit(text), drawing, { depth: depth + 1, unknown: new Set(), path: entry.path, warnings }, false).read(text);
    this.drawings.set(key, drawing);
    return drawing;
  }
}

const CODE = { space: 32, semicolon: 59, minus: 45, plus: 43, dot: 46, zero: 48, nine: 57 } as const;

/**
 * The decimal number of text[start, end), as the format writes them (sign, digits, fraction,
 * exponent); NaN for anything else. Worked out from the characters: a layer's hundreds of
 * thousands of coordinates would otherwise each be cut out as a string first.
 */
function decimalAt(text: string, start: number, end: number): number {
  let at = start;
  let sign = 1;
  let code = text.charCodeAt(at);
  if (code === CODE.minus || code === CODE.plus) {
    if (code === CODE.minus) sign = -1;
    code = text.charCodeAt(++at);
  }
  let whole = 0;
  let digits = 0;
  while (code >= CODE.zero && code <= CODE.nine) {
    whole = whole * 10 + (code - CODE.zero);
    digits += 1;
    code = text.charCodeAt(++at);
  }
  let fraction = 0;
  let scale = 1;
  if (code === CODE.dot) {
    code = text.charCodeAt(++at);
    while (code >= CODE.zero && code <= CODE.nine) {
      fraction = fraction * 10 + (code - CODE.zero);
      scale *= 10;
      digits += 1;
      code = text.charCodeAt(++at);
    }
  }
  // Exponents, long fractions and odd forms go the slow, exact way.
  if (at !== end || digits === 0 || digits > 15) {
    const value = Number(text.slice(start, end));
    return digits > 0 && Number.isFinite(value) ? value : Number.NaN;
  }
  return sign * (whole + fraction / scale);
}

/** The points of an arc from (x0, y0) to (x1, y1) about (cx, cy), both ends included; a start on the end is a full turn. */
function arcPath(x0: number, y0: number, x1: number, y1: number, cx: number, cy: number, clockwise: boolean): number[] {
  const radius = Math.hypot(x0 - cx, y0 - cy);
  const start = Math.atan2(y0 - cy, x0 - cx);
  const sweep = arcSweepBetween({ x: x0, y: y0 }, { x: x1, y: y1 }, cx, cy, !clockwise);
  const points = [x0, y0];
  sampleArc({ cx, cy, radius, start, sweep }, FEATURE_ARC_TOLERANCE, (x, y) => points.push(x, y));
  points.push(x1, y1);
  return points;
}

/** The outline a box of half sizes (hw, hh) sweeps from one point to another: the hull of the two boxes. */
function sweptBox(x0: number, y0: number, x1: number, y1: number, hw: number, hh: number): number[] {
  const corners: [number, number][] = [];
  for (const [x, y] of [
    [x0, y0],
    [x1, y1],
  ]) {
    corners.push([x - hw, y - hh], [x + hw, y - hh], [x + hw, y + hh], [x - hw, y + hh]);
  }
  corners.sort((p, q) => p[0] - q[0] || p[1] - q[1]);
  const cross = (o: number[], a: number[], b: number[]) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  const hull: [number, number][] = [];
  for (const pass of [corners, [...corners].reverse()]) {
    const start = hull.length;
    for (const point of pass) {
      while (hull.length >= start + 2 && cross(hull[hull.length - 2], hull[hull.length - 1], point) <= 0) hull.pop();
      hull.push(point);
    }
    hull.pop();
  }
  return hull.flat();
}

/** Where a reader of one features file says what it does not draw. */
interface ReaderNotes {
  /** How deep in user symbols placing user symbols the file is read (0 for a layer's file). */
  depth: number;
  /** Names of symbols neither standard nor the product's own. */
  unknown: Set<string>;
  /** The file's path, for the warnings. */
  path: string;
  warnings: string[];
}

/** One features text read into a drawing (a layer's, or a user symbol's about its origin). */
class FeaturesReader {
  private readonly symbols = new Map<number, SymbolUse>();
  private text = "";
  /** Where the words of the record being read start and end in the text. */
  private starts = new Int32Array(32);
  private ends = new Int32Array(32);
  private words = 0;
  private readonly scale: number;
  private readonly unitWord: string;
  /** The surface being read: its polarity and the rings so far. */
  private surface: { positive: boolean; rings: AreaRing[] } | null = null;
  private ring: { mode: RingModeCode; points: number[] } | null = null;
  /** Where outlines are joined into the areas they close (area and stiffener layers only), and the polarity of the chain's last path. */
  private readonly outlines: PathChain | null;
  private outlinePositive = true;
  /** The line being read (0-based), and the first feature whose symbol the table does not define with how many there are. */
  private lineIndex = 0;
  private undefinedSymbol: { lineNumber: number; serial: string; what: string } | null = null;
  private undefinedCount = 0;

  constructor(
    private readonly userSymbols: UserSymbols,
    unit: FileUnit,
    private readonly out: FeatureDrawing,
    private readonly notes: ReaderNotes,
    fillsOutlines: boolean,
  ) {
    this.scale = unit.factor;
    this.unitWord = unit.word;
    // Ends meet within the tolerance in the file's own unit.
    this.outlines = fillsOutlines ? new PathChain(END_MEETING_TOLERANCE * unit.factor) : null;
  }

  read(text: string): void {
    this.text = text;
    forEachLineSpan(text, (start, end, index) => {
      this.lineIndex = index;
      if (isSymbolTableLine(text, start, end)) this.defineSymbol(text.slice(start, end));
      else {
        this.split(start, end);
        if (this.words > 0) this.record();
      }
    });
    this.endSurface();
    const first = this.undefinedSymbol;
    if (first) this.notes.warnings.push(placedText(this.notes.path, first.lineNumber, undefinedSymbolText(first, this.undefinedCount)));
  }

  /** The blank-separated words of text[from, to) up to the record's attributes (";"). */
  private split(from: number, to: number): void {
    const text = this.text;
    let words = 0;
    let at = from;
    while (at < to) {
      let code = text.charCodeAt(at);
      while (at < to && code <= CODE.space) code = text.charCodeAt(++at);
      if (at >= to || code === CODE.semicolon) break;
      if (words === this.starts.length) this.grow();
      this.starts[words] = at;
      while (at < to && code > CODE.space && code !== CODE.semicolon) code = text.charCodeAt(++at);
      this.ends[words++] = at;
      if (code === CODE.semicolon) break;
    }
    this.words = words;
  }

  private grow(): void {
    const starts = new Int32Array(this.starts.length * 2);
    const ends = new Int32Array(this.ends.length * 2);
    starts.set(this.starts);
    ends.set(this.ends);
    this.starts = starts;
    this.ends = ends;
  }

  private word(index: number): string | undefined {
    return index < this.words ? this.text.slice(this.starts[index], this.ends[index]) : undefined;
  }

  /** The first letter of word `index`, upper-cased; 0 when there is no such word. */
  private letter(index: number): number {
    return index < this.words ? this.text.charCodeAt(this.starts[index]) & ~32 : 0;
  }

  private number(index: number): number {
    return index < this.words ? decimalAt(this.text, this.starts[index], this.ends[index]) : Number.NaN;
  }

  /** A length of the file in millimetres. */
  private x(index: number): number {
    return this.number(index) * this.scale;
  }

  /** Word `index` names negative polarity. */
  private isNegative(index: number): boolean {
    return this.letter(index) === 78 /* N */ && this.ends[index] - this.starts[index] === 1;
  }

  private record(): void {
    const text = this.text;
    const start = this.starts[0];
    const length = this.ends[0] - start;
    const first = text.charCodeAt(start);
    if (length === 1) {
      if (first === 76 /* L */) this.line();
      else if (first === 65 /* A */) this.arc();
      else if (first === 80 /* P */) {
        this.outlines?.restart();
        this.pad();
      } else if (first === 83 /* S */ && this.words >= 2) {
        this.outlines?.restart();
        this.beginSurface(!this.isNegative(1));
      }
      return;
    }
    if (length !== 2) return;
    const second = text.charCodeAt(start + 1);
    if (first === 83 /* S */ && second === 69 /* E */) this.endSurface();
    else if (first !== 79 /* O */) return;
    else if (second === 83 /* S */) this.ringPoint(1, 2);
    else if (second === 67 /* C */) this.ringArc();
    else if (second === 66 /* B */) {
      this.beginRing(this.letter(3));
      this.ringPoint(1, 2);
    } else if (second === 69 /* E */) this.endRing();
  }

  /** A line of the symbol table (`readSymbolLine`); one that gives no symbol is said. */
  private defineSymbol(line: string): void {
    const read = readSymbolLine(line);
    const notes = this.notes;
    if (!read) {
      notes.warnings.push(placedText(notes.path, this.lineIndex + 1, unreadSymbolLineText(line, "the features drawn with it are not drawn")));
      return;
    }
    const shape = standardSymbolShape(read.name, symbolUnitOf(this.unitWord, read.unitMark));
    if (shape) {
      this.symbols.set(read.serial, { shape });
      return;
    }
    const user = this.userSymbols.drawing(read.name, notes.depth, notes.warnings);
    this.symbols.set(read.serial, user ? { user } : { unknown: read.name });
  }

  /**
   * The symbol named by word `index` of a feature (`what`: "pad", "line", "arc"): a standard
   * shape or a user symbol; undefined for an unknown one, and for a number the table does
   * not define, which is counted for the file's warning.
   */
  private symbol(index: number, what: string): { shape: SymbolShape } | { user: FeatureDrawing } | undefined {
    const use = this.symbols.get(this.number(index));
    if (!use) {
      this.undefinedCount += 1;
      this.undefinedSymbol ??= { lineNumber: this.lineIndex + 1, serial: this.word(index) ?? "", what };
      return undefined;
    }
    if ("unknown" in use) {
      this.notes.unknown.add(use.unknown);
      return undefined;
    }
    return use;
  }

  /** P x y sym pol dcode orient [angle], or P x y -1 sym resize pol dcode orient [angle]. */
  private pad(): void {
    if (this.words < 4) return;
    const resized = this.number(3) === -1;
    const at = resized ? 5 : 3;
    const use = this.symbol(resized ? 4 : 3, "pad");
    if (!use) return;
    const resize = resized ? this.number(5) : 1;
    const positive = !this.isNegative(at + 1);
    // 0 to 3: quarter turns; 4 to 7: the same, mirrored; 8 and 9: the angle that follows, plain or mirrored.
    const orient = this.number(at + 3);
    const angle = orient === 8 || orient === 9 ? this.number(at + 4) : ((Number.isFinite(orient) ? orient : 0) % 4) * 90;
    const mirror = orient === 9 || (orient >= 4 && orient <= 7);
    const x = this.x(1);
    const y = this.x(2);
    if ("shape" in use && use.shape.kind === "circle" && !resized) {
      this.out.circle(positive, x, y, use.shape.radius);
      return;
    }
    const placement = padPlacement(x, y, Number.isFinite(angle) ? angle : 0, mirror, resize > 0 ? resize : 1);
    if ("user" in use) this.out.place(use.user, placement, !positive);
    else placeShape(this.out, use.shape, placement, positive);
  }

  /** L xs ys xe ye sym pol dcode */
  private line(): void {
    if (this.words < 6) return;
    const [x0, y0, x1, y1] = [this.x(1), this.x(2), this.x(3), this.x(4)];
    const pen = this.pen(5, "line");
    if (pen && pen.radius > 0) this.out.capsule(pen.positive, x0, y0, x1, y1, pen.radius);
    else if (pen) this.sweep(pen, x0, y0, x1, y1);
    if (this.outlines) this.joinOutline([x0, y0, x1, y1], !this.isNegative(6));
  }

  /** A xs ys xe ye xc yc sym pol dcode cw */
  private arc(): void {
    if (this.words < 8) return;
    const pen = this.pen(7, "arc");
    if (!pen && !this.outlines) return;
    const path = arcPath(this.x(1), this.x(2), this.x(3), this.x(4), this.x(5), this.x(6), this.letter(10) === 89 /* Y */);
    if (pen && path.every(Number.isFinite)) {
      for (let i = 2; i < path.length; i += 2) {
        if (pen.radius > 0) this.out.capsule(pen.positive, path[i - 2], path[i - 1], path[i], path[i + 1], pen.radius);
        else this.sweep(pen, path[i - 2], path[i - 1], path[i], path[i + 1]);
      }
    }
    this.joinOutline(path, !this.isNegative(8));
  }

  /**
   * A line's or arc's path on a layer whose outlines are areas: the loop it closes fills (or
   * clears, drawn negative) what it encloses, right after its last piece. Whatever its pen,
   * the outline is the path; a change of polarity or a point not finite starts a new outline.
   */
  private joinOutline(path: number[], positive: boolean): void {
    const outlines = this.outlines;
    if (!outlines) return;
    const finite = path.every(Number.isFinite);
    if (positive !== this.outlinePositive || !finite) outlines.restart();
    this.outlinePositive = positive;
    if (!finite) return;
    const loop = outlines.add(path);
    if (loop) this.out.area(positive, [{ mode: RING_MODE.set, points: loop }]);
  }

  /**
   * The pen of a line or arc from the symbol of word `symbolAt` (its polarity the next word):
   * round symbols a disc of `radius`, any other the box it fills (radius 0). None for a symbol
   * unknown or of no size.
   */
  private pen(symbolAt: number, what: string): { positive: boolean; radius: number; halfWidth: number; halfHeight: number } | null {
    const use = this.symbol(symbolAt, what);
    if (!use) return null;
    const positive = !this.isNegative(symbolAt + 1);
    const shape = "shape" in use ? use.shape : null;
    if (shape?.kind === "none") return null;
    if (shape?.kind === "circle" || shape?.kind === "annulus") {
      const radius = shape.kind === "circle" ? shape.radius : shape.outer;
      return { positive, radius, halfWidth: radius, halfHeight: radius };
    }
    const extent = shape ? symbolExtent(shape) : (use as { user: FeatureDrawing }).user.extentAboutOrigin();
    return extent.halfWidth > 0 && extent.halfHeight > 0 ? { positive, radius: 0, ...extent } : null;
  }

  /** A box pen swept from (x0, y0) to (x1, y1). */
  private sweep(pen: { positive: boolean; halfWidth: number; halfHeight: number }, x0: number, y0: number, x1: number, y1: number): void {
    this.out.area(pen.positive, [{ mode: RING_MODE.set, points: sweptBox(x0, y0, x1, y1, pen.halfWidth, pen.halfHeight) }]);
  }

  private beginSurface(positive: boolean): void {
    this.endSurface();
    this.surface = { positive, rings: [] };
  }

  /** OB x y I|H: an island fills, a hole empties, a ring of neither kind flips what it encloses. */
  private beginRing(kind: number): void {
    this.endRing();
    this.ring = { mode: kind === 73 /* I */ ? RING_MODE.set : kind === 72 /* H */ ? RING_MODE.clear : RING_MODE.toggle, points: [] };
  }

  private ringPoint(xAt: number, yAt: number): void {
    const x = this.x(xAt);
    const y = this.x(yAt);
    if (this.ring && Number.isFinite(x) && Number.isFinite(y)) this.ring.points.push(x, y);
  }

  /** OC xe ye xc yc cw: the arc from the ring's last point. */
  private ringArc(): void {
    const ring = this.ring;
    if (!ring || ring.points.length < 2) {
      this.ringPoint(1, 2);
      return;
    }
    const x0 = ring.points[ring.points.length - 2];
    const y0 = ring.points[ring.points.length - 1];
    const path = arcPath(x0, y0, this.x(1), this.x(2), this.x(3), this.x(4), this.letter(5) === 89 /* Y */);
    if (path.every(Number.isFinite)) for (let i = 2; i < path.length; i += 1) ring.points.push(path[i]);
  }

  private endRing(): void {
    const ring = this.ring;
    this.ring = null;
    if (ring && this.surface) this.surface.rings.push(ring);
  }

  private endSurface(): void {
    this.endRing();
    const surface = this.surface;
    this.surface = null;
    if (surface) this.out.area(surface.positive, surface.rings);
  }
}

/** A standard shape placed into a drawing. */
function placeShape(out: FeatureDrawing, shape: SymbolShape, placement: Placement, positive: boolean): void {
  const { a, b, c, d, tx, ty, scale } = placement;
  switch (shape.kind) {
    case "circle":
      out.circle(positive, tx, ty, shape.radius * scale);
      return;
    case "annulus":
      out.annulus(positive, tx, ty, shape.outer * scale, shape.inner * scale);
      return;
    case "capsule": {
      const [ex, ey] = shape.upright ? [0, shape.halfLength] : [shape.halfLength, 0];
      out.capsule(positive, tx - (a * ex + b * ey), ty - (c * ex + d * ey), tx + a * ex + b * ey, ty + c * ex + d * ey, shape.radius * scale);
      return;
    }
    case "rings":
      out.area(
        positive,
        shape.rings.map((ring) => {
          const points = new Float64Array(ring.points.length);
          for (let i = 0; i < ring.points.length; i += 2) {
            const x = ring.points[i];
            const y = ring.points[i + 1];
            points[i] = a * x + b * y + tx;
            points[i + 1] = c * x + d * y + ty;
          }
          return { mode: ring.mode === "set" ? RING_MODE.set : RING_MODE.clear, points };
        }),
      );
      return;
    case "none":
      return;
  }
}

/** Opens the layers of a product (or of entries not opened yet) for drawing. */
export function openLayerFeatures(input: OdbProduct | readonly ArchiveEntry[]): OdbLayerFeatures {
  const product = asProduct(input);
  const files = new Map<string, ArchiveEntry[]>();
  const layers: string[] = [];
  const seen = new Set<string>();
  const hold = (name: string) => {
    const key = name.toLowerCase();
    if (seen.has(key)) return;
    seen.add(key);
    layers.push(name);
  };
  const profiles = new Map<string, ArchiveEntry>();
  for (const entry of product.stepEntries) {
    const layer = layerOfPath(entry.path);
    if (layer === undefined) continue;
    hold(layer);
    const key = layer.toLowerCase();
    if (ODB_PATHS.layerProfile.test(entry.path)) {
      if (!profiles.has(key)) profiles.set(key, entry);
      continue;
    }
    if (!ODB_PATHS.layerFeatures.test(entry.path)) continue;
    files.set(key, [...(files.get(key) ?? []), entry]);
  }
  for (const row of product.matrixRows) if (row.context === "BOARD" && row.name !== "") hold(row.name);
  const userSymbols = new UserSymbols(product.entries, (text) => product.fileUnit(text));
  const drawings = new Map<string, LayerDrawing>();
  return {
    layers,
    drawing(layer) {
      const key = layer.toLowerCase();
      const known = drawings.get(key);
      if (known) return known;
      const layerFiles = files.get(key) ?? [];
      // A record line of some 40 characters gives five to seven numbers.
      const drawing = new FeatureDrawing(layerFiles.reduce((sum, entry) => sum + entry.data.length, 0) / 5);
      const unknownSymbols = new Set<string>();
      const warnings: string[] = [];
      const fillsOutlines = drawsEnclosedAreas(product.layerKind(layer));
      try {
        for (const entry of layerFiles) {
          const text = entryText(entry);
          const notes = { depth: 0, unknown: unknownSymbols, path: entry.path, warnings };
          new FeaturesReader(userSymbols, product.fileUnit(text), drawing, notes, fillsOutlines).read(text);
        }
      } catch (error) {
        if (error instanceof DrawingTooLargeError) throw new Error(`Layer ${layer} ${error.message}`, { cause: error });
        throw error;
      }
      const polarity = product.matrixRow(layer)?.block.get("POLARITY")?.trim().toUpperCase();
      const result: LayerDrawing = { drawing, negative: polarity === "NEGATIVE", unknownSymbols, warnings };
      drawings.set(key, result);
      return result;
    },
    profile(layer) {
      const entry = profiles.get(layer.toLowerCase());
      if (!entry) return undefined;
      const loops = boardLoopsOfText(entryText(entry), product.units);
      return loops.length > 0 ? loops : undefined;
    },
  };
}

