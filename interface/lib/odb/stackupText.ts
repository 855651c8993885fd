// The free-form stackup text of a product (matrix/stackup or misc/stackup): one layer's
// values a line. Other writers' texts name their layers in various ways and may give each
// thickness its unit; the text this program writes with its ODB++ re-export starts with a
// header line, states its unit and begins every line with its layer's name, so that it
// reads back name for name.

import type { BoardStackup, StackupLayer } from "../model/types";
import { isOutOfFieldRange } from "../core/fieldRange";
import { UNIT_WORD_PATTERN } from "../core/unitWords";
import { unitWordFactor, unitsWord } from "./odbText";
import { splitLines } from "../core/textLines";

export const STACKUP_TEXT_HEADER = "# Ostravane stackup export";

export interface StackupTextEntry {
  name?: string;
  /** The line's first token when it is a bare word: a layer name when some layer is called so. */
  leadingWord?: string;
  thickness?: number;
  copperThickness?: number;
  dielectricThickness?: number;
  material?: string;
  er?: number;
  lossTangent?: number;
  raw: string;
}

/** How the lines of one text read. */
export interface StackupTextReading {
  /** Millimetres per unit of a thickness written without a unit word. */
  factor: number;
  /** Each line starts with its layer's name (the text this program writes). */
  namedLines: boolean;
}

const MM_READING: StackupTextReading = { factor: 1, namedLines: false };

const SEP = "[_ \\-]*";
// An exponent belongs to the number, so that 1e308 is read (and refused) whole rather than as 1.
const VALUE = "[ \\t]*[:=][ \\t]*([0-9.]+(?:[eE][+-]?[0-9]+)?)";
const THICKNESS_UNIT = `(?:[ \\t]*(${UNIT_WORD_PATTERN})(?![A-Za-z0-9_]))?`;
const valuePattern = (keywords: string[], withUnit = false) =>
  new RegExp(`\\b(?:${keywords.join("|")})${VALUE}${withUnit ? THICKNESS_UNIT : ""}`, "i");

type NumberField = "thickness" | "copperThickness" | "dielectricThickness" | "er" | "lossTangent";

const TEXT_VALUES: Array<[NumberField, RegExp, boolean]> = [
  ["thickness", valuePattern(["thickness", "thk", "t"], true), true],
  ["copperThickness", valuePattern([`copper${SEP}thickness`, `cu${SEP}thickness`, "cu", "copper"], true), true],
  ["dielectricThickness", valuePattern([`dielectric${SEP}thickness`, `core${SEP}thickness`, `prepreg${SEP}thickness`], true), true],
  ["er", valuePattern(["er", "epsr", "dk", `dielectric${SEP}constant`]), false],
  ["lossTangent", valuePattern([`loss${SEP}tangent`, `tan${SEP}d`, "td"]), false],
];
// A quoted material runs to its closing quote; an unquoted one to the next quote, "," or ";".
const MATERIAL = /\b(?:material|mat)[ \t]*[:=][ \t]*(?:"([^"]*)"|"?([^",;]*))/i;
const NAME_TOKEN = /^(?:l\d|\d+_\d+_|dielectric_|core|prepreg|top|bottom)/i;
const TOKEN = /"([^"]*)"|'([^']*)'|([^\s;,#]+)/g;
const UNITS_LINE = /^UNITS[ \t]*=/i;

function textTokens(line: string): Array<{ text: string; end: number; bare: boolean }> {
  return [...line.matchAll(TOKEN)].map((m) => ({ text: m[1] ?? m[2] ?? m[3] ?? "", end: (m.index ?? 0) + m[0].length, bare: m[3] !== undefined }));
}

/**
 * One stackup-text line as an entry; undefined when it gives no value. A thickness with a
 * unit word is converted by that word, one without by the reading's factor. A value that is
 * not finite or too large is left out and handed to `refused` with its field's name.
 */
export function readStackupTextLine(
  raw: string,
  refused?: (field: string, value: string) => void,
  reading: StackupTextReading = MM_READING,
): StackupTextEntry | undefined {
  const line = raw.trim();
  if (line === "" || line.startsWith("#") || line.startsWith(";") || UNITS_LINE.test(line)) return undefined;
  const entry: StackupTextEntry = { raw: line };
  const tokens = textTokens(line);
  let values = line;
  if (reading.namedLines && tokens.length > 0) {
    entry.name = tokens[0].text;
    values = line.slice(tokens[0].end);
  } else {
    const name = tokens.find((token) => NAME_TOKEN.test(token.text));
    if (name !== undefined) entry.name = name.text;
    const first = tokens[0];
    if (first !== undefined && first.bare && !/[:=]/.test(first.text)) entry.leadingWord = first.text;
  }
  let found = false;
  for (const [key, pattern, isLength] of TEXT_VALUES) {
    const match = pattern.exec(values);
    if (match && isOutOfFieldRange(match[1])) {
      refused?.(key, match[1]);
      continue;
    }
    const unit = isLength ? match?.[2] : undefined;
    const value = match ? Number(match[1]) * (isLength ? (unit ? unitWordFactor(unit) : reading.factor) : 1) : Number.NaN;
    if (Number.isFinite(value)) {
      entry[key] = value;
      found = true;
    }
  }
  const materialMatch = MATERIAL.exec(values);
  const material = (materialMatch?.[1] ?? materialMatch?.[2])?.trim();
  if (material) {
    entry.material = material;
    found = true;
  }
  return found ? entry : undefined;
}

/**
 * How a whole text reads: its own UNITS line, else the given factor (the product's unit);
 * the text this program writes is in millimetres even when an older one names no unit.
 */
export function stackupTextReading(text: string, productFactor: number): StackupTextReading {
  const firstLine = splitLines(text).find((line) => line.trim() !== "")?.trim();
  const namedLines = firstLine === STACKUP_TEXT_HEADER;
  const word = unitsWord(text);
  const factor = word !== undefined ? unitWordFactor(word) : namedLines ? 1 : productFactor;
  return { factor, namedLines };
}

/** The shortest text that reads back to the same number. */
function shortNumber(value: number): string {
  return String(value);
}

/** A name or material as one token: quoted when it holds blanks or separators. */
function quoted(text: string): string {
  if (text !== "" && !/[\s;,#"']/.test(text)) return text;
  return text.includes('"') ? `'${text.replace(/'/g, "")}'` : `"${text}"`;
}

const isNumber = (value: number | undefined | null): value is number => typeof value === "number" && Number.isFinite(value);

function stackupLine(layer: StackupLayer): string {
  const fields = [quoted(layer.name)];
  if (isNumber(layer.thickness)) fields.push(`thickness=${shortNumber(layer.thickness)}`);
  if (isNumber(layer.copperThickness)) fields.push(`copper=${shortNumber(layer.copperThickness)}`);
  if (isNumber(layer.dielectricThickness)) fields.push(`dielectric_thickness=${shortNumber(layer.dielectricThickness)}`);
  if (layer.material) fields.push(`material="${layer.material.replace(/"/g, "'")}"`);
  if (isNumber(layer.er)) fields.push(`er=${shortNumber(layer.er)}`);
  if (isNumber(layer.lossTangent)) fields.push(`loss_tangent=${shortNumber(layer.lossTangent)}`);
  return `${fields.join(" ")}\n`;
}

/** The stackup as the text the re-export writes: header, unit, one named line per layer. */
export function writeStackupText(stackup: BoardStackup): string {
  return `${STACKUP_TEXT_HEADER}\nUNITS=MM\n${stackup.layers.map(stackupLine).join("")}`;
}
