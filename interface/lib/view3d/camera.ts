// Where the 3D view's orthographic camera stands: the board's frame (thickness, centre,
// size, viewing distance), the axis views, the front view of one component, the reset
// view over the whole model, and the depth range that holds the scene whatever its size.
import { isPositive } from "../model/geometry";
import { effectiveBoardThickness } from "../model/thickness";
import { resolveComponent3dPlacement } from "../model/placement";
import type { GeoPoint, ResolvedComponent } from "../model/types";
import { footprintBox } from "../view2d/footprint";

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

interface PlanBox {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
  empty: boolean;
}

function boxOf(points: Iterable<{ x: unknown; y: unknown }>): PlanBox {
  const box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity, empty: true };
  for (const { x, y } of points) {
    if (typeof x !== "number" || typeof y !== "number" || !Number.isFinite(x) || !Number.isFinite(y)) continue;
    box.minX = Math.min(box.minX, x);
    box.maxX = Math.max(box.maxX, x);
    box.minY = Math.min(box.minY, y);
    box.maxY = Math.max(box.maxY, y);
    box.empty = false;
  }
  return box;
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

/** Straight down on the centre of the model's box, zoomed to hold it; null for an empty box. */
export function resetView(box: SceneBox | null, viewport: ViewportSize, frame: Pick<SceneFrame, "viewDistance">): CameraPose | null {
  if (!box || !(box.min[0] <= box.max[0] && box.min[1] <= box.max[1] && box.min[2] <= box.max[2])) return null;
  const sizeX = box.max[0] - box.min[0];
  const sizeY = box.max[1] - box.min[1];
  const sizeZ = box.max[2] - box.min[2];
  const zoom = Math.max(0.01, Math.min(viewport.width / Math.max(1.12 * sizeX, 1), viewport.height / Math.max(1.12 * sizeY, 1)));
  const centre: Vec3 = [(box.min[0] + box.max[0]) / 2, (box.min[1] + box.max[1]) / 2, (box.min[2] + box.max[2]) / 2];
  const height = Math.max(frame.viewDistance, sizeZ + 40, 40);
  return { position: [centre[0], centre[1], centre[2] + height], target: centre, up: [0, 1, 0], zoom };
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
