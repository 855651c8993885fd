import { type Box, emptyBox, extendBox, isEmptyBox } from "../geometry";
// The 2D view's camera: the world point at the canvas centre and the zoom in screen pixels
// per millimetre. The world's y axis points up, the screen's down. Every change of the view
// goes through `clampView`, so the zoom never leaves its limits whatever the input.

export interface ViewState {
  /** World x (mm) at the canvas centre. */
  cx: number;
  /** World y (mm) at the canvas centre. */
  cy: number;
  /** Screen pixels per millimetre. */
  zoom: number;
}

export interface ScreenSize {
  width: number;
  height: number;
}

export interface Point2 {
  x: number;
  y: number;
}

/** An axis-aligned box; empty boxes have min > max. */

export const MIN_ZOOM = 0.02;
export const MAX_ZOOM = 200;
export const INITIAL_VIEW: Readonly<ViewState> = Object.freeze({ cx: 0, cy: 0, zoom: 1 });
/** Zoom step of the zoom buttons. */
export const BUTTON_ZOOM_STEP = 1.2;
/** Zoom step of one wheel event. */
export const WHEEL_ZOOM_STEP = 1.1;
/** Box fitted when there is nothing to fit: 0..100 mm on both axes. */
export const EMPTY_FIT_BOX: Readonly<Box> = Object.freeze({ minX: 0, minY: 0, maxX: 100, maxY: 100 });
export const FIT_MARGIN_RATIO = 0.1;
export const FIT_MIN_MARGIN_MM = 5;
export const FOCUS_SCREEN_SHARE = 0.3;
export const FOCUS_MIN_ZOOM = 5;
export const FOCUS_MAX_ZOOM = 100;

/** Holds the zoom within its limits; a view with a non-finite value falls back to the initial one for it. */
export function clampView(view: ViewState): ViewState {
  const zoom = Number.isFinite(view.zoom) ? Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, view.zoom)) : INITIAL_VIEW.zoom;
  const cx = Number.isFinite(view.cx) ? view.cx : INITIAL_VIEW.cx;
  const cy = Number.isFinite(view.cy) ? view.cy : INITIAL_VIEW.cy;
  if (zoom === view.zoom && cx === view.cx && cy === view.cy) return view;
  return { cx, cy, zoom };
}

export function worldToScreen(view: ViewState, size: ScreenSize, x: number, y: number): Point2 {
  return { x: size.width / 2 + (x - view.cx) * view.zoom, y: size.height / 2 - (y - view.cy) * view.zoom };
}

export function screenToWorld(view: ViewState, size: ScreenSize, sx: number, sy: number): Point2 {
  return { x: (sx - size.width / 2) / view.zoom + view.cx, y: (size.height / 2 - sy) / view.zoom + view.cy };
}

/** Zooms by `factor` keeping the world point under screen point (sx, sy) in place. */
export function zoomAbout(view: ViewState, size: ScreenSize, factor: number, sx: number, sy: number): ViewState {
  const anchor = screenToWorld(view, size, sx, sy);
  const zoom = clampView({ ...view, zoom: view.zoom * factor }).zoom;
  return clampView({
    cx: anchor.x - (sx - size.width / 2) / zoom,
    cy: anchor.y - (size.height / 2 - sy) / zoom,
    zoom,
  });
}

/** One wheel event: away from the user (delta ≤ 0) zooms in by 1.1, towards the user out. */
export function wheelZoom(view: ViewState, size: ScreenSize, deltaY: number, sx: number, sy: number): ViewState {
  const factor = deltaY > 0 ? 1 / WHEEL_ZOOM_STEP : WHEEL_ZOOM_STEP;
  return zoomAbout(view, size, factor, sx, sy);
}

/** Zoom about the canvas centre, as the zoom buttons do. */
export function zoomAtCentre(view: ViewState, factor: number): ViewState {
  return clampView({ ...view, zoom: view.zoom * factor });
}

/** Moves the view with a pointer move of (dx, dy) screen pixels. */
export function panBy(view: ViewState, dx: number, dy: number): ViewState {
  return clampView({ cx: view.cx - dx / view.zoom, cy: view.cy + dy / view.zoom, zoom: view.zoom });
}

/**
 * Fits a box with a margin of max(10 % of its width, 5 mm) on every side; an empty box fits
 * 0..100 mm. A canvas without size keeps the zoom within its limits.
 */
export function fitView(box: Box, size: ScreenSize): ViewState {
  const target = isEmptyBox(box) ? EMPTY_FIT_BOX : box;
  const width = target.maxX - target.minX;
  const height = target.maxY - target.minY;
  const margin = Math.max(FIT_MARGIN_RATIO * width, FIT_MIN_MARGIN_MM);
  const zoom = Math.min(size.width / (width + 2 * margin), size.height / (height + 2 * margin));
  return clampView({ cx: (target.minX + target.maxX) / 2, cy: (target.minY + target.maxY) / 2, zoom });
}

/** The box of every outline vertex and every component position. */
export function fitBox(
  outlineLoops: readonly (readonly Point2[])[],
  positions: Iterable<Point2>,
): Box {
  const box = emptyBox();
  for (const loop of outlineLoops) for (const point of loop) extendBox(box, point.x, point.y);
  for (const point of positions) extendBox(box, point.x, point.y);
  return box;
}

/**
 * Centres a component of local footprint box `box` at (x, y) so that its larger side takes
 * 30 % of the canvas's smaller side, the zoom held within 5 and 100.
 */
export function focusView(box: Box, x: number, y: number, size: ScreenSize): ViewState {
  const s = isEmptyBox(box) ? 1 : Math.max(box.maxX - box.minX, 1);
  const t = isEmptyBox(box) ? 1 : Math.max(box.maxY - box.minY, 1);
  const raw = (FOCUS_SCREEN_SHARE * Math.min(size.width, size.height)) / Math.max(s, t);
  const zoom = Math.min(FOCUS_MAX_ZOOM, Math.max(FOCUS_MIN_ZOOM, raw));
  return clampView({ cx: x, cy: y, zoom });
}
