// The pixel layer of the 2D view: small footprints and holes composited in plain memory.
// At fit a large board shows tens of thousands of footprints a few pixels wide; one canvas
// call each costs far more than the pixels it touches. Instead each distinct shape (part,
// turn, side) is rasterised once per zoom by the canvas itself, through the very transform
// of `itemMatrix`, read back as a coverage mask, and stamped at each component's pixel
// position with its colour. Holes are stamped the same way, one mask per diameter.
import type { Footprint } from "./footprint";
import type { Matrix, Scene, SceneItem, SideFilter } from "./scene";
import type { Ctx2d } from "./tracePath";
import type { ScreenSize, ViewState } from "./viewState";
import { parseColourText, type Box, type Rgba } from "../geometry";

/** A drilled hole as the view draws it: its centre and diameter in board millimetres. */
export interface HolePoint {
  x: number;
  y: number;
  dia: number;
}

/** A coverage mask (or an RGBA picture) and where its top-left pixel sits relative to the origin. */
export interface PixelMask {
  ox: number;
  oy: number;
  width: number;
  height: number;
  /** One coverage byte per pixel (tint masks) or one packed RGBA word per pixel (picture masks). */
  data: Uint8Array | Uint32Array;
}

/** Shapes wider or taller than this on screen go through the canvas instead. */
export const PIXEL_MASK_MAX_SIDE_PX = 64;

const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

/** RGBA bytes as one 32-bit word in memory order. */
export function packRgba(r: number, g: number, b: number, a: number): number {
  return LITTLE_ENDIAN ? ((a << 24) | (b << 16) | (g << 8) | r) >>> 0 : ((r << 24) | (g << 16) | (b << 8) | a) >>> 0;
}


/** The colour at each coverage 0..255 (alpha scaled by coverage), packed. */
export function tintTable(color: Rgba): Uint32Array {
  const table = new Uint32Array(256);
  for (let coverage = 1; coverage < 256; coverage += 1) table[coverage] = packRgba(color[0], color[1], color[2], Math.round((color[3] * coverage) / 255));
  return table;
}

/**
 * Source over destination, not premultiplied: a transparent destination takes the source
 * as it is, anything else is mixed. Returns the packed result.
 */
export function blendWords(source: number, destination: number): number {
  if (destination === 0) return source;
  // Byte positions of red, green, blue and alpha within the word.
  const sa8 = LITTLE_ENDIAN ? source >>> 24 : source & 255;
  if (sa8 === 255) return source;
  if (sa8 === 0) return destination;
  const da8 = LITTLE_ENDIAN ? destination >>> 24 : destination & 255;
  const sa = sa8 / 255;
  const keep = (da8 / 255) * (1 - sa);
  const outA = sa + keep;
  const ws = sa / outA;
  const wd = keep / outA;
  const shift = LITTLE_ENDIAN ? 0 : 24;
  const step = LITTLE_ENDIAN ? 8 : -8;
  const r = Math.round(((source >>> shift) & 255) * ws + ((destination >>> shift) & 255) * wd);
  const g = Math.round(((source >>> (shift + step)) & 255) * ws + ((destination >>> (shift + step)) & 255) * wd);
  const b = Math.round(((source >>> (shift + 2 * step)) & 255) * ws + ((destination >>> (shift + 2 * step)) & 255) * wd);
  return packRgba(r, g, b, Math.round(outA * 255));
}

/**
 * Stamps a coverage mask, coloured by `table` (from `tintTable`), with its origin at pixel
 * (x, y) of a packed RGBA buffer of the given width and height, clipped to it. Mutates `target`.
 */
export function stampTint(target: Uint32Array, width: number, height: number, mask: PixelMask, x: number, y: number, table: Uint32Array): void {
  const left = x + mask.ox;
  const top = y + mask.oy;
  const maskWidth = mask.width;
  const x0 = left < 0 ? -left : 0;
  const y0 = top < 0 ? -top : 0;
  const x1 = Math.min(maskWidth, width - left);
  const y1 = Math.min(mask.height, height - top);
  const data = mask.data;
  for (let row = y0; row < y1; row += 1) {
    let source = row * maskWidth + x0;
    let at = (top + row) * width + left + x0;
    for (let column = x0; column < x1; column += 1, source += 1, at += 1) {
      const coverage = data[source];
      if (coverage === 0) continue;
      const destination = target[at];
      target[at] = destination === 0 ? table[coverage] : blendWords(table[coverage], destination);
    }
  }
}

