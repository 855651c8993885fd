// Mechanical drill holes of the main step: tool tables and pad records of the drill layers,
// classified, de-duplicated across layers, and reduced to mounting and large non-plated holes.

import type { BoardHole } from "../model/types";
import { entryText, type ArchiveEntry } from "../archive/archiveEntry";
import { isOutOfFieldRange, unreadNumberReason } from "../core/fieldRange";
import { lengthUnitOf, MICRONS_PER_MM, MM_PER_INCH, MM_PER_MIL } from "../core/unitWords";
import { standardSymbolShape, symbolUnitOf } from "./featureSymbols";
import { readSymbolTable, undefinedSymbolText, unreadSymbolLineText, type SymbolTable } from "./symbolTable";
import { addValueIssue, finiteNumber, recordAttributes, tokenizeLine, unitWordFactor, unreadFieldsText, type ValueIssueSink } from "./odbText";
import { asProduct, fileUnitOf, ODB_PATHS, type OdbProduct, type ProductUnits } from "./product";
import type { ImportIssue } from "../import/issues";
import { splitLines } from "../core/textLines";

export interface DrillTool {
  num: number;
  plating: "PTH" | "NPTH";
  diameterMm: number;
  isVia: boolean;
  isMountHole: boolean;
}

export interface ToolTable {
  /** Millimetres per unit of the tools file (its UNITS line, else the product's unit). */
  coordinateScaleToMm: number;
  /** The unit word the scale comes from. */
  unit: string;
  tools: Map<number, DrillTool>;
}

export interface DrillPad {
  x: number;
  y: number;
  toolNum: number;
  /** The pad's symbol number (the first number after the position), when written as one. */
  symbolNum?: number;
  /** The pad's line in its features file, from 1. */
  lineNumber: number;
  mountHole: boolean;
  toolingHole: boolean;
  drillType?: "plated" | "non_plated" | "via";
}

/** Why the drill pads read gave no kept hole, pad by pad. */
export interface DrillPadCounts {
  /** Pads of the drill layers, as read. */
  read: number;
  /** Pads whose tool gives no size. */
  unsized: number;
  /** Pads at the place and size of an earlier one. */
  repeated: number;
  /** Holes the mechanical rule leaves out, by why. */
  vias: number;
  platedPins: number;
  smallNonPlated: number;
  smallMounting: number;
}

export interface DrillHolesAnswer {
  holes: BoardHole[];
  totalParsed: number;
  viaFiltered: number;
  pads: DrillPadCounts;
}

const TOOLS = ODB_PATHS.layerTools;
const FEATURES = ODB_PATHS.layerFeatures;

export function isDrillLayerName(name: string): boolean {
  const lower = name.toLowerCase();
  if (/^(?:rout|route|outline|profile|drc_)/.test(lower) || lower.includes("drill_chart")) return false;
  return /^d[0-9_-]/.test(lower) || /^bd[0-9_-]/.test(lower) || lower === "drill";
}

/**
 * A layer the matrix lists is a drill layer when its type is DRILL, whatever its name (one
 * writer names them drill_plated_...); a layer the matrix does not list is judged by name.
 */
export function isDrillLayer(name: string, product: Pick<OdbProduct, "layerType" | "layerKind">): boolean {
  return product.layerType(name) === undefined ? isDrillLayerName(name) : product.layerKind(name) === "drill";
}

/**
 * A tool size in mm. ODB++ writes tool sizes in micrometres under UNITS=MM and in mils under
 * UNITS=INCH; small values (below 10 under MM, below 1 under INCH) are taken as written in
 * the coordinate unit itself, as some writers do.
 */
export function toolDiameterMm(size: number, unit: string): number {
  switch (lengthUnitOf(unit)) {
    case "MM":
      return size >= 10 ? size / MICRONS_PER_MM : size;
    case "MIL":
      return size * MM_PER_MIL;
    case "INCH":
      return size < 1 ? size * MM_PER_INCH : size * MM_PER_MIL;
    case "MICRON":
      return size / MICRONS_PER_MM;
    default:
      return size * unitWordFactor(unit);
  }
}

