// Where the 3D view's orthographic camera stands: the board's frame (thickness, centre,
// size, viewing distance), the axis views, the front view of one component, the reset
// view over the whole model, and the depth range that holds the scene whatever its size.
import { effectiveBoardThickness } from "../model/thickness";
import { resolveComponent3dPlacement } from "../model/placement";
import type { GeoPoint, ResolvedComponent } from "../model/types";
import { footprintBox } from "../view2d/footprint";
import { type Box, emptyBox, extendBox, isEmptyBox } from "../geometry";
import { isPositive } from "../core/numberText";

export type Vec3 = [number, number, number];

export interface CameraPose {
  position: Vec3;
  target: Vec3;
  up: Vec3;
  /** Absent: the zoom stays as it is. */
  zoom?: number;
}

export interface ViewportSize {
  width: number;
  height: number;
}

export interface SceneFrame {
  thicknessMm: number;
  centerX: number;
  centerY: number;
  width: number;
  height: number;
  viewDistance: number;
}

export const EMPTY_BOARD_SIZE_MM = 100;
export const INITIAL_CAMERA: Readonly<CameraPose> = Object.freeze({
  position: [50, 50, 50] as Vec3,
  target: [0, 0, 0] as Vec3,
  up: [0, 0, 1] as Vec3,
  zoom: 5,
});
/** The depth range never gets narrower than this (mm either side of the camera). */
export const MIN_DEPTH_REACH_MM = 1000;

interface PlanBox extends Box {
  empty: boolean;
}

/** The box of the points whose coordinates are finite numbers. */
function boxOf(points: Iterable<{ x: unknown; y: unknown }>): PlanBox {
  const box = emptyBox();
  for (const { x, y } of points) if (typeof x === "number" && typeof y === "number") extendBox(box, x, y);
  return { ...box, empty: isEmptyBox(box) };
}

function* outlinePoints(outline: readonly (readonly GeoPoint[])[]) {
  for (const loop of outline) yield* loop;
}

function* componentPoints(components: readonly ResolvedComponent[]) {
  for (const { instance } of components) yield instance;
}

/** Thickness, centre and size of the board as the view frames it. */
export function sceneFrame(
  outline: readonly (readonly GeoPoint[])[],
  components: readonly ResolvedComponent[],
  thicknessMm: number | null | undefined,
): SceneFrame {
  const thickness = isPositive(thicknessMm) ? thicknessMm : effectiveBoardThickness(null).mm;
  const board = boxOf(outlinePoints(outline));
  const sized = board.empty ? boxOf(componentPoints(components)) : board;
  const width = sized.empty ? EMPTY_BOARD_SIZE_MM : Math.max(1, sized.maxX - sized.minX);
  const height = sized.empty ? EMPTY_BOARD_SIZE_MM : Math.max(1, sized.maxY - sized.minY);
  return {
    thicknessMm: thickness,
    centerX: board.empty ? 0 : (board.minX + board.maxX) / 2,
    centerY: board.empty ? 0 : (board.minY + board.maxY) / 2,
    width,
    height,
    viewDistance: 1.4 * Math.max(width, height),
  };
}

/** Distance of the axis views. */
export function axisViewDistance(frame: Pick<SceneFrame, "viewDistance">): number {
  return Math.max(frame.viewDistance, 20);
}

export type Axis = "x" | "y" | "z";

/** Looking at the origin along an axis, from its positive side or (`opposite`) its negative one. */
export function axisView(axis: Axis, opposite: boolean, distance: number): CameraPose {
  const d = opposite ? -distance : distance;
  const position: Vec3 = axis === "x" ? [d, 0, 0] : axis === "y" ? [0, d, 0] : [0, 0, d];
  return { position, target: [0, 0, 0], up: axis === "z" ? [0, 1, 0] : [0, 0, 1] };
}

/** Plan size of a part's footprint for framing: its geometry's box, each side at least 2. */
function footprintExtent(component: ResolvedComponent): { width: number; height: number } {
  const loops = Array.isArray(component.part.geometry) ? component.part.geometry : [];
  const box = footprintBox(loops);
  const known = box.minX <= box.maxX && box.minY <= box.maxY;
  return {
    width: known ? Math.max(2, box.maxX - box.minX) : 2,
    height: known ? Math.max(2, box.maxY - box.minY) : 2,
  };
}

/**
 * Looking straight down on a top component (up on a bottom one; `opposite` swaps the two),
 * zoomed so its turned footprint fills 80 % of the view.
 */
