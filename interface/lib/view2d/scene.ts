// What the 2D view draws and picks, prepared once per component list: each component with
// its footprint and its placement, the one local-to-screen transform that drawing, picking
// and box selection all go through.
import { isTopBoardSide, localToBoardOffset, boardToLocalOffset } from "../model/placement";
import type { ComponentInstance, PartDefinition, ResolvedComponent } from "../model/types";
import { buildFootprintTable, type Footprint } from "./footprint";
import type { Point2, ScreenSize, ViewState } from "./viewState";

export type SideFilter = "all" | "top" | "bottom";

/** A placed component: local part coordinates to board coordinates by the placement rule. */
export interface SceneItem {
  index: number;
  refDes: string;
  partId: string;
  instance: ComponentInstance;
  part: PartDefinition;
  footprint: Footprint;
  isTop: boolean;
  /** Board position of the part origin. */
  x: number;
  y: number;
  /** Board offsets of the local unit vectors (1, 0) and (0, 1). */
  ux: number;
  uy: number;
  vx: number;
  vy: number;
  /** Same number for components of the same part, turn and side: they look alike on screen. */
  shapeId: number;
  /** How far (mm) the body can reach from its origin in any direction. */
  reach: number;
}

export interface Scene {
  items: SceneItem[];
  footprints: Map<string, Footprint>;
  sourceFormat: string | undefined;
  /** Number of distinct shape ids. */
  shapeCount: number;
  /** The items' hot fields side by side, for the drawing loop over large boards. */
  columns: SceneColumns;
}

export interface SceneColumns {
  x: Float64Array;
  y: Float64Array;
  reach: Float64Array;
  shapeId: Int32Array;
  /** `HIDDEN_FLAG` and `TOP_FLAG` bits. */
  flags: Uint8Array;
}

export const HIDDEN_FLAG = 1;
export const TOP_FLAG = 2;

function emptyColumns(count: number): SceneColumns {
  return {
    x: new Float64Array(count),
    y: new Float64Array(count),
    reach: new Float64Array(count),
    shapeId: new Int32Array(count),
    flags: new Uint8Array(count),
  };
}

/** The flag bits a side filter draws: visible, and top or bottom as asked. */
export function isFlagsVisible(flags: number, sideFilter: SideFilter): boolean {
  if ((flags & HIDDEN_FLAG) !== 0) return false;
  if (sideFilter === "top") return (flags & TOP_FLAG) !== 0;
  if (sideFilter === "bottom") return (flags & TOP_FLAG) === 0;
  return true;
}

/** Canvas transform form: x' = a·x + c·y + e, y' = b·x + d·y + f. */
export type Matrix = [number, number, number, number, number, number];

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

/** Offsets equal as their texts are: 0 and -0 alike, NaN like NaN. */
function sameOffset(a: number, b: number): boolean {
  return a === b || (a !== a && b !== b);
}

/**
 * Shape ids by part and turn. A part has few distinct turns, so each part keeps a short list
 * to search, instead of a text key per component (formatting four numbers per component
 * costs more than the rest of the scene on large boards).
 */
class ShapeIds {
  count = 0;
  private readonly byPart = new Map<string, { ux: number; uy: number; vx: number; vy: number; id: number }[]>();

  idOf(partId: string, ux: number, uy: number, vx: number, vy: number): number {
    let turns = this.byPart.get(partId);
    if (turns === undefined) {
      turns = [];
      this.byPart.set(partId, turns);
    }
    for (const turn of turns) {
      if (sameOffset(turn.ux, ux) && sameOffset(turn.uy, uy) && sameOffset(turn.vx, vx) && sameOffset(turn.vy, vy)) return turn.id;
    }
    const id = this.count;
    this.count += 1;
    turns.push({ ux, uy, vx, vy, id });
    return id;
  }
}

/** A placement's side and the board offsets of the local unit vectors. */
interface Turn {
  isTop: boolean;
  ux: number;
  uy: number;
  vx: number;
  vy: number;
}

/**
 * Turns by side text and rotation, worked out once each: a board has a handful of rotations
 * and two sides, and the side and format rules parse their texts on every call.
 */
