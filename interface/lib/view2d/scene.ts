// What the 2D view draws and picks, prepared once per component list: each component with
// its footprint and its placement, the one local-to-screen transform that drawing, picking
// and box selection all go through.
import { isTopBoardSide, localToBoardOffset, boardToLocalOffset } from "../model/placement";
import { isInstanceVisible, sideFilterKeeps, type SideFilter } from "../model/canvas";
import type { ComponentInstance, PartDefinition, ResolvedComponent } from "../model/types";
import { buildFootprint, densityAreaMm2, type Footprint } from "./footprint";
import { fitBox, type Point2, type ScreenSize, type ViewState } from "./viewState";
import { type Box, emptyBox, extendBox, isEmptyBox } from "../geometry";

export type { SideFilter };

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

/** A placement's side and the board offsets of the local unit vectors (1, 0) and (0, 1). */
export interface Turn {
  isTop: boolean;
  ux: number;
  uy: number;
  vx: number;
  vy: number;
}

/**
 * The components of one list as the view draws them. The hot fields sit in `columns`; the
 * per-component `items` are made on first read (one, or all), since on large boards making
 * them costs more than everything else the first frame needs.
 */
export interface Scene {
  /** Every component's item in list order, made on first read. */
  readonly items: SceneItem[];
  /** The item of one component, made on first read; the same object `items` holds. */
  item(index: number): SceneItem;
  /** The components the scene was built from, in the same order. */
  components: readonly ResolvedComponent[];
  footprints: Map<string, Footprint>;
  sourceFormat: string | undefined;
  /** Number of distinct shape ids. */
  shapeCount: number;
  /** The items' hot fields side by side, for the drawing loop over large boards. */
  columns: SceneColumns;
  /** Footprint of each component by index. */
  footprintAt(index: number): Footprint;
  /** Side and unit offsets of each component by index. */
  turnAt(index: number): Turn;
  /** Power and power density of the visible components of each side. */
  values: { top: SideValues; bottom: SideValues };
  /** Box of the components' origins (empty without components). */
  originBox: Box;
}

/** The finite values of a set: how many, the least and the greatest (±Infinity when none). */
export interface ValueTally {
  count: number;
  min: number;
  max: number;
}

export interface SideValues {
  /** Power (W). */
  power: ValueTally;
  /** Power over body area (W/mm²), see `densityAreaMm2`. */
  density: ValueTally;
}

function emptySideValues(): SideValues {
  return { power: { count: 0, min: Infinity, max: -Infinity }, density: { count: 0, min: Infinity, max: -Infinity } };
}