export function frontView(component: ResolvedComponent, frame: SceneFrame, viewport: ViewportSize, opposite: boolean): CameraPose {
  const { width, height } = footprintExtent(component);
  const theta = ((typeof component.instance.rotation === "number" && Number.isFinite(component.instance.rotation) ? component.instance.rotation : 0) * Math.PI) / 180;
  const cos = Math.abs(Math.cos(theta));
  const sin = Math.abs(Math.sin(theta));
  const a = width * cos + height * sin;
  const b = width * sin + height * cos;
  const zoom = Math.max(0.01, Math.min(viewport.width / Math.max(1.25 * a, 1), viewport.height / Math.max(1.25 * b, 1)));
  const placement = resolveComponent3dPlacement(component.instance.side, component.part.heightMm, frame.thicknessMm);
  const x = (Number.isFinite(component.instance.x) ? component.instance.x : 0) - frame.centerX;
  const y = (Number.isFinite(component.instance.y) ? component.instance.y : 0) - frame.centerY;
  const z = placement.centerZMm - frame.thicknessMm / 2;
  const distance = Math.max(20, 1.2 * Math.max(a, b), 10 * placement.heightMm);
  const above = placement.isTop !== opposite;
  return { position: [x, y, above ? z + distance : z - distance], target: [x, y, z], up: [0, 1, 0], zoom };
}

export interface SceneBox {
  min: Vec3;
  max: Vec3;
}

/** A rectangle of the viewport in CSS pixels, from its top-left corner. */
export interface ScreenRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Room kept around the model: its projected box × this fills the clear area. */
export const FIT_MARGIN = 1.12;

function overlaps(a: ScreenRect, b: ScreenRect): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/**
 * The part of the viewport where a picture `contentWidth` × `contentHeight` (in any one unit)
 * can be drawn largest without going under any of the obstacles (what the view draws over its
 * picture: the overlay, the export panel, the axis gizmo): the rectangle between the
 * viewport's and the obstacles' edges that holds no obstacle and allows the largest scale.
 * Equal scales go to the larger rectangle. The whole viewport without obstacles.
 */
export function clearArea(viewport: ViewportSize, obstacles: readonly ScreenRect[], contentWidth: number, contentHeight: number): ScreenRect {
  const whole: ScreenRect = { x: 0, y: 0, width: viewport.width, height: viewport.height };
  const inside = obstacles.filter((o) => o.width > 0 && o.height > 0 && overlaps(o, whole));
  if (inside.length === 0) return whole;
  const cuts = (edges: number[], size: number) => [...new Set([0, size, ...edges.map((edge) => Math.min(size, Math.max(0, edge)))])].sort((a, b) => a - b);
  const xs = cuts(inside.flatMap((o) => [o.x, o.x + o.width]), viewport.width);
  const ys = cuts(inside.flatMap((o) => [o.y, o.y + o.height]), viewport.height);
  let best: ScreenRect = whole;
  let bestScale = -1;
  let bestArea = -1;
  for (let i = 0; i < xs.length; i += 1) {
    for (let j = i + 1; j < xs.length; j += 1) {
      for (let k = 0; k < ys.length; k += 1) {
        for (let l = k + 1; l < ys.length; l += 1) {
          const rect = { x: xs[i], y: ys[k], width: xs[j] - xs[i], height: ys[l] - ys[k] };
          if (inside.some((o) => overlaps(o, rect))) continue;
          const scale = Math.min(rect.width / Math.max(contentWidth, 1e-9), rect.height / Math.max(contentHeight, 1e-9));
          const area = rect.width * rect.height;
          if (scale > bestScale || (scale === bestScale && area > bestArea)) {
            best = rect;
            bestScale = scale;
            bestArea = area;
          }
        }
      }
    }
  }
  return best;
}

const dot = (a: Vec3, b: Vec3) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a: Vec3, b: Vec3): Vec3 => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
function unit(v: Vec3): Vec3 {
  const length = Math.hypot(v[0], v[1], v[2]);
  return length > 0 ? [v[0] / length, v[1] / length, v[2] / length] : [0, 0, 0];
}

function isBox(box: SceneBox | null): box is SceneBox {
  return box !== null && box.min[0] <= box.max[0] && box.min[1] <= box.max[1] && box.min[2] <= box.max[2];
}

/**
 * Looking at the model's box from `direction` (towards the box), at `distance`, zoomed so
 * that the box as the camera sees it, with the margin, fills the clear area of the viewport
 * and is centred in it: the target moves across the line of sight by what puts the box's
 * middle in the middle of that area. Null for an empty box.
 */