/** The tools of one tools file; a size that is not finite or too large is ignored and named in `sink`. */
export function readToolTable(text: string, units: ProductUnits, sink?: ValueIssueSink): ToolTable {
  const { word } = fileUnitOf(text, units);
  const table: ToolTable = { coordinateScaleToMm: unitWordFactor(word), unit: word, tools: new Map() };
  let inBlock = false;
  let tool: { num?: number; type?: string; drill?: number; finish?: number } = {};
  const endTool = () => {
    const current = tool;
    tool = {};
    if (current.num === undefined || !Number.isFinite(current.num)) return;
    const size = current.finish ?? (current.drill !== undefined && Number.isFinite(current.drill) && current.drill > 0 ? current.drill : 0);
    if (!(size > 0)) return;
    const type = (current.type ?? "").trim().toUpperCase();
    table.tools.set(current.num, {
      num: current.num,
      plating: type === "NON_PLATED" ? "NPTH" : "PTH",
      diameterMm: toolDiameterMm(size, word),
      isVia: type === "VIA",
      isMountHole: type === "NON_PLATED",
    });
  };
  const lines = splitLines(text);
  /** The size as written, or undefined (named) when the field rule refuses it. */
  const size = (key: string, value: string, index: number): number | undefined => {
    if (!isOutOfFieldRange(value)) return Number.parseFloat(value);
    const name = tool.num === undefined ? "a drill tool" : `drill tool ${tool.num}`;
    const message = `Invalid size of ${name}: ${key} ${unreadNumberReason(value)}; ignored`;
    addValueIssue(sink, { level: "error", code: "HOLE_VALUE_INVALID", message, lineNumber: index + 1, line: lines[index] });
    return undefined;
  };
  for (let index = 0; index < lines.length; index += 1) {
    const line = lines[index].trim();
    if (line === "" || line.startsWith("#") || line.startsWith(";")) continue;
    if (/^TOOLS\b/i.test(line) && line.includes("{")) {
      inBlock = true;
      tool = {};
      continue;
    }
    if (!inBlock) continue;
    if (line === "}") {
      endTool();
      inBlock = false;
      continue;
    }
    const pair = /^([A-Za-z0-9_]+)\s*=\s*(.*)$/.exec(line);
    if (!pair) continue;
    const key = pair[1].toUpperCase();
    const value = pair[2].trim();
    if (key === "NUM") {
      if (tool.num !== undefined) endTool();
      tool.num = Number.parseInt(value, 10);
    } else if (key === "TYPE") tool.type = value;
    else if (key === "DRILL_SIZE") tool.drill = size(key, value, index);
    else if (key === "FINISH_SIZE") {
      const finish = size(key, value, index);
      if (finish !== undefined && Number.isFinite(finish) && finish > 0) tool.finish = finish;
    }
  }
  if (inBlock) endTool();
  return table;
}

const MOUNT_TEXT = /(?:^|[^a-z0-9_])(?:mount|mounting|mount_hole|mounting_hole|idf_mtg)(?:$|[^a-z0-9_])|(?:^|[^a-z0-9_])mh[_.-]/;
const TOOLING_TEXT = /(?:^|[^a-z0-9_])tooling_hole(?:$|[^a-z0-9_])/;
const INTEGER = /^[+-]?\d+$/;

function attributeTables(text: string): { names: Map<number, string>; texts: Map<number, string> } {
  const names = new Map<number, string>();
  const texts = new Map<number, string>();
  for (const raw of splitLines(text)) {
    if (!raw.includes("@") && !raw.includes("&")) continue;
    const line = raw.trim();
    const name = /^@(\d+)\s+(\S.*)$/.exec(line);
    if (name) names.set(Number(name[1]), name[2].trim().toLowerCase());
    const value = /^&(\d+)\s+(\S.*)$/.exec(line);
    if (value) texts.set(Number(value[1]), value[2].trim().toLowerCase());
  }
  return { names, texts };
}

const NO_FLAGS = (): Pick<DrillPad, "mountHole" | "toolingHole" | "drillType"> => ({ mountHole: false, toolingHole: false });