function tally(values: ValueTally, value: number): void {
  values.count += 1;
  if (value < values.min) values.min = value;
  if (value > values.max) values.max = value;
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
  return (flags & HIDDEN_FLAG) === 0 && sideFilterKeeps(sideFilter, (flags & TOP_FLAG) !== 0);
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

/**
 * Turns by side text and rotation, worked out once each: a board has a handful of rotations
 * and two sides, and the side and format rules parse their texts on every call.
 */
class Turns {
  readonly list: Turn[] = [];
  private readonly bySide = new Map<string | null | undefined, Map<number, number>>();

  constructor(private readonly format: string | undefined) {}

  /** The index in `list` of the turn of a rotation and side. */
  of(rotation: number, side: string | null | undefined): number {
    let byRotation = this.bySide.get(side);
    if (byRotation === undefined) {
      byRotation = new Map();
      this.bySide.set(side, byRotation);
    }
    let id = byRotation.get(rotation);
    if (id === undefined) {
      const u = localToBoardOffset(1, 0, rotation, side, this.format);
      const v = localToBoardOffset(0, 1, rotation, side, this.format);
      id = this.list.length;
      this.list.push({ isTop: isTopBoardSide(side), ux: u.x, uy: u.y, vx: v.x, vy: v.y });
      byRotation.set(rotation, id);
    }
    return id;
  }
}

function reachOf(footprint: Footprint): number {
  const { minX, minY, maxX, maxY } = footprint.box;
  return Math.max(Math.abs(minX), Math.abs(maxX), Math.abs(minY), Math.abs(maxY)) * Math.SQRT2;
}

class LazyScene implements Scene {
  readonly columns: SceneColumns;
  private made: (SceneItem | undefined)[] | null = null;
  private all: SceneItem[] | null = null;

  constructor(
    readonly components: readonly ResolvedComponent[],
    readonly footprints: Map<string, Footprint>,
    readonly sourceFormat: string | undefined,
    readonly shapeCount: number,
    columns: SceneColumns,
    private readonly turns: readonly Turn[],
    private readonly turnIndex: Int32Array,
    /** Footprint by shape id: every component of a shape is of one part. */
    private readonly shapeFootprints: readonly Footprint[],
    readonly values: { top: SideValues; bottom: SideValues },
    readonly originBox: Box,
  ) {
    this.columns = columns;
  }

  get items(): SceneItem[] {
    if (this.all === null) {
      const all: SceneItem[] = new Array(this.components.length);
      for (let index = 0; index < all.length; index += 1) all[index] = this.item(index);
      this.all = all;
    }
    return this.all;
  }

  footprintAt(index: number): Footprint {
    return this.shapeFootprints[this.columns.shapeId[index]];
  }

  turnAt(index: number): Turn {
    return this.turns[this.turnIndex[index]];
  }

  item(index: number): SceneItem {
    if (this.made === null) this.made = new Array(this.components.length);
    let item = this.made[index];
    if (item === undefined) {
      const { instance, part } = this.components[index];
      const turn = this.turnAt(index);
      item = {
        index,
        refDes: instance.refDes,
        partId: instance.partId,
        instance,
        part,
        footprint: this.footprintAt(index),
        isTop: turn.isTop,
        x: this.columns.x[index],
        y: this.columns.y[index],
        ux: turn.ux,
        uy: turn.uy,
        vx: turn.vx,
        vy: turn.vy,
        shapeId: this.columns.shapeId[index],
        reach: this.columns.reach[index],
      };
      this.made[index] = item;
    }
    return item;
  }
}

/** What the components of one part share: footprint, reach, and shape id by turn. */
interface PartShapes {
  footprint: Footprint;
  reach: number;
  densityArea: number | null;
  /** Shape id by turn index; a hole where the part has not been seen in that turn yet. */
  idByTurn: number[];
}

/**
 * Footprints are made once per part id, on its first component, in the same pass that
 * fills the columns: on large boards every extra pass over the components, and every
 * lookup per component, shows in the first frame.
 */
export function buildScene(components: readonly ResolvedComponent[], sourceFormat: string | null | undefined): Scene {
  const footprints = new Map<string, Footprint>();
  const byPart = new Map<string, PartShapes>();
  const format = sourceFormat ?? undefined;
  const shapes = new ShapeIds();
  const turns = new Turns(format);
  const count = components.length;
  const columns = emptyColumns(count);
  const turnIndex = new Int32Array(count);
  const shapeFootprints: Footprint[] = [];
  const values = { top: emptySideValues(), bottom: emptySideValues() };
  const originBox = emptyBox();
  for (let index = 0; index < count; index += 1) {
    const { instance, part } = components[index];
    const partId = instance.partId;
    let shared = byPart.get(partId);
    if (shared === undefined) {
      const footprint = buildFootprint(part);
      footprints.set(partId, footprint);
      shared = { footprint, reach: reachOf(footprint), densityArea: densityAreaMm2(part, footprint), idByTurn: [] };
      byPart.set(partId, shared);
    }
    const turnId = turns.of(finiteOr(instance.rotation, 0), instance.side);
    const turn = turns.list[turnId];
    let shapeId = shared.idByTurn[turnId];
    if (shapeId === undefined) {
      shapeId = shapes.idOf(partId, turn.ux, turn.uy, turn.vx, turn.vy);
      shared.idByTurn[turnId] = shapeId;
      shapeFootprints[shapeId] = shared.footprint;
    }
    turnIndex[index] = turnId;
    const x = finiteOr(instance.x, 0);
    const y = finiteOr(instance.y, 0);
    columns.x[index] = x;
    columns.y[index] = y;
    columns.reach[index] = shared.reach;
    columns.shapeId[index] = shapeId;
    const visible = isInstanceVisible(instance);
    columns.flags[index] = (visible ? 0 : HIDDEN_FLAG) | (turn.isTop ? TOP_FLAG : 0);
    extendBox(originBox, x, y);
    const power = instance.powerDissipationW;
    if (visible && typeof power === "number" && Number.isFinite(power)) {
      const side = turn.isTop ? values.top : values.bottom;
      tally(side.power, power);
      if (shared.densityArea !== null) tally(side.density, power / shared.densityArea);
    }
  }
  return new LazyScene(components, footprints, format, shapes.count, columns, turns.list, turnIndex, shapeFootprints, values, originBox);
}

/** `fitBox` of an outline and the origins of a scene's components. */
export function sceneFitBox(outline: readonly (readonly Point2[])[], scene: Scene): Box {
  const box = fitBox(outline, []);
  const origins = scene.originBox;
  if (!isEmptyBox(origins)) {
    extendBox(box, origins.minX, origins.minY);
    extendBox(box, origins.maxX, origins.maxY);
  }
  return box;
}

/** Shown, picked, boxed and counted only when not hidden and on a side the filter lets through. */
export function isItemVisible(item: Pick<SceneItem, "instance" | "isTop">, sideFilter: SideFilter): boolean {
  return isInstanceVisible(item.instance) && sideFilterKeeps(sideFilter, item.isTop);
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
