// What a layer is, and which side of the board it lies on. Every reader and export that
// needs to know whether a layer is copper, dielectric, mask and so on asks here: the
// stackup, the component side rule, the re-export's keep rule, the layer map and the
// stackup editor. A layer is known either by its matrix row (ODB++ products: its TYPE, and
// its ADD_TYPE where the row gives one) or by the type word of a stackup layer.

import type { StackupLayerSide, StackupLayerType } from "../model/types";

/** `area`: a rigid, flex or bend area of a rigid-flex board; `stiffener`: a stiffener piece. Both are drawn as their features, closed outlines as what they enclose (`drawsEnclosedAreas`). */
export type LayerKind = "copper" | "dielectric" | "mask" | "paste" | "silk" | "drill" | "rout" | "component" | "document" | "area" | "stiffener";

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

/**
 * The roles a matrix row's ADD_TYPE gives a layer whatever its TYPE (the format types these
 * layers MASK): the layer's kind, its stackup type and the name it is shown by.
 */
const ADD_TYPE_ROLES: Readonly<Record<string, { kind: LayerKind; stackupType: StackupLayerType; name: string }>> = {
  RIGID_AREA: { kind: "area", stackupType: "rigid_area", name: "Rigid Area" },
  FLEX_AREA: { kind: "area", stackupType: "flex_area", name: "Flex Area" },
  BEND_AREA: { kind: "area", stackupType: "bend_area", name: "Bend Area" },
  STIFFENER: { kind: "stiffener", stackupType: "stiffener", name: "Stiffener" },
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
  rigid_area: "area",
  flex_area: "area",
  bend_area: "area",
  stiffener: "stiffener",
};

const matrixWord = (type: string | null | undefined) => (type ?? "").trim().toUpperCase();

/**
 * Area and stiffener layers are pieces of the board: their features may draw a piece as the
 * lines and arcs of its outline (a stiffener as four thin lines), and a closed outline is
 * the piece it encloses. On every other layer a line is only the copper, mask or ink it draws.
 */
export function drawsEnclosedAreas(kind: LayerKind | undefined): boolean {
  return kind === "area" || kind === "stiffener";
}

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

/** A matrix row's TYPE and ADD_TYPE (any case; ADD_TYPE absent or empty where the row gives none). */
export interface MatrixLayerRole {
  type: string | null | undefined;
  addType?: string | null;
}

const roleOf = (row: MatrixLayerRole) => ADD_TYPE_ROLES[matrixWord(row.addType)];

/**
 * The kind of a matrix row: the role its ADD_TYPE gives (a rigid, flex or bend area, a
 * stiffener), else its TYPE's. A MASK row is a solder mask only without such a role.
 */
export function kindOfMatrixLayer(row: MatrixLayerRole): LayerKind | undefined {
  return roleOf(row)?.kind ?? kindOfMatrixType(row.type);
}

/** The stackup layer type of a matrix row, its ADD_TYPE read as `kindOfMatrixLayer` reads it; undefined for rows that are not part of a stackup. */
export function stackupTypeOfMatrixLayer(row: MatrixLayerRole): StackupLayerType | undefined {
  return roleOf(row)?.stackupType ?? stackupTypeOfMatrixType(row.type);
}

/**
 * The material name a matrix row's own words give its layer: the role of its ADD_TYPE
 * ("Rigid Area", "Stiffener"), or, for a mask whose ADD_TYPE names something other than a
 * solder mask (COVERLAY), that word ("Coverlay"); undefined otherwise.
 */
export function materialOfMatrixLayer(row: MatrixLayerRole): string | undefined {
  const role = roleOf(row);
  if (role) return role.name;
  const addType = matrixWord(row.addType);
  if (addType === "" || addType === "SOLDER_MASK" || kindOfMatrixType(row.type) !== "mask") return undefined;
  return addType
    .split(/[_\s]+/)
    .filter((word) => word !== "")
    .map((word) => word[0] + word.slice(1).toLowerCase())
    .join(" ");
}

/** The name a layer of a role type is shown by ("Rigid Area" for rigid_area), undefined for other types. */
export function roleNameOfStackupType(type: string | null | undefined): string | undefined {
  const word = (type ?? "").trim().toLowerCase();
  return Object.values(ADD_TYPE_ROLES).find((role) => role.stackupType === word)?.name;
}

/**
 * The side of each layer of a stack, listed top to bottom, from the layers' kinds alone: the
 * first copper layer and every layer above it lie on the top, the last copper layer and every
 * layer below it on the bottom, the layers between inside. A stack without copper has its
 * first layer on top, its last on the bottom and the rest inside; a single copper layer is
 * on top. Every source (an ODB++ matrix, the default stackup, the user's) gets its sides so.
 */
export function stackSides(kinds: readonly (LayerKind | undefined)[]): StackupLayerSide[] {
  const copper = kinds.flatMap((kind, index) => (kind === "copper" ? [index] : []));
  const first = copper.length > 0 ? copper[0] : 0;
  const last = copper.length > 0 ? copper[copper.length - 1] : kinds.length - 1;
  return kinds.map((_kind, index) => (index <= first ? "TOP" : index >= last ? "BOTTOM" : "INNER"));
}

/** The board-context rows whose TYPE the format does not define, in matrix order. */
export function unknownBoardLayerTypes<R extends MatrixLayerTypeRow>(rows: readonly R[]): R[] {
  return rows.filter((row) => row.context.trim().toUpperCase() === "BOARD" && !isKnownMatrixType(row.type));
}