function padFlags(attributes: string, tables: ReturnType<typeof attributeTables>): Pick<DrillPad, "mountHole" | "toolingHole" | "drillType"> {
  const flags = NO_FLAGS();
  if (attributes === "") return flags;
  const lower = attributes.toLowerCase();
  if (lower.includes("mount_hole")) flags.mountHole = /\.mount_hole\b/.test(lower) || /\bmount_hole\s*=\s*yes\b/.test(lower);
  if (lower.includes("tooling_hole")) flags.toolingHole = /\.tooling_hole\b/.test(lower) || /\btooling_hole\s*=\s*yes\b/.test(lower);
  const drill = lower.includes(".drill") ? /\.drill\b([^;]*)/.exec(lower) : null;
  if (drill) {
    const word = /(non_plated|plated|via)/.exec(drill[1])?.[1] ?? /^\s*,\s*(\S+)/.exec(drill[1])?.[1];
    if (word === "plated" || word === "non_plated" || word === "via") flags.drillType = word;
  }
  if (tables.names.size === 0) return flags;
  for (const { id, value } of recordAttributes(attributes)) {
    const name = tables.names.get(id);
    if (value === undefined) {
      if (name === ".mount_hole") flags.mountHole = true;
      if (name === ".tooling_hole") flags.toolingHole = true;
      continue;
    }
    if (!INTEGER.test(value)) continue;
    if (name === ".drill") {
      const code = Number(value);
      if (code === 0) flags.drillType = "plated";
      else if (code === 1) flags.drillType = "non_plated";
      else if (code === 2) flags.drillType = "via";
      continue;
    }
    const text = tables.texts.get(Number(value)) ?? "";
    if (text !== "" && MOUNT_TEXT.test(text)) flags.mountHole = true;
    if (text !== "" && TOOLING_TEXT.test(text)) flags.toolingHole = true;
  }
  return flags;
}

/**
 * The diameter in mm of each round symbol of a features file's symbol table (`$n rSIZE`).
 * Symbol sizes are in micrometres in a metric file and in mils in an imperial one; an I or M
 * on the symbol line names its own unit.
 */
export function roundSymbolSizes(table: SymbolTable, unit: string): Map<number, number> {
  const sizes = new Map<number, number>();
  for (const { serial, name, unitMark } of table.bySerial.values()) {
    const shape = standardSymbolShape(name, symbolUnitOf(unit, unitMark));
    if (shape?.kind === "circle" && shape.radius > 0) sizes.set(serial, shape.radius * 2);
  }
  return sizes;
}

/** Record tokens; quote-free records (nearly all) split without the general tokenizer. */
function recordTokens(record: string): string[] {
  if (record.includes('"') || record.includes("'")) return tokenizeLine(record);
  const tokens = record.split(/[\s;]+/);
  if (tokens.length > 0 && tokens[0] === "") tokens.shift();
  if (tokens.length > 0 && tokens[tokens.length - 1] === "") tokens.pop();
  return tokens;
}

function padToolNumber(tokens: readonly string[]): number | undefined {
  for (let i = 2; i < tokens.length - 1; i += 1) {
    const word = tokens[i].toUpperCase();
    if ((word === "P" || word === "N") && INTEGER.test(tokens[i + 1]) && Number.isFinite(finiteNumber(tokens[i + 1]))) return Number(tokens[i + 1]);
  }
  for (let i = tokens.length - 1; i >= 2; i -= 1) if (INTEGER.test(tokens[i])) return Number(tokens[i]);
  return undefined;
}

/** The pad records of a drill layer's features text; a pad dropped for a position not finite or too large is named in `sink`. */
export function readDrillPads(text: string, sink?: ValueIssueSink): DrillPad[] {
  const tables = attributeTables(text);
  const pads: DrillPad[] = [];
  // Most pads of a layer share a handful of attribute parts.
  const flagsByAttributes = new Map<string, ReturnType<typeof padFlags>>();
  const lines = splitLines(text);
  for (let index = 0; index < lines.length; index += 1) {
    const raw = lines[index];
    const line = raw.trim();
    const first = line.charCodeAt(0);
    if ((first !== 80 && first !== 112) || !/^P\b/i.test(line)) continue;
    const cut = line.indexOf(";");
    const record = cut < 0 ? line : line.slice(0, cut);
    const attributes = cut < 0 ? "" : line.slice(cut);
    const tokens = recordTokens(record.slice(1));
    if (tokens.length < 4) continue;
    const x = finiteNumber(tokens[0]);
    const y = finiteNumber(tokens[1]);
    const toolNum = padToolNumber(tokens);
    if (isOutOfFieldRange(tokens[0]) || isOutOfFieldRange(tokens[1])) {
      const message = `Invalid drill pad position: ${unreadFieldsText([["x", tokens[0], x], ["y", tokens[1], y]])}; hole dropped`;
      addValueIssue(sink, { level: "error", code: "HOLE_VALUE_INVALID", message, lineNumber: index + 1, line: raw });
      continue;
    }
    if (Number.isNaN(x) || Number.isNaN(y) || toolNum === undefined) continue;
    let flags = flagsByAttributes.get(attributes);
    if (!flags) {
      flags = padFlags(attributes, tables);
      flagsByAttributes.set(attributes, flags);
    }
    const pad: DrillPad = { x, y, toolNum, lineNumber: index + 1, ...flags };
    if (INTEGER.test(tokens[2])) pad.symbolNum = Number(tokens[2]);
    pads.push(pad);
  }
  return pads;
}