/** Stamps a packed RGBA picture mask with its origin at pixel (x, y), clipped. Mutates `target`. */
export function stampPicture(target: Uint32Array, width: number, height: number, mask: PixelMask, x: number, y: number): void {
  const left = x + mask.ox;
  const top = y + mask.oy;
  const maskWidth = mask.width;
  const x0 = left < 0 ? -left : 0;
  const y0 = top < 0 ? -top : 0;
  const x1 = Math.min(maskWidth, width - left);
  const y1 = Math.min(mask.height, height - top);
  const data = mask.data as Uint32Array;
  for (let row = y0; row < y1; row += 1) {
    let source = row * maskWidth + x0;
    let at = (top + row) * width + left + x0;
    for (let column = x0; column < x1; column += 1, source += 1, at += 1) {
      const word = data[source];
      if (word === 0) continue;
      const destination = target[at];
      target[at] = destination === 0 ? word : blendWords(word, destination);
    }
  }
}

/**
 * Pixel extent of a local box through the linear part (a, b, c, d) of a screen transform:
 * every pixel the box touches, and one more on each side for antialiasing.
 */
export function maskExtent(box: Box, a: number, b: number, c: number, d: number): { ox: number; oy: number; width: number; height: number } {
  const x0 = a * box.minX + c * box.minY;
  const x1 = a * box.maxX + c * box.minY;
  const x2 = a * box.maxX + c * box.maxY;
  const x3 = a * box.minX + c * box.maxY;
  const y0 = b * box.minX + d * box.minY;
  const y1 = b * box.maxX + d * box.minY;
  const y2 = b * box.maxX + d * box.maxY;
  const y3 = b * box.minX + d * box.maxY;
  const ox = Math.floor(Math.min(x0, x1, x2, x3)) - 1;
  const oy = Math.floor(Math.min(y0, y1, y2, y3)) - 1;
  return { ox, oy, width: Math.ceil(Math.max(x0, x1, x2, x3)) + 2 - ox, height: Math.ceil(Math.max(y0, y1, y2, y3)) + 2 - oy };
}

/**
 * A mask from read-back RGBA pixels, cut down to the rows and columns that hold anything:
 * coverage bytes (alpha only) or packed RGBA words.
 */
export function trimMask(
  extent: { ox: number; oy: number; width: number; height: number },
  pixels: Uint8ClampedArray | Uint8Array,
  coverageOnly: boolean,
  stride = extent.width,
  left = 0,
  top = 0,
): PixelMask {
  const { width, height } = extent;
  let minX = width;
  let minY = height;
  let maxX = -1;
  let maxY = -1;
  for (let row = 0; row < height; row += 1) {
    for (let column = 0; column < width; column += 1) {
      if (pixels[((row + top) * stride + column + left) * 4 + 3] === 0) continue;
      if (column < minX) minX = column;
      if (column > maxX) maxX = column;
      if (row < minY) minY = row;
      if (row > maxY) maxY = row;
    }
  }
  const trimmedWidth = Math.max(0, maxX - minX + 1);
  const trimmedHeight = Math.max(0, maxY - minY + 1);
  const data = coverageOnly ? new Uint8Array(trimmedWidth * trimmedHeight) : new Uint32Array(trimmedWidth * trimmedHeight);
  for (let row = 0; row < trimmedHeight; row += 1) {
    for (let column = 0; column < trimmedWidth; column += 1) {
      const at = ((row + minY + top) * stride + column + minX + left) * 4;
      data[row * trimmedWidth + column] = coverageOnly ? pixels[at + 3] : packRgba(pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]);
    }
  }
  return { ox: extent.ox + (trimmedWidth > 0 ? minX : 0), oy: extent.oy + (trimmedHeight > 0 ? minY : 0), width: trimmedWidth, height: trimmedHeight, data };
}

/** A shape to make a mask of: its footprint and the linear part of its screen transform. */
export interface ShapeRequest {
  shapeId: number;
  footprint: Footprint;
  a: number;
  b: number;
  c: number;
  d: number;
}

