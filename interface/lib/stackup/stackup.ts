// Layer stackup rules: the default seven-layer stackup of a board thickness, the editor's
// layer classes and editing steps. Pure: every function returns new values and leaves its
// inputs alone (the structure test of a stored stackup is the project file's, in lib/model).

import type { BoardStackup, StackupLayer, StackupLayerSide, StackupLayerType } from "../model/types";
import { kindOfStackupType, roleNameOfStackupType } from "./layerKind";

import { readTypedNumber } from "../core/numberText";
import { MM_PER_MIL } from "../core/unitWords";
import { DEFAULT_BOARD_THICKNESS_MM, thicknessText } from "../model/thickness";

export { DEFAULT_BOARD_THICKNESS_MM };
/** Copper layer thickness of the default stackup, in millimetres. */
export const DEFAULT_COPPER_THICKNESS_MM = 0.035;

/**
 * The classes the editor offers; every layer type maps to one of them. A paste layer keeps a
 * class of its own: as a solder mask it would take the mask's thickness and, in the layer
 * map, be drawn as the board less its pads.
 */
export type StackupEditorClass = "signal" | "power" | "dielectric" | "soldermask" | "paste";
export const STACKUP_EDITOR_CLASSES: readonly StackupEditorClass[] = ["signal", "power", "dielectric", "soldermask", "paste"];

export interface StackupClassDefaults {
  material: string;
  thickness: number;
  coverPercent: number;
}

export const STACKUP_CLASS_DEFAULTS: Readonly<Record<StackupEditorClass, Readonly<StackupClassDefaults>>> = {
  signal: { material: "Copper", thickness: 0.035, coverPercent: 20 },
  power: { material: "Copper", thickness: 0.035, coverPercent: 90 },
  dielectric: { material: "FR4", thickness: 0.2, coverPercent: 0 },
  soldermask: { material: "Solder Mask", thickness: 0.02, coverPercent: 0 },
  // The stencil's print on the pads adds nothing to the board's thickness.
  paste: { material: "Solder Paste", thickness: 0, coverPercent: 0 },
};

export type StackupThicknessUnit = "mm" | "mil";

/** Removes the noise of binary fractions (1.6 − 0.14 − 0.4) from derived thicknesses. */
function roundMm(value: number): number {
  return Math.round(value * 1e12) / 1e12;
}

function isPositive(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value > 0;
}

/** Sum of the finite layer thicknesses. */
export function sumLayerThickness(layers: readonly Pick<StackupLayer, "thickness">[]): number {
  let total = 0;
  for (const layer of layers) {
    if (typeof layer.thickness === "number" && Number.isFinite(layer.thickness)) total += layer.thickness;
  }
  return roundMm(total);
}

/**
 * The default stackup of a board: four copper layers of 0.035 mm with two prepregs and a
 * core filling the rest. A thickness that is not a positive number counts as 1.6 mm.
 * Below 0.34 mm the layers cannot shrink further and the total stays 0.34 mm.
 */
export function buildDefaultStackup(thicknessMm: number | null | undefined): BoardStackup {
  const total = isPositive(thicknessMm) ? thicknessMm : DEFAULT_BOARD_THICKNESS_MM;
  const rest = roundMm(total - 4 * DEFAULT_COPPER_THICKNESS_MM);
  let prepreg: number;
  let core: number;
  if (rest >= 0.45) {
    prepreg = 0.2;
    core = roundMm(rest - 0.4);
  } else {
    const n = Math.max(rest, 0.2);
    prepreg = roundMm(0.25 * n);
    core = roundMm(0.5 * n);
  }
  const copper = DEFAULT_COPPER_THICKNESS_MM;
  const rows: [string, StackupLayerType, StackupLayerSide, number, number, string][] = [
    ["Signal_1_Top", "signal", "TOP", copper, 20, "Copper"],
    ["Prepreg_2", "dielectric", "INNER", prepreg, 0, "FR4"],
    ["Plane_3_GND", "power", "INNER", copper, 90, "Copper"],
    ["Core_4", "dielectric", "INNER", core, 0, "FR4"],
    ["Plane_5_PWR", "power", "INNER", copper, 90, "Copper"],
    ["Prepreg_6", "dielectric", "INNER", prepreg, 0, "FR4"],
    ["Signal_7_Bottom", "signal", "BOTTOM", copper, 20, "Copper"],
  ];
  const layers: StackupLayer[] = rows.map(([name, type, side, thickness, coverPercent, material], index) => ({
    id: "default_stackup_layer_" + (index + 1),
    name,
    order: index + 1,
    type,
    side,
    source: "default",
    material,
    thickness,
    coverPercent,
  }));
  return { source: "default", totalThickness: sumLayerThickness(layers), layers, warnings: [] };
}