function holeOf(pad: DrillPad, tool: DrillTool, scale: number): BoardHole {
  const plating = pad.drillType === "non_plated" ? "NPTH" : pad.drillType ? "PTH" : tool.plating;
  const type = pad.mountHole || pad.toolingHole || tool.isMountHole ? "MTG" : tool.isVia || pad.drillType === "via" ? "VIA" : "PIN";
  return { dia: tool.diameterMm, x: pad.x * scale, y: pad.y * scale, plating, assoc: "BOARD", type, owner: "UNOWNED" };
}

const MIN_MOUNTING_MM = 1;
const MIN_NON_PLATED_MM = 2.5;

type DroppedHole = "vias" | "platedPins" | "smallNonPlated" | "smallMounting";

/** Why the mechanical rule leaves a hole out, or undefined for a mechanical hole (a mounting or large non-plated one). */
function droppedAs(hole: BoardHole): DroppedHole | undefined {
  const type = hole.type.trim().toUpperCase();
  if (type === "VIA") return "vias";
  if ((type === "MTG" && hole.dia >= MIN_MOUNTING_MM) || (hole.plating === "NPTH" && hole.dia >= MIN_NON_PLATED_MM)) return undefined;
  if (type === "MTG") return "smallMounting";
  return hole.plating === "NPTH" ? "smallNonPlated" : "platedPins";
}

const plural = (n: number, one: string, many: string) => `${n.toLocaleString()} ${n === 1 ? one : many}`;

/**
 * The diagnostics' words for drill layers that gave no mechanical hole: how many pads were
 * read and why none is kept. Undefined when no drill pad was read at all.
 */
export function noMechanicalHoleReason(pads: DrillPadCounts): string | undefined {
  if (pads.read === 0) return undefined;
  const why = [
    pads.vias > 0 ? plural(pads.vias, "via", "vias") : "",
    pads.platedPins > 0 ? plural(pads.platedPins, "plated pin hole", "plated pin holes") : "",
    pads.smallNonPlated > 0 ? plural(pads.smallNonPlated, `non-plated hole under ${MIN_NON_PLATED_MM} mm`, `non-plated holes under ${MIN_NON_PLATED_MM} mm`) : "",
    pads.smallMounting > 0 ? plural(pads.smallMounting, `mounting hole under ${MIN_MOUNTING_MM} mm`, `mounting holes under ${MIN_MOUNTING_MM} mm`) : "",
    pads.unsized > 0 ? plural(pads.unsized, "pad without a tool size", "pads without a tool size") : "",
    pads.repeated > 0 ? plural(pads.repeated, "repeated pad", "repeated pads") : "",
  ].filter((part) => part !== "");
  return (
    `No mechanical drill hole kept: ${plural(pads.read, "drill pad was", "drill pads were")} read (${why.join(", ")}). ` +
    `Board holes are mounting holes of ${MIN_MOUNTING_MM} mm or more and non-plated holes of ${MIN_NON_PLATED_MM} mm or more.`
  );
}

interface LayerFiles {
  tools?: ToolTable;
  features?: string;
  featuresPath?: string;
}

const SAME_SIZE_MM = 1e-6;
const UNLISTED_TOOL: Omit<DrillTool, "diameterMm"> = { num: -1, plating: "PTH", isVia: false, isMountHole: false };

/**
 * The tool that drills a pad: the one its tool number names, else one sized by the pad's
 * round symbol (plating and kind from the listed tool of that size, when there is one). Some
 * writers number their pads' symbols but not their tools, so only the symbol gives the size.
 */
function toolOfPad(pad: DrillPad, tools: ReadonlyMap<number, DrillTool>, symbolSizes: ReadonlyMap<number, number>): DrillTool | undefined {
  const listed = tools.get(pad.toolNum);
  if (listed) return listed;
  const diameterMm = pad.symbolNum === undefined ? undefined : symbolSizes.get(pad.symbolNum);
  if (diameterMm === undefined) return undefined;
  for (const tool of tools.values()) if (Math.abs(tool.diameterMm - diameterMm) <= SAME_SIZE_MM) return { ...tool, diameterMm };
  return { ...UNLISTED_TOOL, diameterMm };
}

/**
 * The drill holes of the drill layers of the main step (any step without one). Hole
 * positions scale by the features file's own units, else the tools file's, else the product's.
 */