/** A scratch 2D context that masks are rasterised in and read back from. */
export interface ScratchContext {
  canvas: { width: number; height: number };
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void;
  clearRect(x: number, y: number, w: number, h: number): void;
  getImageData(x: number, y: number, w: number, h: number): ImageData;
}

/** Height of the rows that shapes of these extents fill, packed left to right in rows `width` wide. */
function packedHeight(entries: readonly { extent: { width: number; height: number } }[], width: number): number {
  let x = 0;
  let y = 0;
  let rowHeight = 0;
  for (const { extent } of entries) {
    if (x + extent.width > width) {
      x = 0;
      y += rowHeight;
      rowHeight = 0;
    }
    x += extent.width;
    rowHeight = Math.max(rowHeight, extent.height);
  }
  return y + rowHeight;
}

/** Zoom levels whose masks are kept: zooming in and back out finds them ready. */
export const MASK_ZOOM_LEVELS_KEPT = 4;

interface MaskLevel {
  shapes: (PixelMask | null | undefined)[];
  pictures: Map<string | number, PixelMask | null>;
}

function emptyLevel(): MaskLevel {
  return { shapes: [], pictures: new Map() };
}

/**
 * Masks of the current zoom: tint masks per shape id, picture masks per key (holes).
 * The masks of the last few zooms are kept; all are dropped when the scene is replaced.
 */
export class MaskStore {
  private zoom = Number.NaN;
  private shapes: (PixelMask | null | undefined)[] = [];
  private pictures = new Map<string | number, PixelMask | null>();
  /** Levels by zoom, least recently used first; the current one included. */
  private readonly levels = new Map<number, MaskLevel>();

  constructor(
    private readonly scratch: () => ScratchContext | null,
    /** A context to rasterise many masks on, `height` rows tall where it can be (capped). */
    private readonly atlas: (height: number) => ScratchContext | null = () => null,
  ) {}

