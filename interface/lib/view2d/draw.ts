// Draws the 2D board view on a canvas: grid, board outline, holes, components and labels.
// Components go through the scene's one local-to-screen transform (`itemMatrix`), the same
// that picking inverts, so what is drawn is what is picked. Below the vector zoom each part
// is a cached bitmap per part and colour; a bitmap that would exceed the size cap is never
// asked for, and such a part is drawn as vector paths instead.
import type { GeoPoint } from "../model/types";
import { loopFullCircle } from "../model/geometry";
import { arcSegment } from "./footprint";
import { SELECTED_FILL, SELECTED_OUTLINE } from "./heat";
import { LruCache } from "./lruCache";
import type { Footprint } from "./footprint";
import { MaskStore, PIXEL_MASK_MAX_SIDE_PX, parseCssColor, stampPicture, stampTint, tintTable, type ScratchContext, type ShapeRequest } from "./pixelLayer";
import { isFlagsVisible, itemMatrix, type Matrix, type Scene, type SceneItem, type SideFilter } from "./scene";
import type { Box, ScreenSize, ViewState } from "./viewState";

export type Ctx2d = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;
type PathTarget = Pick<Ctx2d, "moveTo" | "lineTo" | "arc" | "closePath">;

export const GRID_STEP_PX = 50;
export const GRID_COLOR = "#f3f4f6";
export const OUTLINE_COLOR = "#34a853";
export const OUTLINE_WIDTH_PX = 2;
export const HOLE_FILL = "rgba(0,0,0,0.1)";
export const HOLE_STROKE = "#94a3b8";
export const LABEL_FONT = "10px sans-serif";
export const LABEL_COLOR = "#000";
export const SELECTED_LABEL_COLOR = "#111827";
/** Above this zoom (pixels per mm) footprints are vector paths, at or below it bitmaps. */
export const VECTOR_ZOOM = 12;
/** Components whose origin lies this far outside the screen are still drawn. */
export const CULL_MARGIN_MM = 10;
export const SPRITE_PX_PER_MM = 10;
export const SPRITE_PADDING_MM = 0.5;
export const SPRITE_MIN_SIDE_PX = 2;
/**
 * Largest bitmap side and area a sprite may ask for: well inside what every browser
 * engine allows (some refuse canvases beyond 16.7 million pixels or 32767 pixels a side).
 */
export const SPRITE_MAX_SIDE_PX = 4096;
export const SPRITE_MAX_AREA_PX = 4_194_304;
/** Bounds of the sprite cache: entries and total pixels (4 bytes each). */
export const SPRITE_CACHE_MAX_ENTRIES = 2048;
export const SPRITE_CACHE_MAX_PIXELS = 16_777_216;
export const LABEL_MIN_ZOOM = 6;
export const SELECTED_LABEL_MIN_ZOOM = 3;
export const LABEL_MIN_SIDE_PX = 4;

export interface SpriteLayout {
  /** Local x (mm) of the bitmap's left edge. */
  left: number;
  /** Local y (mm) of the bitmap's top edge. */
  top: number;
  widthPx: number;
  heightPx: number;
}

/**
 * Bitmap extent of a footprint box at 10 pixels per mm: the box and the origin with half a
 * millimetre around, at least 2 pixels a side. Null when the bitmap would exceed the cap.
 */
export function spriteLayout(box: Box): SpriteLayout | null {
  const left = Math.min(box.minX, 0) - SPRITE_PADDING_MM;
  const right = Math.max(box.maxX, 0) + SPRITE_PADDING_MM;
  const bottom = Math.min(box.minY, 0) - SPRITE_PADDING_MM;
  const top = Math.max(box.maxY, 0) + SPRITE_PADDING_MM;
  const widthPx = Math.max(SPRITE_MIN_SIDE_PX, Math.ceil((right - left) * SPRITE_PX_PER_MM));
  const heightPx = Math.max(SPRITE_MIN_SIDE_PX, Math.ceil((top - bottom) * SPRITE_PX_PER_MM));
  if (!Number.isFinite(widthPx) || !Number.isFinite(heightPx)) return null;
  if (widthPx > SPRITE_MAX_SIDE_PX || heightPx > SPRITE_MAX_SIDE_PX || widthPx * heightPx > SPRITE_MAX_AREA_PX) return null;
  return { left, top, widthPx, heightPx };
}

