// The structure test of a stored stackup: what the project file reader accepts as a board's
// stackup (known words, finite numbers, text warnings).

import type { BoardStackup, StackupLayer, StackupLayerSide, StackupLayerType, StackupSource } from "./types";

const STACKUP_SOURCES: ReadonlySet<string> = new Set<StackupSource>(["matrix", "stackup", "merged", "default", "user"]);
const LAYER_TYPES: ReadonlySet<string> = new Set<StackupLayerType>([
  "signal",
  "plane",
  "power",
  "ground",
  "dielectric",
  "mask",
  "soldermask",
  "paste",
  "silkscreen",
  "drill",
  "mechanical",
  "rigid_area",
  "flex_area",
  "bend_area",
  "stiffener",
  "other",
]);
const LAYER_SIDES: ReadonlySet<string> = new Set<StackupLayerSide>(["TOP", "INNER", "BOTTOM", "UNKNOWN"]);

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function optionalNumber(record: Record<string, unknown>, key: string): boolean {
  return !(key in record) || (typeof record[key] === "number" && Number.isFinite(record[key]));
}

function optionalText(record: Record<string, unknown>, key: string): boolean {
  return !(key in record) || typeof record[key] === "string";
}

function optionalWord(record: Record<string, unknown>, key: string, words: ReadonlySet<string>): boolean {
  return !(key in record) || (typeof record[key] === "string" && words.has(record[key] as string));
}

/** Whether a value is a stored stackup layer: required texts and number, known words, finite numbers. */
export function isStackupLayer(value: unknown): value is StackupLayer {
  if (!isPlainObject(value)) return false;
  return (
    typeof value.id === "string" &&
    typeof value.name === "string" &&
    typeof value.order === "number" &&
    Number.isFinite(value.order) &&
    typeof value.type === "string" &&
    LAYER_TYPES.has(value.type) &&
    optionalWord(value, "side", LAYER_SIDES) &&
    optionalWord(value, "source", STACKUP_SOURCES) &&
    optionalText(value, "material") &&
    optionalText(value, "raw") &&
    ["thickness", "coverPercent", "copperThickness", "dielectricThickness", "er", "lossTangent"].every((key) => optionalNumber(value, key))
  );
}

/** Whether a value is a stored stackup: a known source, finite total, valid layers, text warnings. */
export function isBoardStackup(value: unknown): value is BoardStackup {
  if (!isPlainObject(value)) return false;
  return (
    typeof value.source === "string" &&
    STACKUP_SOURCES.has(value.source) &&
    optionalNumber(value, "totalThickness") &&
    Array.isArray(value.layers) &&
    value.layers.every(isStackupLayer) &&
    Array.isArray(value.warnings) &&
    value.warnings.every((warning) => typeof warning === "string")
  );
}
