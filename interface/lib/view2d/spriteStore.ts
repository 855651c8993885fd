// Bitmaps of footprints for the 2D view below the vector zoom: one per part, fill and
// outline, in a bounded cache. A part whose bitmap would exceed the size cap gets none and
// is drawn as vector paths.
import { LruCache } from "./lruCache";
import type { Matrix, SceneItem } from "./scene";
import { traceFootprint, type Ctx2d } from "./tracePath";
import type { Box } from "../geometry";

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