/**
 * The editor class of a layer type: copper is signal when typed so and power otherwise, masks
 * are solder mask, pastes paste, and every other type counts as dielectric.
 */
export function stackupEditorClass(type: string | null | undefined): StackupEditorClass {
  switch (kindOfStackupType(type)) {
    case "copper":
      return (type ?? "").trim().toLowerCase() === "signal" ? "signal" : "power";
    case "mask":
      return "soldermask";
    case "paste":
      return "paste";
    default:
      return "dielectric";
  }
}

function renumber(layers: readonly StackupLayer[]): StackupLayer[] {
  return layers.map((layer, index) => (layer.order === index + 1 ? layer : { ...layer, order: index + 1 }));
}

/**
 * The layers the editor starts from: the given stackup's, or the default stackup's for the
 * hint. Each keeps its fields, is numbered by position, marked "user", typed by its class,
 * and gets the class default for a missing thickness, material or cover.
 */
export function prepareStackupEditorLayers(
  stackup: BoardStackup | null | undefined,
  hintThicknessMm: number | null | undefined,
): StackupLayer[] {
  const source = stackup ?? buildDefaultStackup(hintThicknessMm);
  return source.layers.map((layer, index) => {
    // A rigid-flex area or a stiffener is no layer of the board's build-up: it keeps its
    // role and its thickness (none), so that Apply adds nothing of it to the stackup.
    if (roleNameOfStackupType(layer.type) !== undefined) return { ...layer, order: index + 1, source: "user" };
    const editorClass = stackupEditorClass(layer.type);
    const defaults = STACKUP_CLASS_DEFAULTS[editorClass];
    return {
      ...layer,
      order: index + 1,
      source: "user",
      type: editorClass,
      thickness: typeof layer.thickness === "number" && Number.isFinite(layer.thickness) ? layer.thickness : defaults.thickness,
      material: typeof layer.material === "string" ? layer.material : defaults.material,
      coverPercent:
        typeof layer.coverPercent === "number" && Number.isFinite(layer.coverPercent) ? layer.coverPercent : defaults.coverPercent,
    };
  });
}

/** The editor's first board thickness: the hint, else the explicit ODB++ thickness, else the layer sum. */
export function resolveEditorBoardThickness(
  hintThicknessMm: number | null | undefined,
  explicitOdbThicknessMm: number | null | undefined,
  layers: readonly StackupLayer[],
): number {
  if (isPositive(hintThicknessMm)) return hintThicknessMm;
  if (isPositive(explicitOdbThicknessMm)) return explicitOdbThicknessMm;
  return sumLayerThickness(layers);
}

/** A new id: a random UUID, or a time-and-random id where no UUID source exists. */
export function createStackupLayerId(): string {
  const source = globalThis.crypto;
  if (source && typeof source.randomUUID === "function") return source.randomUUID();
  const hex = Math.floor(Math.random() * 0x100000000)
    .toString(16)
    .padStart(8, "0");
  return "layer_" + Date.now() + "_" + hex;
}

/** Appends a 0.2 mm FR4 dielectric layer named after the new layer count. */
export function addStackupLayer(layers: readonly StackupLayer[], createId: () => string = createStackupLayerId): StackupLayer[] {
  const count = layers.length + 1;
  const layer: StackupLayer = {
    id: createId(),
    name: "Layer_" + count,
    order: count,
    type: "dielectric",
    side: "INNER",
    source: "user",
    material: "FR4",
    thickness: 0.2,
    coverPercent: 0,
  };
  return [...renumber(layers), layer];
}

/**
 * Gives a layer another class: a non-empty material and a finite thickness and cover are
 * kept, empty ones take the new class's defaults.
 */
export function changeStackupLayerClass(layer: StackupLayer, editorClass: StackupEditorClass): StackupLayer {
  const defaults = STACKUP_CLASS_DEFAULTS[editorClass];
  const hasMaterial = typeof layer.material === "string" && layer.material.trim().length > 0;
  return {
    ...layer,
    type: editorClass,
    material: hasMaterial ? layer.material : defaults.material,
    thickness: typeof layer.thickness === "number" && Number.isFinite(layer.thickness) ? layer.thickness : defaults.thickness,
    coverPercent:
      typeof layer.coverPercent === "number" && Number.isFinite(layer.coverPercent) ? layer.coverPercent : defaults.coverPercent,
  };
}