export function readOdbDrillHoles(
  source: OdbProduct | readonly ArchiveEntry[],
  mainStep: string | undefined,
  options: { mechanicalOnly?: boolean; /** Where tool sizes and pads dropped for a value not finite or too large are named. */ issues?: ImportIssue[] } = {},
): DrillHolesAnswer {
  const product = asProduct(source);
  const { entries } = product;
  const layers = new Map<string, LayerFiles>();
  const order: string[] = [];
  const layerOf = (key: string) => {
    let files = layers.get(key);
    if (!files) {
      files = {};
      layers.set(key, files);
    }
    return files;
  };
  for (const entry of entries) {
    const tools = TOOLS.exec(entry.path);
    const features = tools ? null : FEATURES.exec(entry.path);
    const match = tools ?? features;
    if (!match) continue;
    const [, step, layer] = match;
    if (mainStep !== undefined && step.toLowerCase() !== mainStep.toLowerCase()) continue;
    if (!isDrillLayer(layer, product)) continue;
    const key = `${step}/${layer}`;
    if (tools) {
      const table = readToolTable(entryText(entry), product.units, options.issues && { path: entry.path, issues: options.issues });
      if (table.tools.size > 0) layerOf(key).tools = table;
    } else {
      layerOf(key).features = entryText(entry);
      layerOf(key).featuresPath = entry.path;
      order.push(key);
    }
  }
  const seen = new Set<string>();
  const all: BoardHole[] = [];
  const pads: DrillPadCounts = { read: 0, unsized: 0, repeated: 0, vias: 0, platedPins: 0, smallNonPlated: 0, smallMounting: 0 };
  for (const key of order) {
    const files = layers.get(key) as LayerFiles;
    if (files.features === undefined) continue;
    // The features file's own unit, else the product's: never the tools file's.
    const unit = product.fileUnit(files.features).word;
    const scale = unitWordFactor(unit);
    const tools = files.tools?.tools ?? new Map<number, DrillTool>();
    const sink = options.issues && { path: files.featuresPath ?? key, issues: options.issues };
    const symbols = readSymbolTable(files.features);
    for (const { lineNumber, line } of symbols.unread) {
      addValueIssue(sink, { level: "warning", code: "SYMBOL_LINE_UNREAD", message: unreadSymbolLineText(line, "the holes drawn with it are not read"), lineNumber, line });
    }
    const symbolSizes = roundSymbolSizes(symbols, unit);
    if (tools.size === 0 && symbolSizes.size === 0) {
      const unsized = readDrillPads(files.features).length;
      pads.read += unsized;
      pads.unsized += unsized;
      continue;
    }
    // Pads of a file that numbers its symbols, sized by their symbol as their tool is not listed, whose
    // symbol number the table does not define: the first is named, the rest counted.
    const numbersSymbols = symbols.bySerial.size > 0 || symbols.unread.length > 0;
    const undefinedSymbol = { first: undefined as DrillPad | undefined, count: 0 };
    for (const pad of readDrillPads(files.features, sink)) {
      pads.read += 1;
      const tool = toolOfPad(pad, tools, symbolSizes);
      if (!tool || !(tool.diameterMm > 0)) {
        pads.unsized += 1;
        if (numbersSymbols && !tools.has(pad.toolNum) && pad.symbolNum !== undefined && !symbols.bySerial.has(pad.symbolNum)) {
          undefinedSymbol.first ??= pad;
          undefinedSymbol.count += 1;
        }
        continue;
      }
      const hole = holeOf(pad, tool, scale);
      const id = `${hole.dia.toFixed(6)}|${hole.x.toFixed(6)}|${hole.y.toFixed(6)}|${String(hole.plating).toUpperCase()}|${hole.assoc.toUpperCase()}`;
      if (seen.has(id)) {
        pads.repeated += 1;
        continue;
      }
      seen.add(id);
      all.push(hole);
    }
    const first = undefinedSymbol.first;
    if (first) {
      const message = undefinedSymbolText({ serial: String(first.symbolNum), what: "pad" }, undefinedSymbol.count);
      addValueIssue(sink, { level: "warning", code: "SYMBOL_UNDEFINED", message, lineNumber: first.lineNumber, line: splitLines(files.features)[first.lineNumber - 1] ?? "" });
    }
  }
  if (!options.mechanicalOnly) return { holes: all, totalParsed: all.length, viaFiltered: 0, pads };
  const holes: BoardHole[] = [];
  for (const hole of all) {
    const dropped = droppedAs(hole);
    if (dropped === undefined) holes.push(hole);
    else pads[dropped] += 1;
  }
  return { holes, totalParsed: all.length, viaFiltered: all.length - holes.length, pads };
}