  /**
   * Makes the masks of many shapes at once: they are rasterised side by side on one atlas
   * and read back together, as one read-back costs far more than the pixels it carries.
   */
  prepareShapes(requests: readonly ShapeRequest[], fillFootprint: (context: ScratchContext, footprint: Footprint) => void): void {
    if (requests.length <= 1) return;
    const pending: { request: ShapeRequest; extent: ReturnType<typeof maskExtent> }[] = [];
    for (const request of requests) {
      if (this.shapes[request.shapeId] !== undefined) continue;
      const { a, b, c, d } = request;
      const extent = maskExtent(request.footprint.box, a, b, c, d);
      if (extent.width > PIXEL_MASK_MAX_SIDE_PX || extent.height > PIXEL_MASK_MAX_SIDE_PX) this.shapes[request.shapeId] = null;
      else pending.push({ request, extent });
    }
    if (pending.length === 0) return;
    const neededHeight = packedHeight(pending, MASK_ATLAS_SIDE_PX);
    const context = this.atlas(neededHeight);
    if (!context) return;
    const atlasWidth = context.canvas.width;
    const atlasHeight = context.canvas.height;
    // Only the rows this batch can use are cleared: the rest may never have been touched.
    const clearHeight = Math.min(atlasHeight, neededHeight);
    let placed: { request: ShapeRequest; extent: ReturnType<typeof maskExtent>; x: number; y: number }[] = [];
    let x = 0;
    let y = 0;
    let rowHeight = 0;
    const flush = () => {
      if (placed.length === 0) return;
      const usedHeight = y + rowHeight;
      const pixels = context.getImageData(0, 0, atlasWidth, usedHeight).data;
      for (const entry of placed) this.shapes[entry.request.shapeId] = trimMask(entry.extent, pixels, true, atlasWidth, entry.x, entry.y);
      placed = [];
      x = 0;
      y = 0;
      rowHeight = 0;
    };
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, atlasWidth, clearHeight);
    for (const { request, extent } of pending) {
      const { a, b, c, d } = request;
      if (x + extent.width > atlasWidth) {
        x = 0;
        y += rowHeight;
        rowHeight = 0;
      }
      if (y + extent.height > atlasHeight) {
        flush();
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.clearRect(0, 0, atlasWidth, clearHeight);
      }
      context.setTransform(a, b, c, d, x - extent.ox, y - extent.oy);
      fillFootprint(context, request.footprint);
      placed.push({ request, extent, x, y });
      x += extent.width;
      rowHeight = Math.max(rowHeight, extent.height);
    }
    flush();
  }

  /** Starts a frame at a zoom; masks of another zoom are dropped. */
  begin(zoom: number): void {
    if (zoom === this.zoom) return;
    this.zoom = zoom;
    const level = this.levels.get(zoom) ?? emptyLevel();
    this.levels.delete(zoom);
    this.levels.set(zoom, level);
    while (this.levels.size > MASK_ZOOM_LEVELS_KEPT) this.levels.delete(this.levels.keys().next().value as number);
    this.shapes = level.shapes;
    this.pictures = level.pictures;
  }

  clear(): void {
    this.zoom = Number.NaN;
    this.levels.clear();
    this.shapes = [];
    this.pictures = new Map();
  }

  private render(
    extent: { ox: number; oy: number; width: number; height: number },
    draw: (context: ScratchContext) => void,
    coverageOnly: boolean,
  ): PixelMask | null {
    if (extent.width > PIXEL_MASK_MAX_SIDE_PX || extent.height > PIXEL_MASK_MAX_SIDE_PX) return null;
    const context = this.scratch();
    if (!context) return null;
    if (context.canvas.width < extent.width || context.canvas.height < extent.height) return null;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, extent.width, extent.height);
    draw(context);
    const pixels = context.getImageData(0, 0, extent.width, extent.height).data;
    return trimMask(extent, pixels, coverageOnly);
  }

  /** The mask of a shape at this zoom: undefined when not made yet, null when too large. */
  known(shapeId: number): PixelMask | null | undefined {
    return this.shapes[shapeId];
  }

  /**
   * The tint mask of a shape whose local-to-screen linear part is (a, b, c, d); null when it
   * is too large for the pixel layer. `fillFootprint` fills the footprint in local coordinates.
   */
  shape(shapeId: number, footprint: Footprint, a: number, b: number, c: number, d: number, fillFootprint: (context: ScratchContext, footprint: Footprint) => void): PixelMask | null {
    const known = this.shapes[shapeId];
    if (known !== undefined) return known;
    const extent = maskExtent(footprint.box, a, b, c, d);
    const mask = this.render(
      extent,
      (context) => {
        context.setTransform(a, b, c, d, -extent.ox, -extent.oy);
        fillFootprint(context, footprint);
      },
      true,
    );
    this.shapes[shapeId] = mask;
    return mask;
  }

  /** A picture mask of the given extent under `key`; null when too large. */
  picture(key: string | number, extent: { ox: number; oy: number; width: number; height: number }, draw: (context: ScratchContext) => void): PixelMask | null {
    const known = this.pictures.get(key);
    if (known !== undefined) return known;
    const mask = this.render(extent, draw, false);
    this.pictures.set(key, mask);
    return mask;
  }
}

/**
 * `tint` of each fill. Fills come from a handful of colours, each held as one string, so
 * most entries equal one of the last two colours seen: those skip the lookup.
 */
export function tintsOfFills(fills: readonly string[], tint: (fill: string) => Uint32Array | null): (Uint32Array | null)[] {
  const tints: (Uint32Array | null)[] = new Array(fills.length);
  let lastFill: string | undefined;
  let lastTable: Uint32Array | null = null;
  let otherFill: string | undefined;
  let otherTable: Uint32Array | null = null;
  for (let index = 0; index < fills.length; index += 1) {
    const fill = fills[index];
    if (fill !== lastFill) {
      const table: Uint32Array | null = fill === otherFill ? otherTable : tint(fill);
      otherFill = lastFill;
      otherTable = lastTable;
      lastFill = fill;
      lastTable = table;
    }
    tints[index] = lastTable;
  }
  return tints;
}

/** Width and greatest height of the canvas that many masks are rasterised on at once. */
const MASK_ATLAS_SIDE_PX = 1024;
const MASK_ATLAS_MIN_HEIGHT_PX = 64;

