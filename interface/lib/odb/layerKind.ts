// What a layer is. Every reader and export that needs to know whether a layer is copper,
// dielectric, mask and so on asks here: the stackup, the component side rule, the
// re-export's keep rule, the layer map and the stackup editor. A layer is known either by
// its matrix TYPE (ODB++ products) or by the type word of a stackup layer.

import type { StackupLayerType } from "../model/types";

export type LayerKind = "copper" | "dielectric" | "mask" | "paste" | "silk" | "drill" | "rout" | "component" | "document";

export const LAYER_KINDS: readonly LayerKind[] = ["copper", "dielectric", "mask", "paste", "silk", "drill", "rout", "component", "document"];

/**
 * The matrix TYPE words of the format, with the copper words some writers use instead of
 * POWER_GROUND (PLANE, POWER, GROUND). MIXED is a plane that also carries signals.
 */
const MATRIX_TYPE_KINDS: Readonly<Record<string, LayerKind>> = {
  SIGNAL: "copper",
  POWER_GROUND: "copper",
  MIXED: "copper",
  PLANE: "copper",
  POWER: "copper",
  GROUND: "copper",
  DIELECTRIC: "dielectric",
  SOLDER_MASK: "mask",
  MASK: "mask",
  SOLDER_PASTE: "paste",
  CONDUCTIVE_PASTE: "paste",
  SILK_SCREEN: "silk",
  DRILL: "drill",
  ROUT: "rout",
  COMPONENT: "component",
  DOCUMENT: "document",
};

/** The stackup layer type a matrix TYPE gives; only the layers a board is built of have one. */
const MATRIX_STACKUP_TYPES: Readonly<Record<string, StackupLayerType>> = {
  SIGNAL: "signal",
  PLANE: "plane",
  POWER: "power",
  GROUND: "ground",
  POWER_GROUND: "power",
  MIXED: "plane",
  DIELECTRIC: "dielectric",
  SOLDER_MASK: "mask",
  MASK: "mask",
  SOLDER_PASTE: "paste",
  CONDUCTIVE_PASTE: "paste",
};

/** Stackup layer type words (and the dielectric words users type) by kind. */
const STACKUP_TYPE_KINDS: Readonly<Record<string, LayerKind>> = {
  signal: "copper",
  plane: "copper",
  power: "copper",
  ground: "copper",
  mixed: "copper",
  copper: "copper",
  dielectric: "dielectric",
  core: "dielectric",
  prepreg: "dielectric",
  mask: "mask",
  soldermask: "mask",
  solder_mask: "mask",
  paste: "paste",
  solderpaste: "paste",
  solder_paste: "paste",
  silkscreen: "silk",
  silk_screen: "silk",
  silk: "silk",
  drill: "drill",
  rout: "rout",
  mechanical: "document",
  document: "document",
  component: "component",
};

const matrixWord = (type: string | null | undefined) => (type ?? "").trim().toUpperCase();

/** The kind of a matrix TYPE (any case); undefined for a TYPE the format does not define. */
export function kindOfMatrixType(type: string | null | undefined): LayerKind | undefined {
  return MATRIX_TYPE_KINDS[matrixWord(type)];
}

export function isKnownMatrixType(type: string | null | undefined): boolean {
  return kindOfMatrixType(type) !== undefined;
}

export function isCopperMatrixType(type: string | null | undefined): boolean {
  return kindOfMatrixType(type) === "copper";
}

/**
 * The stackup layer type of a matrix TYPE (any case), for the layers a board is built of:
 * copper, dielectric, mask and paste. Undefined for every other TYPE.
 */
export function stackupTypeOfMatrixType(type: string | null | undefined): StackupLayerType | undefined {
  return MATRIX_STACKUP_TYPES[matrixWord(type)];
}

/**
 * The kind of a stackup layer's type (any case). A matrix TYPE word is understood too, so a
 * layer typed MIXED or SOLDER_PASTE by hand reads as its kind. Undefined for "other" and
 * any word that names no kind.
 */
export function kindOfStackupType(type: string | null | undefined): LayerKind | undefined {
  const word = (type ?? "").trim().toLowerCase();
  return STACKUP_TYPE_KINDS[word] ?? kindOfMatrixType(word);
}

export function isCopperStackupType(type: string | null | undefined): boolean {
  return kindOfStackupType(type) === "copper";
}

/** A board layer of the matrix: its NAME, TYPE and CONTEXT as written. */
export interface MatrixLayerTypeRow {
  name: string;
  type: string;
  context: string;
}

/** The board-context rows whose TYPE the format does not define, in matrix order. */
export function unknownBoardLayerTypes<R extends MatrixLayerTypeRow>(rows: readonly R[]): R[] {
  return rows.filter((row) => row.context.trim().toUpperCase() === "BOARD" && !isKnownMatrixType(row.type));
}