export function fitView(
  box: SceneBox | null,
  direction: Vec3,
  up: Vec3,
  distance: number,
  viewport: ViewportSize,
  obstacles: readonly ScreenRect[] = [],
): CameraPose | null {
  if (!isBox(box)) return null;
  const back = unit(direction);
  const right = unit(cross([-back[0], -back[1], -back[2]], up));
  const screenUp = cross(right, [-back[0], -back[1], -back[2]]);
  const centre: Vec3 = [(box.min[0] + box.max[0]) / 2, (box.min[1] + box.max[1]) / 2, (box.min[2] + box.max[2]) / 2];
  let minA = Infinity;
  let maxA = -Infinity;
  let minB = Infinity;
  let maxB = -Infinity;
  for (const x of [box.min[0], box.max[0]]) {
    for (const y of [box.min[1], box.max[1]]) {
      for (const z of [box.min[2], box.max[2]]) {
        const offset: Vec3 = [x - centre[0], y - centre[1], z - centre[2]];
        const a = dot(offset, right);
        const b = dot(offset, screenUp);
        minA = Math.min(minA, a);
        maxA = Math.max(maxA, a);
        minB = Math.min(minB, b);
        maxB = Math.max(maxB, b);
      }
    }
  }
  const contentWidth = Math.max(FIT_MARGIN * (maxA - minA), 1);
  const contentHeight = Math.max(FIT_MARGIN * (maxB - minB), 1);
  const area = clearArea(viewport, obstacles, contentWidth, contentHeight);
  const zoom = Math.max(0.01, Math.min(area.width / contentWidth, area.height / contentHeight));
  // How far the box's middle is to be moved on screen, in millimetres across the view.
  const across = (minA + maxA) / 2 - (area.x + area.width / 2 - viewport.width / 2) / zoom;
  const upwards = (minB + maxB) / 2 - (viewport.height / 2 - (area.y + area.height / 2)) / zoom;
  // "+ 0" writes a zero without its sign.
  const target = centre.map((c, i) => c + right[i] * across + screenUp[i] * upwards + 0) as Vec3;
  const position = target.map((t, i) => t + back[i] * distance + 0) as Vec3;
  return { position, target, up, zoom };
}

/** Straight down on the model's box, zoomed to hold it in the clear area; null for an empty box. */
export function resetView(
  box: SceneBox | null,
  viewport: ViewportSize,
  frame: Pick<SceneFrame, "viewDistance">,
  obstacles: readonly ScreenRect[] = [],
): CameraPose | null {
  if (!isBox(box)) return null;
  const height = Math.max(frame.viewDistance, box.max[2] - box.min[2] + 40, 40);
  return fitView(box, [0, 0, 1], [0, 1, 0], height, viewport, obstacles);
}

/** Direction of the first view: from above, in front and to the right, z up. */
export const FIRST_VIEW_DIRECTION: Readonly<Vec3> = Object.freeze([1, 1, 1]) as unknown as Vec3;

/**
 * The view a board is first shown in: from the first view's direction, the whole model (board
 * and parts) inside the clear area of the viewport; null for an empty box.
 */
export function firstView(
  box: SceneBox | null,
  viewport: ViewportSize,
  frame: Pick<SceneFrame, "viewDistance">,
  obstacles: readonly ScreenRect[] = [],
): CameraPose | null {
  if (!isBox(box)) return null;
  const distance = Math.max(frame.viewDistance, boxRadius(box) + 40, 40);
  return fitView(box, [...FIRST_VIEW_DIRECTION] as Vec3, [0, 0, 1], distance, viewport, obstacles);
}

/**
 * Near and far planes of the orthographic camera: every point within `sceneRadius` of the
 * origin lies between them, seen from a camera `cameraRadius` away from the origin.
 */
export function depthRange(sceneRadius: number, cameraRadius: number): { near: number; far: number } {
  const radius = Number.isFinite(sceneRadius) ? Math.abs(sceneRadius) : 0;
  const camera = Number.isFinite(cameraRadius) ? Math.abs(cameraRadius) : 0;
  const reach = Math.max(MIN_DEPTH_REACH_MM, 1.5 * (camera + radius));
  return { near: -reach, far: reach };
}

/** Radius about the origin of a box. */
export function boxRadius(box: SceneBox | null): number {
  if (!box) return 0;
  let best = 0;
  for (const x of [box.min[0], box.max[0]]) {
    for (const y of [box.min[1], box.max[1]]) {
      for (const z of [box.min[2], box.max[2]]) best = Math.max(best, Math.hypot(x, y, z));
    }
  }
  return Number.isFinite(best) ? best : 0;
}