/**
 * The pixel layer's buffer and its way onto the canvas: a canvas-sized RGBA buffer that
 * small holes and footprints are stamped into, then drawn over the canvas in one call.
 */
export class PixelLayer {
  readonly masks: MaskStore;
  private buffer: ImageData | null = null;
  private words: Uint32Array | null = null;
  private layer: { canvas: OffscreenCanvas; context: OffscreenCanvasRenderingContext2D } | null = null;
  private scratch: OffscreenCanvasRenderingContext2D | null | undefined;
  private readonly tints = new Map<string, Uint32Array | null>();

  /** Null where the engine has no offscreen canvas: everything then goes through the canvas. */
  static create(): PixelLayer | null {
    return typeof OffscreenCanvas === "function" && typeof ImageData === "function" ? new PixelLayer() : null;
  }

  private atlas: OffscreenCanvasRenderingContext2D | null | undefined;

  private constructor() {
    this.masks = new MaskStore(
      () => this.scratchContext(),
      (height) => this.atlasContext(height),
    );
  }

  /**
   * The atlas, at least `height` rows tall up to its cap: it starts small and grows, since a
   * canvas's memory is slow to touch the first time and masks at fit need only a few rows.
   */
  private atlasContext(height: number): OffscreenCanvasRenderingContext2D | null {
    const wanted = Math.min(MASK_ATLAS_SIDE_PX, Math.max(MASK_ATLAS_MIN_HEIGHT_PX, 2 ** Math.ceil(Math.log2(Math.max(1, height)))));
    if (this.atlas === undefined) {
      try {
        this.atlas = new OffscreenCanvas(MASK_ATLAS_SIDE_PX, wanted).getContext("2d", { willReadFrequently: true });
      } catch {
        this.atlas = null;
      }
    } else if (this.atlas && this.atlas.canvas.height < wanted) {
      this.atlas.canvas.height = wanted;
    }
    return this.atlas ?? null;
  }

  private scratchContext(): OffscreenCanvasRenderingContext2D | null {
    if (this.scratch === undefined) {
      try {
        const canvas = new OffscreenCanvas(PIXEL_MASK_MAX_SIDE_PX, PIXEL_MASK_MAX_SIDE_PX);
        this.scratch = canvas.getContext("2d", { willReadFrequently: true });
      } catch {
        this.scratch = null;
      }
    }
    return this.scratch ?? null;
  }

  private lastFills: readonly string[] | null = null;
  private lastTints: (Uint32Array | null)[] = [];

  /** The tint table of each entry of a fill list, kept while the same list comes again. */
  tintsFor(fills: readonly string[]): (Uint32Array | null)[] {
    if (fills !== this.lastFills) {
      this.lastFills = fills;
      this.lastTints = tintsOfFills(fills, (fill) => this.tint(fill));
    }
    return this.lastTints;
  }

  /** The coverage-to-colour table of a CSS colour; null when it does not read. */
  tint(css: string): Uint32Array | null {
    let table = this.tints.get(css);
    if (table === undefined) {
      const color = parseColourText(css);
      table = color ? tintTable(color) : null;
      this.tints.set(css, table);
    }
    return table;
  }

  /** A cleared buffer of the canvas size, or null when none can be had. */
  begin(size: ScreenSize, zoom: number): PixelBuffer | null {
    this.masks.begin(zoom);
    if (size.width <= 0 || size.height <= 0) return null;
    try {
      if (!this.buffer || this.buffer.width !== size.width || this.buffer.height !== size.height) this.resize(size);
      else this.words?.fill(0);
    } catch {
      this.buffer = null;
      this.layer = null;
    }
    return this.layer && this.words ? { words: this.words, width: size.width, height: size.height } : null;
  }

  /**
   * New buffers of the canvas size, each written once here: memory is slow to touch the
   * first time, and this keeps that out of the first frame that draws a board (the canvas
   * gets its size, and a first empty picture, before a project arrives).
   */
  private resize(size: ScreenSize): void {
    this.buffer = new ImageData(size.width, size.height);
    this.words = new Uint32Array(this.buffer.data.buffer);
    this.words.fill(0);
    const canvas = new OffscreenCanvas(size.width, size.height);
    const context = canvas.getContext("2d", { willReadFrequently: true });
    this.layer = context ? { canvas, context } : null;
    // The first full frame keeps its holes in this one; any further layer is made when needed.
    this.holeLayers = [];
    this.spareHoleWords = [new Uint32Array(this.words.length).fill(0)];
  }