/** Sprite pixels to screen pixels: the component's matrix after the sprite's own placement. */
export function spriteMatrix(component: Matrix, layout: SpriteLayout): Matrix {
  const [a, b, c, d, e, f] = component;
  const s = 1 / SPRITE_PX_PER_MM;
  return [a * s, b * s, -c * s, -d * s, a * layout.left + c * layout.top + e, b * layout.left + d * layout.top + f];
}

/**
 * Adds a closed outline loop to the current path in the loop's own y-up frame (the
 * context's transform maps it to the screen). Arcs use the shared segment rule.
 */
export function traceLoop(target: PathTarget, loop: readonly GeoPoint[]): void {
  if (loop.length === 0) return;
  target.moveTo(loop[0].x, loop[0].y);
  for (let index = 1; index < loop.length; index += 1) {
    const point = loop[index];
    const arc = arcSegment(loop[index - 1], point);
    // A counter-clockwise sweep in a y-up frame runs towards growing angles, which is the
    // canvas's "clockwise" direction in that same frame.
    if (arc) target.arc(arc.cx, arc.cy, arc.radius, arc.startAngle, arc.endAngle, !arc.counterClockwise);
    else target.lineTo(point.x, point.y);
  }
  target.closePath();
}

/** Footprint loops as a path: a loop holding a full circle becomes that circle. */
export function traceFootprint(target: PathTarget, loops: readonly (readonly GeoPoint[])[]): void {
  for (const loop of loops) {
    const circle = loopFullCircle(loop);
    if (circle) {
      target.moveTo(circle.cx + circle.radius, circle.cy);
      target.arc(circle.cx, circle.cy, circle.radius, 0, Math.PI * 2, false);
      target.closePath();
    } else {
      traceLoop(target, loop);
    }
  }
}

export interface Sprite {
  canvas: CanvasImageSource;
  layout: SpriteLayout;
  pixels: number;
}

/** Makes a bitmap of the given size, or null when none can be made. */
export type CanvasFactory = (width: number, height: number) => { canvas: CanvasImageSource; context: Ctx2d } | null;

export function browserCanvasFactory(width: number, height: number): { canvas: CanvasImageSource; context: Ctx2d } | null {
  try {
    if (typeof OffscreenCanvas === "function") {
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext("2d");
      if (context) return { canvas, context };
    }
    if (typeof document !== "undefined") {
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext("2d");
      if (context) return { canvas, context };
    }
  } catch {
    // A canvas the engine refuses reads as none.
  }
  return null;
}

/**
 * An offscreen canvas turned into an image bitmap once drawn: engines copy a canvas source
 * on every draw, a bitmap they draw as it is. Other sources stay as they are.
 */
function frozenBitmap(canvas: CanvasImageSource): CanvasImageSource {
  const transfer = (canvas as Partial<OffscreenCanvas>).transferToImageBitmap;
  if (typeof transfer !== "function") return canvas;
  try {
    return transfer.call(canvas);
  } catch {
    return canvas;
  }
}

function releaseSprite(sprite: Sprite): void {
  const close = (sprite.canvas as Partial<ImageBitmap>).close;
  if (typeof close === "function") close.call(sprite.canvas);
}

/**
 * Bitmaps of footprints per part id, fill and outline. Answers "vector" for a part whose
 * bitmap would be over the cap and "none" when no bitmap can be made at all.
 */
export class SpriteStore {
  private readonly cache: LruCache<string, Sprite>;
  private readonly layouts = new Map<string, SpriteLayout | null>();
  private canvasMissing = false;

  constructor(
    private readonly factory: CanvasFactory = browserCanvasFactory,
    maxEntries = SPRITE_CACHE_MAX_ENTRIES,
    maxPixels = SPRITE_CACHE_MAX_PIXELS,
  ) {
    this.cache = new LruCache<string, Sprite>(maxEntries, maxPixels, (sprite) => sprite.pixels, releaseSprite);
  }

  get size(): number {
    return this.cache.size;
  }

  get pixels(): number {
    return this.cache.weight;
  }

  clear(): void {
    this.cache.clear();
    this.layouts.clear();
    this.canvasMissing = false;
  }