/** Swaps a layer with its upper (-1) or lower (+1) neighbour; unchanged at the ends. */
export function moveStackupLayer(layers: readonly StackupLayer[], index: number, direction: -1 | 1): StackupLayer[] {
  const target = index + direction;
  if (!Number.isInteger(index) || index < 0 || index >= layers.length || target < 0 || target >= layers.length) {
    return [...layers];
  }
  const moved = [...layers];
  [moved[index], moved[target]] = [moved[target], moved[index]];
  return renumber(moved);
}

/** Removes a layer; the last remaining layer cannot be removed. */
export function deleteStackupLayer(layers: readonly StackupLayer[], index: number): StackupLayer[] {
  if (layers.length <= 1 || !Number.isInteger(index) || index < 0 || index >= layers.length) return [...layers];
  return renumber(layers.filter((_, position) => position !== index));
}

/**
 * A value of the editor by the interface's one reading of typed numbers
 * (`readTypedNumber`): an empty field is 0, a refused text NaN (the editor keeps the value
 * it held and says why, `typedNumberProblem`).
 */
export function readStackupNumber(text: string | number | null | undefined): number {
  const read = readTypedNumber(text);
  if (read.kind === "empty") return 0;
  return read.kind === "number" ? read.value : Number.NaN;
}

/** A thickness held in mm as the editor shows it, in mm or mil by the one rule of shown thicknesses (`thicknessText`); none is 0. */
export function formatStackupThickness(thicknessMm: number | null | undefined, unit: StackupThicknessUnit): string {
  const mm = typeof thicknessMm === "number" && Number.isFinite(thicknessMm) ? thicknessMm : 0;
  return thicknessText(unit === "mil" ? mm / MM_PER_MIL : mm);
}

/** A typed thickness in the shown unit, back to millimetres (NaN for a refused text). */
export function parseStackupThickness(text: string, unit: StackupThicknessUnit): number {
  const value = readStackupNumber(text);
  return unit === "mil" ? value * MM_PER_MIL : value;
}

/** Copper cover as shown: 1 decimal. */
export function formatCoverPercent(coverPercent: number | null | undefined): string {
  return (typeof coverPercent === "number" && Number.isFinite(coverPercent) ? coverPercent : 0).toFixed(1);
}

function finiteOrZero(value: number): number {
  return Number.isFinite(value) ? value : 0;
}

export interface AppliedStackup {
  stackup: BoardStackup;
  /** The board thickness to use, in millimetres. */
  boardThicknessMm: number;
}

/**
 * The editor's Apply: layers numbered by position and marked "user", empty materials
 * given their class default, cover clamped to 0..100, thickness at least 0 (anything
 * unreadable as 0). The board thickness is the field's value when positive, else the total.
 */
export function applyStackupEdits(layers: readonly StackupLayer[], boardThicknessField: string | number | null | undefined): AppliedStackup {
  const applied: StackupLayer[] = layers.map((layer, index) => {
    const trimmed = typeof layer.material === "string" ? layer.material.trim() : "";
    const cover = finiteOrZero(readStackupNumber(layer.coverPercent));
    const thickness = finiteOrZero(readStackupNumber(layer.thickness));
    return {
      ...layer,
      order: index + 1,
      source: "user",
      material: trimmed || roleNameOfStackupType(layer.type) || STACKUP_CLASS_DEFAULTS[stackupEditorClass(layer.type)].material,
      coverPercent: Math.min(100, Math.max(0, cover)),
      thickness: Math.max(0, thickness),
    };
  });
  const totalThickness = sumLayerThickness(applied);
  const field = finiteOrZero(readStackupNumber(boardThicknessField));
  return {
    stackup: { source: "user", totalThickness, layers: applied, warnings: [] },
    boardThicknessMm: field > 0 ? field : totalThickness,
  };
}

/** The log line after the editor's Apply; p and the total with 4 decimals. */
export function formatStackupSavedLog(layerCount: number, boardThicknessMm: number, totalThicknessMm: number | null | undefined): string {
  const total = typeof totalThicknessMm === "number" && Number.isFinite(totalThicknessMm) ? thicknessText(totalThicknessMm) : "-";
  return `[Stackup] Manual stackup saved (${layerCount} layers, PCB=${thicknessText(boardThicknessMm)} mm, Calc=${total} mm).`;
}