  /** Draws the buffer over the canvas. */
  finish(ctx: Ctx2d): void {
    if (!this.buffer || !this.layer) return;
    this.layer.context.putImageData(this.buffer, 0, 0);
    this.blit(ctx, 0, 0);
  }

  /** Draws the last finished layer again, moved by whole pixels. */
  blit(ctx: Ctx2d, dx: number, dy: number): void {
    if (!this.layer) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(this.layer.canvas, dx, dy);
  }

  /** What the last full frame drew, when it held everything there is to draw. */
  complete: CompleteFrame | null = null;
  /** Time of the last full redraw (ms). */
  lastFullMs = 0;

  /** Draws the last finished layer through a scaling transform. */
  blitScaled(ctx: Ctx2d, matrix: Matrix): void {
    if (!this.layer) return;
    ctx.setTransform(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    ctx.drawImage(this.layer.canvas, 0, 0);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
  }

  /** Stamped holes of the last few views, newest last. */
  private holeLayers: HoleLayer[] = [];
  /** Buffers of the canvas size for `keepHoles`, made with the pixel buffer. */
  private spareHoleWords: Uint32Array[] = [];

  /**
   * Puts the holes stamped for this very view (same hole list, zoom, centre and size) into
   * `buffer` and their stats into `stats`; false when there are none kept.
   */
  restoreHoles(holes: readonly HolePoint[], view: ViewState, buffer: PixelBuffer, stats: { stamped: number; incomplete: boolean }): boolean {
    const layer = this.holeLayers.find((entry) => entry.holes === holes && entry.zoom === view.zoom && entry.cx === view.cx && entry.cy === view.cy && entry.width === buffer.width && entry.height === buffer.height);
    if (!layer) return false;
    buffer.words.set(layer.words);
    stats.stamped = layer.stamped;
    stats.incomplete = layer.incomplete;
    return true;
  }

  /** Keeps the holes just stamped into `buffer` (and nothing else yet) for `restoreHoles`. */
  keepHoles(holes: readonly HolePoint[], view: ViewState, buffer: PixelBuffer, stats: { stamped: number; incomplete: boolean }): void {
    const reused = this.holeLayers.length >= HOLE_LAYERS_KEPT ? this.holeLayers.shift()?.words : this.spareHoleWords.pop();
    const words = reused && reused.length === buffer.words.length ? reused : new Uint32Array(buffer.words.length);
    words.set(buffer.words);
    this.holeLayers.push({ holes, zoom: view.zoom, cx: view.cx, cy: view.cy, width: buffer.width, height: buffer.height, words, stamped: stats.stamped, incomplete: stats.incomplete });
  }

  clear(): void {
    this.masks.clear();
    this.complete = null;
    for (const layer of this.holeLayers) this.spareHoleWords.push(layer.words);
    this.holeLayers = [];
  }
}

/** Views whose stamped holes are kept (each a canvas-sized buffer). */
const HOLE_LAYERS_KEPT = 2;

interface HoleLayer {
  holes: readonly HolePoint[];
  zoom: number;
  cx: number;
  cy: number;
  width: number;
  height: number;
  words: Uint32Array;
  stamped: number;
  incomplete: boolean;
}

/**
 * A frame whose pixel layer holds every visible component and hole, none cut at its edge:
 * at the same zoom and inputs, a moved view is that layer moved by whole pixels.
 */
export interface CompleteFrame {
  scene: Scene;
  fills: readonly string[];
  selected: ReadonlySet<string>;
  sideFilter: SideFilter;
  holes: readonly HolePoint[];
  zoom: number;
  cx: number;
  cy: number;
  width: number;
  height: number;
  /** Drawn over the layer each frame: selected, large or vector footprints, and labels. */
  overLayer: SceneItem[];
  labelled: SceneItem[];
}

/** The pixel layer's packed RGBA words for one frame. */
export interface PixelBuffer {
  words: Uint32Array;
  width: number;
  height: number;
}