  sprite(item: SceneItem, fill: string, outline: string | null): Sprite | "vector" | "none" {
    let layout = this.layouts.get(item.partId);
    if (layout === undefined) {
      layout = spriteLayout(item.footprint.box);
      this.layouts.set(item.partId, layout);
    }
    if (layout === null) return "vector";
    if (this.canvasMissing) return "none";
    const key = item.partId + "\u0000" + fill + "\u0000" + (outline ?? "");
    const cached = this.cache.get(key);
    if (cached) return cached;
    const made = this.factory(layout.widthPx, layout.heightPx);
    if (!made) {
      this.canvasMissing = true;
      return "none";
    }
    const { context } = made;
    context.setTransform(SPRITE_PX_PER_MM, 0, 0, -SPRITE_PX_PER_MM, -layout.left * SPRITE_PX_PER_MM, layout.top * SPRITE_PX_PER_MM);
    context.beginPath();
    traceFootprint(context, item.footprint.loops);
    context.fillStyle = fill;
    context.fill("evenodd");
    if (outline) {
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.strokeStyle = outline;
      context.lineWidth = 1;
      context.stroke();
    }
    const sprite: Sprite = { canvas: frozenBitmap(made.canvas), layout, pixels: layout.widthPx * layout.heightPx };
    this.cache.set(key, sprite);
    return sprite;
  }
}

export interface HolePoint {
  x: number;
  y: number;
  dia: number;
}

