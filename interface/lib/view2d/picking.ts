// Picking under the pointer and box selection, through the scene's placement transform.
import { footprintContains } from "./containment";
import { boardToItemLocal, isItemVisible, itemMatrix, applyMatrix, type Scene, type SceneItem, type SideFilter } from "./scene";
import type { Box } from "../geometry";
import { screenToWorld, type ScreenSize, type ViewState } from "./viewState";

/** Rounding allowance of the reach test before the exact one. */
const REACH_SLACK_MM = 1e-6;

/** The topmost visible component (the last drawn) whose footprint holds the world point. */
export function pickAt(scene: Scene, sideFilter: SideFilter, worldX: number, worldY: number): SceneItem | null {
  const { x, y, reach } = scene.columns;
  for (let index = x.length - 1; index >= 0; index -= 1) {
    // A footprint holds no point farther from its origin than its reach, in x or in y.
    const limit = reach[index] + REACH_SLACK_MM;
    if (Math.abs(worldX - x[index]) > limit || Math.abs(worldY - y[index]) > limit) continue;
    const item = scene.item(index);
    if (!isItemVisible(item, sideFilter)) continue;
    const local = boardToItemLocal(item, scene.sourceFormat, worldX, worldY);
    if (footprintContains(item.footprint, local.x, local.y)) return item;
  }
  return null;
}

/** Picks at a screen point of the view. */
export function pickAtScreen(
  scene: Scene,
  sideFilter: SideFilter,
  view: ViewState,
  size: ScreenSize,
  sx: number,
  sy: number,
): SceneItem | null {
  const world = screenToWorld(view, size, sx, sy);
  return pickAt(scene, sideFilter, world.x, world.y);
}

/** Screen box of the four corners of the component's footprint box. */
export function itemScreenBox(item: SceneItem, view: ViewState, size: ScreenSize): Box {
  const matrix = itemMatrix(item, view, size);
  const { minX, minY, maxX, maxY } = item.footprint.box;
  const corners = [applyMatrix(matrix, minX, minY), applyMatrix(matrix, maxX, minY), applyMatrix(matrix, maxX, maxY), applyMatrix(matrix, minX, maxY)];
  return {
    minX: Math.min(...corners.map((corner) => corner.x)),
    maxX: Math.max(...corners.map((corner) => corner.x)),
    minY: Math.min(...corners.map((corner) => corner.y)),
    maxY: Math.max(...corners.map((corner) => corner.y)),
  };
}

export interface ScreenDrag {
  startX: number;
  startY: number;
  endX: number;
  endY: number;
}

/** A press and release closer than this in both x and y is a click, not a box. */
export const BOX_SELECT_MIN_DRAG_PX = 5;

export function isBoxDrag(drag: ScreenDrag): boolean {
  return Math.abs(drag.endX - drag.startX) >= BOX_SELECT_MIN_DRAG_PX || Math.abs(drag.endY - drag.startY) >= BOX_SELECT_MIN_DRAG_PX;
}

export function dragRect(drag: ScreenDrag): Box {
  return {
    minX: Math.min(drag.startX, drag.endX),
    maxX: Math.max(drag.startX, drag.endX),
    minY: Math.min(drag.startY, drag.endY),
    maxY: Math.max(drag.startY, drag.endY),
  };
}

/**
 * The visible components a box takes, in list order. Dragged left to right it takes those
 * wholly inside; dragged right to left those it touches or overlaps.
 */
export function selectByBox(scene: Scene, sideFilter: SideFilter, view: ViewState, size: ScreenSize, drag: ScreenDrag): SceneItem[] {
  const rect = dragRect(drag);
  const enclosing = drag.endX >= drag.startX;
  const taken: SceneItem[] = [];
  for (const item of scene.items) {
    if (!isItemVisible(item, sideFilter)) continue;
    const box = itemScreenBox(item, view, size);
    const hit = enclosing
      ? box.minX >= rect.minX && box.maxX <= rect.maxX && box.minY >= rect.minY && box.maxY <= rect.maxY
      : box.minX <= rect.maxX && box.maxX >= rect.minX && box.minY <= rect.maxY && box.maxY >= rect.minY;
    if (hit) taken.push(item);
  }
  return taken;
}
