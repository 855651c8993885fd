// Draws the 2D board view on a canvas: grid, board outline, holes, components and labels.
// Components go through the scene's one local-to-screen transform (`itemMatrix`), the same
// that picking inverts, so what is drawn is what is picked. Below the vector zoom each part
// is a cached bitmap per part and colour (spriteStore.ts); a bitmap that would exceed the
// size cap is never asked for, and such a part is drawn as vector paths instead. Small
// footprints and holes go through the pixel layer (pixelLayer.ts) when there is one.
import type { GeoPoint } from "../model/types";
import { SELECTED_FILL, SELECTED_OUTLINE } from "./heat";
import type { Footprint } from "./footprint";
import { stampPicture, stampTint, type CompleteFrame, type HolePoint, type PixelBuffer, type PixelLayer, type PixelMask, type ScratchContext, type ShapeRequest } from "./pixelLayer";
import { isFlagsVisible, itemMatrix, type Matrix, type Scene, type SceneItem, type SideFilter } from "./scene";
import { spriteMatrix, type SpriteStore } from "./spriteStore";
import { traceFootprint, traceLoop, type Ctx2d } from "./tracePath";
import { worldToScreen, type ScreenSize, type ViewState } from "./viewState";
import { loopFullCircle } from "../geometry";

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
export const LABEL_MIN_ZOOM = 6;
export const SELECTED_LABEL_MIN_ZOOM = 3;
export const LABEL_MIN_SIDE_PX = 4;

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

/** The mask of holes of `steps` quarter pixels radius, made once per zoom. */
function holeMask(pixels: PixelLayer, steps: number): PixelMask | null {
  const reach = Math.ceil(steps / HOLE_RADIUS_STEPS_PER_PX) + 2;
  return pixels.masks.picture(steps, { ox: -reach, oy: -reach, width: 2 * reach + 1, height: 2 * reach + 1 }, (context) => {
    const scratch = context as unknown as Ctx2d;
    scratch.setTransform(1, 0, 0, 1, reach, reach);
    scratch.beginPath();
    scratch.arc(0, 0, Math.max(steps, 1) / HOLE_RADIUS_STEPS_PER_PX, 0, Math.PI * 2);
    strokeHolePath(scratch);
  });
}

/** Holes on screen: small ones stamped into the pixel layer when there is one, the rest as canvas circles. */
export function drawHoles(ctx: Ctx2d, holes: readonly HolePoint[], view: ViewState, size: ScreenSize, buffer: PixelBuffer | null = null, pixels: PixelLayer | null = null): HoleStats {
  const result: HoleStats = { stamped: 0, incomplete: false };
  if (holes.length === 0) return result;
  const stamping = buffer !== null && pixels !== null;
  // The stamped holes of a view drawn lately come back as they were, while only parts,
  // colours or the selection changed.
  if (stamping && pixels.restoreHoles(holes, view, buffer, result)) return result;
  const halfW = size.width / 2;
  const halfH = size.height / 2;
  const { zoom, cx, cy } = view;
  const { width, height } = size;
  // Masks by radius step, looked up once per frame and step.
  const masks: (PixelMask | null | undefined)[] = [];
  let inPath = 0;
  let onCanvas = false;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.beginPath();
  for (let index = 0; index < holes.length; index += 1) {
    const hole = holes[index];
    const radius = (hole.dia / 2) * zoom;
    if (!(radius > 0) || !Number.isFinite(radius)) continue;
    const sx = halfW + (hole.x - cx) * zoom;
    const sy = halfH - (hole.y - cy) * zoom;
    if (sx - radius < 1 || sx + radius > width - 1 || sy - radius < 1 || sy + radius > height - 1) result.incomplete = true;
    if (sx + radius < 0 || sx - radius > width || sy + radius < 0 || sy - radius > height) continue;
    if (stamping) {
      // Holes within a quarter pixel of the same radius share one mask.
      const steps = Math.round(radius * HOLE_RADIUS_STEPS_PER_PX);
      let mask = masks[steps];
      if (mask === undefined) {
        mask = holeMask(pixels, steps);
        masks[steps] = mask;
      }
      if (mask) {
        stampPicture(buffer.words, buffer.width, buffer.height, mask, Math.round(sx), Math.round(sy));
        result.stamped += 1;
        continue;
      }
    }
    result.incomplete = true;
    onCanvas = true;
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
  if (stamping && !onCanvas) pixels.keepHoles(holes, view, buffer, result);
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
  return isFootprintLabelled(item.footprint, zoom, isSelected);
}

function isFootprintLabelled(footprint: Footprint, zoom: number, isSelected: boolean): boolean {
  return (isSelected && zoom > SELECTED_LABEL_MIN_ZOOM) || (zoom >= LABEL_MIN_ZOOM && footprint.smallerSide * zoom >= LABEL_MIN_SIDE_PX);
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
  const components = scene.components;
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
    for (let index = 0; index < components.length; index += 1) {
      const id = shapeId[index];
      if (wanted[id] === 1 || masks.known(id) !== undefined || !isFlagsVisible(flags[index], sideFilter)) continue;
      const margin = reach[index] > CULL_MARGIN_MM ? reach[index] : CULL_MARGIN_MM;
      if (Math.abs(xs[index] - cx) > halfWmm + margin || Math.abs(ys[index] - cy) > halfHmm + margin) continue;
      wanted[id] = 1;
      const turn = scene.turnAt(index);
      requests.push({ shapeId: id, footprint: scene.footprintAt(index), a: turn.ux * zoom, b: -turn.uy * zoom, c: turn.vx * zoom, d: -turn.vy * zoom });
    }
    masks.prepareShapes(requests, fillFootprintMask);
  }
  for (let index = 0; index < components.length; index += 1) {
    if (!isFlagsVisible(flags[index], sideFilter)) continue;
    const margin = reach[index] > CULL_MARGIN_MM ? reach[index] : CULL_MARGIN_MM;
    const dx = xs[index] - cx;
    const dy = ys[index] - cy;
    if (dx > halfWmm + margin || -dx > halfWmm + margin || dy > halfHmm + margin || -dy > halfHmm + margin) {
      stats.culled += 1;
      continue;
    }
    stats.drawn += 1;
    const isSelected = anySelected && selected.has(components[index].instance.refDes);
    if (mayLabel && isFootprintLabelled(scene.footprintAt(index), zoom, isSelected)) labelled.push(scene.item(index));
    if (tints && words && masks && !isSelected && !vector) {
      const table = tints[index];
      let mask = masks.known(shapeId[index]);
      if (mask === undefined) {
        const turn = scene.turnAt(index);
        mask = masks.shape(shapeId[index], scene.footprintAt(index), turn.ux * zoom, -turn.uy * zoom, turn.vx * zoom, -turn.vy * zoom, fillFootprintMask);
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
    overLayer.push(scene.item(index));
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
    for (const item of labelled) {
      ctx.fillStyle = selected.has(item.refDes) ? SELECTED_LABEL_COLOR : LABEL_COLOR;
      const at = worldToScreen(view, size, item.x, item.y);
      ctx.fillText(item.refDes, at.x, at.y);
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