/** Side of the canvas that many masks are rasterised on at once. */
const MASK_ATLAS_SIDE_PX = 1024;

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
      () => this.atlasContext(),
    );
  }

  private atlasContext(): OffscreenCanvasRenderingContext2D | null {
    if (this.atlas === undefined) {
      try {
        this.atlas = new OffscreenCanvas(MASK_ATLAS_SIDE_PX, MASK_ATLAS_SIDE_PX).getContext("2d", { willReadFrequently: true });
      } catch {
        this.atlas = null;
      }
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
      this.lastTints = fills.map((fill) => this.tint(fill));
    }
    return this.lastTints;
  }

  /** The coverage-to-colour table of a CSS colour; null when it does not read. */
  tint(css: string): Uint32Array | null {
    let table = this.tints.get(css);
    if (table === undefined) {
      const color = parseCssColor(css);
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
      if (!this.buffer || this.buffer.width !== size.width || this.buffer.height !== size.height) {
        this.buffer = new ImageData(size.width, size.height);
        this.words = new Uint32Array(this.buffer.data.buffer);
        const canvas = new OffscreenCanvas(size.width, size.height);
        const context = canvas.getContext("2d", { willReadFrequently: true });
        this.layer = context ? { canvas, context } : null;
      } else {
        this.words?.fill(0);
      }
    } catch {
      this.buffer = null;
      this.layer = null;
    }
    return this.layer && this.words ? { words: this.words, width: size.width, height: size.height } : null;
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

  clear(): void {
    this.masks.clear();
    this.complete = null;
  }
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

export interface DrawInput {
  scene: Scene;
  outline: readonly (readonly GeoPoint[])[];
  holes: readonly HolePoint[];
  view: ViewState;
  size: ScreenSize;
  sideFilter: SideFilter;
  /** Fill of each scene item by index (the colour mode's colour). */
  fills: readonly string[];
  selected: ReadonlySet<string>;
  sprites: SpriteStore;
  /** Small holes and footprints go here when given; without it all goes through the canvas. */
  pixels?: PixelLayer | null;
  /** May a zoom step show the last complete layer scaled (see `drawBoard`)? */
  allowScaledLayer?: boolean;
}

function worldMatrix(view: ViewState, size: ScreenSize): Matrix {
  return [view.zoom, 0, 0, -view.zoom, size.width / 2 - view.cx * view.zoom, size.height / 2 + view.cy * view.zoom];
}

export function drawGrid(ctx: Ctx2d, size: ScreenSize): void {
  ctx.beginPath();
  for (let x = 0; x <= size.width; x += GRID_STEP_PX) {
    ctx.moveTo(x + 0.5, 0);
    ctx.lineTo(x + 0.5, size.height);
  }
  for (let y = 0; y <= size.height; y += GRID_STEP_PX) {
    ctx.moveTo(0, y + 0.5);
    ctx.lineTo(size.width, y + 0.5);
  }
  ctx.strokeStyle = GRID_COLOR;
  ctx.lineWidth = 1;
  ctx.stroke();
}

/**
 * The board outline, each loop a closed path; a loop holding a full circle is drawn as that
 * circle alone. Paths are built in world millimetres and stroked in screen pixels.
 */
export function drawOutline(ctx: Ctx2d, outline: readonly (readonly GeoPoint[])[], view: ViewState, size: ScreenSize): void {
  ctx.setTransform(...worldMatrix(view, size));
  ctx.beginPath();
  for (const loop of outline) {
    if (loop.length === 0) continue;
    const circle = loopFullCircle(loop);
    if (circle) {
      ctx.moveTo(circle.cx + circle.radius, circle.cy);
      ctx.arc(circle.cx, circle.cy, circle.radius, 0, Math.PI * 2, false);
      ctx.closePath();
    } else {
      traceLoop(ctx, loop);
    }
  }
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.strokeStyle = OUTLINE_COLOR;
  ctx.lineWidth = OUTLINE_WIDTH_PX;
  ctx.stroke();
}

const HOLE_RADIUS_STEPS_PER_PX = 4;
/** Circles per canvas path: engines slow down sharply on one path of thousands of circles. */
const HOLES_PER_PATH = 256;

function strokeHolePath(ctx: Ctx2d): void {
  ctx.fillStyle = HOLE_FILL;
  ctx.fill();
  ctx.strokeStyle = HOLE_STROKE;
  ctx.lineWidth = 1;
  ctx.stroke();
}

export interface HoleStats {
  stamped: number;
  /** Off screen, drawn on the canvas, or cut at the layer's edge. */
  incomplete: boolean;
}

/** Holes on screen: small ones stamped into the pixel layer when there is one, the rest as canvas circles. */
export function drawHoles(ctx: Ctx2d, holes: readonly HolePoint[], view: ViewState, size: ScreenSize, buffer: PixelBuffer | null = null, pixels: PixelLayer | null = null): HoleStats {
  const result: HoleStats = { stamped: 0, incomplete: false };
  if (holes.length === 0) return result;
  const halfW = size.width / 2;
  const halfH = size.height / 2;
  let inPath = 0;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.beginPath();
  for (const hole of holes) {
    const radius = (hole.dia / 2) * view.zoom;
    if (!(radius > 0) || !Number.isFinite(radius)) continue;
    const sx = halfW + (hole.x - view.cx) * view.zoom;
    const sy = halfH - (hole.y - view.cy) * view.zoom;
    if (sx - radius < 1 || sx + radius > size.width - 1 || sy - radius < 1 || sy + radius > size.height - 1) result.incomplete = true;
    if (sx + radius < 0 || sx - radius > size.width || sy + radius < 0 || sy - radius > size.height) continue;
    if (buffer && pixels) {
      // Holes within a quarter pixel of the same radius share one mask.
      const steps = Math.round(radius * HOLE_RADIUS_STEPS_PER_PX);
      const reach = Math.ceil(steps / HOLE_RADIUS_STEPS_PER_PX) + 2;
      const mask = pixels.masks.picture(steps, { ox: -reach, oy: -reach, width: 2 * reach + 1, height: 2 * reach + 1 }, (context) => {
        const scratch = context as unknown as Ctx2d;
        scratch.setTransform(1, 0, 0, 1, reach, reach);
        scratch.beginPath();
        scratch.arc(0, 0, Math.max(steps, 1) / HOLE_RADIUS_STEPS_PER_PX, 0, Math.PI * 2);
        strokeHolePath(scratch);
      });
      if (mask) {
        stampPicture(buffer.words, buffer.width, buffer.height, mask, Math.round(sx), Math.round(sy));
        result.stamped += 1;
        continue;
      }
    }
    result.incomplete = true;
    ctx.moveTo(sx + radius, sy);
    ctx.arc(sx, sy, radius, 0, Math.PI * 2);
    inPath += 1;
    if (inPath === HOLES_PER_PATH) {
      strokeHolePath(ctx);
      ctx.beginPath();
      inPath = 0;
    }
  }
  if (inPath > 0) strokeHolePath(ctx);
  return result;
}

function fillFootprintMask(context: ScratchContext, footprint: Footprint): void {
  const scratch = context as unknown as Ctx2d;
  scratch.beginPath();
  traceFootprint(scratch, footprint.loops);
  scratch.fillStyle = "#000";
  scratch.fill("evenodd");
}

/** Whether a component's label is drawn at this zoom. */
export function isLabelShown(item: SceneItem, zoom: number, isSelected: boolean): boolean {
  return (isSelected && zoom > SELECTED_LABEL_MIN_ZOOM) || (zoom >= LABEL_MIN_ZOOM && item.footprint.smallerSide * zoom >= LABEL_MIN_SIDE_PX);
}

function drawVectorFootprint(ctx: Ctx2d, item: SceneItem, matrix: Matrix, fill: string, outline: string | null): void {
  ctx.setTransform(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
  ctx.beginPath();
  traceFootprint(ctx, item.footprint.loops);
  ctx.fillStyle = fill;
  ctx.fill("evenodd");
  if (outline) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.strokeStyle = outline;
    ctx.lineWidth = 1;
    ctx.stroke();
  }
}

export interface DrawStats {
  drawn: number;
  /** Visible but off screen. */
  culled: number;
  /** Some stamp was cut at the layer's edge. */
  clipped: boolean;
  /** The frame moved the last complete layer instead of drawing it again. */
  shifted: boolean;
  /** The frame showed the last complete layer scaled: a full redraw should follow. */
  scaled: boolean;
  /** Stamped into the pixel layer. */
  pixels: number;
  sprites: number;
  vectors: number;
  labels: number;
  holes: number;
}

/**
 * Components in list order, then their labels. Small footprints go to the pixel layer
 * (when `buffer` is given); the others, and the selected ones, are drawn over it.
 */
export function drawComponents(ctx: Ctx2d, input: DrawInput, buffer: PixelBuffer | null = null): DrawStats {
  const { scene, view, size, sideFilter, fills, selected } = input;
  const pixels = buffer ? (input.pixels ?? null) : null;
  const stats: DrawStats = { drawn: 0, pixels: 0, sprites: 0, vectors: 0, labels: 0, holes: 0, culled: 0, clipped: false, shifted: false, scaled: false };
  const zoom = view.zoom;
  const vector = zoom > VECTOR_ZOOM;
  const halfW = size.width / 2;
  const halfH = size.height / 2;
  const halfWmm = halfW / zoom;
  const halfHmm = halfH / zoom;
  const labelled: SceneItem[] = [];
  const overLayer: SceneItem[] = [];
  const tints = pixels ? pixels.tintsFor(fills) : null;
  const anySelected = selected.size > 0;
  const mayLabel = zoom > SELECTED_LABEL_MIN_ZOOM;
  const items = scene.items;
  const { x: xs, y: ys, reach, shapeId, flags } = scene.columns;
  const words = buffer ? buffer.words : null;
  const bufferWidth = buffer ? buffer.width : 0;
  const bufferHeight = buffer ? buffer.height : 0;
  const masks = pixels ? pixels.masks : null;
  const cx = view.cx;
  const cy = view.cy;
  if (tints && words && masks && !vector) {
    // Masks this frame needs and does not have yet, made in one go.
    const wanted = new Uint8Array(scene.shapeCount);
    const requests: ShapeRequest[] = [];
    for (let index = 0; index < items.length; index += 1) {
      const id = shapeId[index];
      if (wanted[id] === 1 || masks.known(id) !== undefined || !isFlagsVisible(flags[index], sideFilter)) continue;
      const margin = reach[index] > CULL_MARGIN_MM ? reach[index] : CULL_MARGIN_MM;
      if (Math.abs(xs[index] - cx) > halfWmm + margin || Math.abs(ys[index] - cy) > halfHmm + margin) continue;
      wanted[id] = 1;
      const item = items[index];
      requests.push({ shapeId: id, footprint: item.footprint, a: item.ux * zoom, b: -item.uy * zoom, c: item.vx * zoom, d: -item.vy * zoom });
    }
    masks.prepareShapes(requests, fillFootprintMask);
  }
  for (let index = 0; index < items.length; index += 1) {
    if (!isFlagsVisible(flags[index], sideFilter)) continue;
    const margin = reach[index] > CULL_MARGIN_MM ? reach[index] : CULL_MARGIN_MM;
    const dx = xs[index] - cx;
    const dy = ys[index] - cy;
    if (dx > halfWmm + margin || -dx > halfWmm + margin || dy > halfHmm + margin || -dy > halfHmm + margin) {
      stats.culled += 1;
      continue;
    }
    stats.drawn += 1;
    const isSelected = anySelected && selected.has(items[index].refDes);
    if (mayLabel && isLabelShown(items[index], zoom, isSelected)) labelled.push(items[index]);
    if (tints && words && masks && !isSelected && !vector) {
      const table = tints[index];
      let mask = masks.known(shapeId[index]);
      if (mask === undefined) {
        const item = items[index];
        mask = masks.shape(item.shapeId, item.footprint, item.ux * zoom, -item.uy * zoom, item.vx * zoom, -item.vy * zoom, fillFootprintMask);
      }
      if (mask && table) {
        const sx = Math.round(halfW + dx * zoom);
        const sy = Math.round(halfH - dy * zoom);
        if (sx + mask.ox < 0 || sy + mask.oy < 0 || sx + mask.ox + mask.width > bufferWidth || sy + mask.oy + mask.height > bufferHeight) stats.clipped = true;
        stampTint(words, bufferWidth, bufferHeight, mask, sx, sy, table);
        stats.pixels += 1;
        continue;
      }
    }
    overLayer.push(items[index]);
  }
  if (pixels) pixels.finish(ctx);
  drawOverLayer(ctx, input, overLayer, labelled, stats);
  if (pixels) {
    pixels.complete = null;
    if (stats.culled === 0 && !stats.clipped) {
      pixels.complete = { scene, fills, selected, sideFilter, holes: input.holes, zoom, cx: view.cx, cy: view.cy, width: size.width, height: size.height, overLayer, labelled };
    }
  }
  return stats;
}

/** Footprints drawn through the canvas (selected, large, vector ones), then the labels. Adds to `stats`. */
function drawOverLayer(ctx: Ctx2d, input: DrawInput, overLayer: readonly SceneItem[], labelled: readonly SceneItem[], stats: DrawStats): void {
  const { view, size, fills, selected, sprites } = input;
  const zoom = view.zoom;
  const vector = zoom > VECTOR_ZOOM;
  for (const item of overLayer) {
    const isSelected = selected.has(item.refDes);
    const fill = isSelected ? SELECTED_FILL : fills[item.index];
    const outline = isSelected ? SELECTED_OUTLINE : null;
    const matrix = itemMatrix(item, view, size);
    if (vector) {
      drawVectorFootprint(ctx, item, matrix, fill, outline);
      stats.vectors += 1;
      continue;
    }
    const sprite = sprites.sprite(item, fill, outline);
    if (sprite === "vector") {
      drawVectorFootprint(ctx, item, matrix, fill, outline);
      stats.vectors += 1;
    } else if (sprite === "none") {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = fill;
      ctx.fillRect(matrix[4] - zoom, matrix[5] - zoom, 2 * zoom, 2 * zoom);
    } else {
      const m = spriteMatrix(matrix, sprite.layout);
      ctx.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
      ctx.drawImage(sprite.canvas, 0, 0);
      stats.sprites += 1;
    }
  }
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  if (labelled.length > 0) {
    ctx.font = LABEL_FONT;
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    const halfW = size.width / 2;
    const halfH = size.height / 2;
    for (const item of labelled) {
      ctx.fillStyle = selected.has(item.refDes) ? SELECTED_LABEL_COLOR : LABEL_COLOR;
      ctx.fillText(item.refDes, halfW + (item.x - view.cx) * zoom, halfH - (item.y - view.cy) * zoom);
      stats.labels += 1;
    }
  }
}

/** Whether a complete frame was drawn from the same inputs at the same canvas size as this one. */
function isSameFrameInput(frame: CompleteFrame, input: DrawInput): boolean {
  return (
    frame.scene === input.scene &&
    frame.fills === input.fills &&
    frame.selected === input.selected &&
    frame.sideFilter === input.sideFilter &&
    frame.holes === input.holes &&
    frame.width === input.size.width &&
    frame.height === input.size.height
  );
}

/**
 * The whole-pixel move from a complete frame to this view, or null when the layer cannot be
 * reused: other inputs, another zoom or size, or a move that is not whole pixels.
 */
export function layerShift(frame: CompleteFrame | null, input: DrawInput): { dx: number; dy: number } | null {
  if (!frame || !isSameFrameInput(frame, input) || frame.zoom !== input.view.zoom) return null;
  const { view } = input;
  const dx = (frame.cx - view.cx) * view.zoom;
  const dy = (view.cy - frame.cy) * view.zoom;
  const rx = Math.round(dx);
  const ry = Math.round(dy);
  if (Math.abs(dx - rx) > 1e-6 || Math.abs(dy - ry) > 1e-6) return null;
  return { dx: rx, dy: ry };
}

/** A full redraw slower than this lets zoom steps show the last complete layer scaled meanwhile. */
export const SCALED_LAYER_MIN_FULL_MS = 12;
/** The largest zoom ratio a scaled layer stands in for. */
export const SCALED_LAYER_MAX_RATIO = 4;

/**
 * The transform that shows a complete frame's layer at this view (screen = scale·layer +
 * offset), or null when it may not stand in: other inputs, a ratio beyond 4, a vector zoom.
 */
export function layerScale(frame: CompleteFrame | null, input: DrawInput): Matrix | null {
  if (!frame || !isSameFrameInput(frame, input)) return null;
  const { view, size } = input;
  if (view.zoom > VECTOR_ZOOM || frame.zoom > VECTOR_ZOOM) return null;
  const ratio = view.zoom / frame.zoom;
  if (!(ratio <= SCALED_LAYER_MAX_RATIO && ratio >= 1 / SCALED_LAYER_MAX_RATIO)) return null;
  const halfW = size.width / 2;
  const halfH = size.height / 2;
  return [ratio, 0, 0, ratio, halfW - ratio * halfW + (frame.cx - view.cx) * view.zoom, halfH - ratio * halfH + (view.cy - frame.cy) * view.zoom];
}

/**
 * The whole picture: clear, grid, outline, holes, components. A pan of a frame that held
 * everything (the board at fit, say) moves its pixel layer instead of stamping it again;
 * where a full redraw is slow and `allowScaledLayer` is set, a zoom step shows that layer
 * scaled, and the caller redraws in full once the view rests (`stats.scaled` tells).
 */
export function drawBoard(ctx: Ctx2d, input: DrawInput): DrawStats {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, input.size.width, input.size.height);
  drawGrid(ctx, input.size);
  drawOutline(ctx, input.outline, input.view, input.size);
  const pixels = input.pixels ?? null;
  const frame = pixels?.complete ?? null;
  if (pixels && frame) {
    const shift = layerShift(frame, input);
    const scale = shift || !input.allowScaledLayer || pixels.lastFullMs < SCALED_LAYER_MIN_FULL_MS ? null : layerScale(frame, input);
    if (shift || scale) {
      const stats: DrawStats = { drawn: 0, pixels: 0, sprites: 0, vectors: 0, labels: 0, holes: 0, culled: 0, clipped: false, shifted: !!shift, scaled: !!scale };
      if (shift) pixels.blit(ctx, shift.dx, shift.dy);
      else pixels.blitScaled(ctx, scale as Matrix);
      const zoom = input.view.zoom;
      const labelled = shift ? frame.labelled : frame.labelled.filter((item) => isLabelShown(item, zoom, input.selected.has(item.refDes)));
      drawOverLayer(ctx, input, frame.overLayer, labelled, stats);
      return stats;
    }
  }
  const started = performance.now();
  if (pixels) pixels.complete = null;
  const buffer = pixels ? pixels.begin(input.size, input.view.zoom) : null;
  const holes = drawHoles(ctx, input.holes, input.view, input.size, buffer, pixels);
  const stats = drawComponents(ctx, input, buffer);
  stats.holes = holes.stamped;
  if (pixels) {
    if (holes.incomplete) pixels.complete = null;
    pixels.lastFullMs = performance.now() - started;
  }
  return stats;
}