class Turns {
  private readonly bySide = new Map<string | null | undefined, Map<number, Turn>>();

  constructor(private readonly format: string | undefined) {}

  of(rotation: number, side: string | null | undefined): Turn {
    let byRotation = this.bySide.get(side);
    if (byRotation === undefined) {
      byRotation = new Map();
      this.bySide.set(side, byRotation);
    }
    let turn = byRotation.get(rotation);
    if (turn === undefined) {
      const u = localToBoardOffset(1, 0, rotation, side, this.format);
      const v = localToBoardOffset(0, 1, rotation, side, this.format);
      turn = { isTop: isTopBoardSide(side), ux: u.x, uy: u.y, vx: v.x, vy: v.y };
      byRotation.set(rotation, turn);
    }
    return turn;
  }
}

function reachOf(footprint: Footprint): number {
  const { minX, minY, maxX, maxY } = footprint.box;
  return Math.max(Math.abs(minX), Math.abs(maxX), Math.abs(minY), Math.abs(maxY)) * Math.SQRT2;
}

export function buildScene(components: readonly ResolvedComponent[], sourceFormat: string | null | undefined): Scene {
  const footprints = buildFootprintTable(components);
  const format = sourceFormat ?? undefined;
  const shapes = new ShapeIds();
  const turns = new Turns(format);
  const reaches = new Map<Footprint, number>();
  const count = components.length;
  const columns = emptyColumns(count);
  const items: SceneItem[] = new Array(count);
  for (let index = 0; index < count; index += 1) {
    const { instance, part } = components[index];
    const turn = turns.of(finiteOr(instance.rotation, 0), instance.side);
    const shapeId = shapes.idOf(instance.partId, turn.ux, turn.uy, turn.vx, turn.vy);
    const footprint = footprints.get(instance.partId) as Footprint;
    let reach = reaches.get(footprint);
    if (reach === undefined) {
      reach = reachOf(footprint);
      reaches.set(footprint, reach);
    }
    const x = finiteOr(instance.x, 0);
    const y = finiteOr(instance.y, 0);
    items[index] = {
      index,
      refDes: instance.refDes,
      partId: instance.partId,
      instance,
      part,
      footprint,
      isTop: turn.isTop,
      x,
      y,
      ux: turn.ux,
      uy: turn.uy,
      vx: turn.vx,
      vy: turn.vy,
      shapeId,
      reach,
    };
    columns.x[index] = x;
    columns.y[index] = y;
    columns.reach[index] = reach;
    columns.shapeId[index] = shapeId;
    columns.flags[index] = (instance.visible === false ? HIDDEN_FLAG : 0) | (turn.isTop ? TOP_FLAG : 0);
  }
  return { items, footprints, sourceFormat: format, shapeCount: shapes.count, columns };
}

/** Shown, picked, boxed and counted only when not hidden and on a side the filter lets through. */
export function isItemVisible(item: Pick<SceneItem, "instance" | "isTop">, sideFilter: SideFilter): boolean {
  if (item.instance.visible === false) return false;
  if (sideFilter === "top") return item.isTop;
  if (sideFilter === "bottom") return !item.isTop;
  return true;
}

/** Part-local millimetres (y up) to screen pixels (y down) for one component. */
export function itemMatrix(item: SceneItem, view: ViewState, size: ScreenSize): Matrix {
  const z = view.zoom;
  return [
    item.ux * z,
    -item.uy * z,
    item.vx * z,
    -item.vy * z,
    size.width / 2 + (item.x - view.cx) * z,
    size.height / 2 - (item.y - view.cy) * z,
  ];
}

export function applyMatrix(matrix: Matrix, x: number, y: number): Point2 {
  return { x: matrix[0] * x + matrix[2] * y + matrix[4], y: matrix[1] * x + matrix[3] * y + matrix[5] };
}

/** A board point in the component's local frame, by the inverse placement rule. */
export function boardToItemLocal(item: SceneItem, sourceFormat: string | undefined, x: number, y: number): Point2 {
  return boardToLocalOffset(x - item.x, y - item.y, finiteOr(item.instance.rotation, 0), item.instance.side, sourceFormat);
}
