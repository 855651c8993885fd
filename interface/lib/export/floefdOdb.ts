// The ODB++ re-export for FloEFD: the thermally relevant part of the source product with the
// user symbols its kept layers draw with, a stackup text when it has none, and each kept
// component record given the θJB and θJC of the project's part its designator is matched
// to, as the attributes rjb and rjc.
import type { BoardStackup } from "../model/types";
import { encodeText, entryText, readArchive, writeArchive, type ArchiveEntry, type ArchiveSource } from "../archive";
import { kindOfStackupType, type LayerKind } from "../stackup/layerKind";
import { readSymbolTable, unreadSymbolLineText } from "../odb/symbolTable";
import { placedText } from "../odb/odbText";
import { isStackupTextPath, layerOfPath, ODB_PATHS, openOdbProduct, productFolderOf, symbolOfPath, type OdbProduct } from "../odb/product";
import { writeStackupText } from "../odb/stackupText";
import { outputFileName } from "../core/fileNames";
import { rewriteComponentRecordBytes, type RewriteCounts } from "./cmpRecord";
import { thermalTableLookup, type ProjectThermalTable } from "./common";

export type FloefdExportMode = "full" | "thermal-layers" | "thermal-minimal";

export interface FloefdExportOptions {
  exportMode?: FloefdExportMode | string;
  /** Reference designators of the active instances; absent or empty keeps every record. */
  activeRefDes?: readonly string[];
  stackup?: BoardStackup | null;
  /**
   * The open project's thermal values by designator (`projectThermalTable`): a record gets
   * those of its instance's matched part, as in every other export. A plain table, so that it
   * crosses to the exports' worker.
   */
  thermalTable: ProjectThermalTable;
}

export interface FloefdExportResult {
  blob: Blob;
  filename: string;
  injectedCount: number;
  cmpCount: number;
  keptCmpCount: number;
  /** What the export could not read of the product, for the log: symbol table lines that give no symbol. */
  warnings?: string[];
}

/** The kinds of layer a thermal model is built from (the rigid, flex and bend areas and the stiffeners among them): their folders stay. */
const STAYING_KINDS: ReadonlySet<LayerKind> = new Set<LayerKind>(["copper", "dielectric", "drill", "rout", "area", "stiffener"]);
const STAYING_NAMES = new Set(["drill", "rout", "route", "outline", "profile"]);
const DROPPED_NAME =
  /silk|legend|assembly|document|fab|comp|wheel|netlist|paste|stencil|print|drawing|gm\d|soldermask|solder_mask|solder_paste|sm_top|sm_bottom|sm_|mask_top|mask_bottom|(?:^|[^a-z0-9])mask(?:$|[^a-z0-9])/;
const OUTSIDE_PRODUCT = new Set(["symbols", "fonts", "wizards", "input", "output"]);
const PRODUCT_FOLDERS = new Set(["matrix", "misc", "steps"]);
/** A layer that holds component records: TYPE COMPONENT in the matrix, or a comp_ folder the matrix does not list. */
export function isComponentLayer(name: string, product: Pick<OdbProduct, "layerType" | "layerKind">): boolean {
  return product.layerType(name) === undefined ? /^comp_/i.test(name) : product.layerKind(name) === "component";
}

function isStayingKind(kind: LayerKind | undefined): boolean {
  return kind !== undefined && STAYING_KINDS.has(kind);
}

/** Whether a layer folder stays in the "thermal-layers" mode. */
export function keepsThermalLayer(name: string, product: Pick<OdbProduct, "layerType" | "layerKind">, stackup: BoardStackup | null | undefined): boolean {
  const lower = name.toLowerCase();
  if (product.layerType(name) !== undefined) return isStayingKind(product.layerKind(name));
  if (STAYING_NAMES.has(lower)) return true;
  if (DROPPED_NAME.test(lower)) return false;
  return (stackup?.layers ?? []).some((layer) => layer.name.toLowerCase() === lower && isStayingKind(kindOfStackupType(layer.type)));
}

function keepsEntry(path: string, mode: string, thermalLayers: ReadonlySet<string>, componentLayers: ReadonlySet<string>): boolean {
  if (mode === "full") return true;
  const parts = path.split("/").filter((part) => part !== "");
  const lower = parts.map((part) => part.toLowerCase());
  if (!lower.some((part) => PRODUCT_FOLDERS.has(part)) || lower.some((part) => OUTSIDE_PRODUCT.has(part))) return false;
  if (mode === "thermal-minimal") return true;
  if (lower.includes("netlists") || lower.includes("wheel")) return false;
  const layer = layerOfPath(path)?.toLowerCase();
  if (layer === undefined) return true;
  // Component layers carry records that receive attributes; they stay in every mode.
  if (componentLayers.has(layer)) return true;
  return thermalLayers.size > 0 ? thermalLayers.has(layer) : STAYING_NAMES.has(layer);
}

/**
 * The user symbols (lower-cased names) the kept layers' features draw with, and those the
 * symbols themselves place: a kept layer names its pads' shapes there, so their folders stay.
 * Symbol table lines that give no symbol are said in `warnings`, naming file and line.
 */
function symbolsDrawnWith(entries: readonly ArchiveEntry[], kept: readonly ArchiveEntry[], warnings: string[]): Set<string> {
  const symbolFeatures = new Map<string, ArchiveEntry[]>();
  for (const entry of entries) {
    const name = ODB_PATHS.symbolFeatures.exec(entry.path)?.[1].toLowerCase();
    if (name !== undefined) symbolFeatures.set(name, [...(symbolFeatures.get(name) ?? []), entry]);
  }
  const used = new Set<string>();
  const pending = kept.filter((entry) => ODB_PATHS.layerFeatures.test(entry.path));
  for (let entry = pending.pop(); entry; entry = pending.pop()) {
    const table = readSymbolTable(entryText(entry));
    for (const { lineNumber, line } of table.unread) {
      warnings.push(placedText(entry.path, lineNumber, unreadSymbolLineText(line, "a user symbol it names is not kept")));
    }
    for (const { name } of table.bySerial.values()) {
      const key = name.toLowerCase();
      const files = symbolFeatures.get(key);
      if (!files || used.has(key)) continue;
      used.add(key);
      pending.push(...files);
    }
  }
  return used;
}

/** Where component records are read and rewritten: eda/data, and the component layers' components files. */
function holdsComponentRecords(path: string, componentLayers: ReadonlySet<string>): boolean {
  if (ODB_PATHS.edaData.test(path)) return true;
  const layer = layerOfPath(path)?.toLowerCase();
  return layer !== undefined && componentLayers.has(layer) && ODB_PATHS.layerComponents.test(path);
}

/** The archive's name: the source's stem by the one output-name rule, in the source's own container. */
export function floefdFileName(sourceName: string): string {
  const lower = sourceName.trim().toLowerCase();
  const container = lower.endsWith(".zip") ? ".zip" : lower.endsWith(".tar.gz") ? ".tar.gz" : ".tgz";
  return outputFileName(sourceName, `_floefd_odbpp${container}`, "odb");
}

/** The upper-cased reference designators to keep; none given, or an empty list, keeps every record. */
function activeSet(activeRefDes: readonly string[] | undefined): Set<string> | null {
  const keep = new Set((activeRefDes ?? []).map((ref) => ref.trim().toUpperCase()).filter((ref) => ref !== ""));
  return keep.size > 0 ? keep : null;
}

/**
 * The rewritten archive. With active reference designators given only their records stay;
 * without any, every record stays (the editor's Export ODB++ never asks for that: with no
 * active instance it has nothing to export and stops before).
 */
export async function exportFloefdOdbArchive(source: ArchiveSource, options: FloefdExportOptions): Promise<FloefdExportResult> {
  const mode = options.exportMode ?? "full";
  const keep = activeSet(options.activeRefDes);
  const entries = await readArchive(source);
  const product = openOdbProduct(entries);
  const layerNames = new Set(entries.map((entry) => layerOfPath(entry.path)?.toLowerCase()).filter((name): name is string => !!name));
  const componentLayers = new Set([...layerNames].filter((name) => isComponentLayer(name, product)));
  const thermalLayers =
    mode === "thermal-layers" ? new Set([...layerNames].filter((name) => keepsThermalLayer(name, product, options.stackup))) : new Set<string>();
  const keptByRule = new Set(entries.filter((entry) => keepsEntry(entry.path, mode, thermalLayers, componentLayers)));
  const warnings: string[] = [];
  const symbols = mode === "full" ? new Set<string>() : symbolsDrawnWith(entries, [...keptByRule], warnings);
  const kept = entries.filter((entry) => keptByRule.has(entry) || symbols.has(symbolOfPath(entry.path)?.toLowerCase() ?? ""));
  const stackup = options.stackup;
  if (stackup && stackup.layers.length > 0 && !kept.some((entry) => isStackupTextPath(entry.path))) {
    kept.push({ path: `${productFolderOf(product)}misc/stackup`, data: encodeText(writeStackupText(stackup)) });
  }

  const recordTexts = kept.filter((entry) => holdsComponentRecords(entry.path, componentLayers));
  const thermalOf = thermalTableLookup(options.thermalTable);
  const counts: RewriteCounts = { read: 0, written: 0, injected: 0 };
  const written = kept.map((entry) =>
    recordTexts.includes(entry) ? { ...entry, data: rewriteComponentRecordBytes(entry.data, { keep, thermalOf }, counts) } : entry,
  );
  const bytes = writeArchive(written, source.name);
  const isZip = source.name.toLowerCase().endsWith(".zip");
  return {
    blob: new Blob([bytes as BlobPart], { type: isZip ? "application/zip" : "application/gzip" }),
    filename: floefdFileName(source.name),
    injectedCount: counts.injected,
    cmpCount: counts.read,
    keptCmpCount: counts.written,
    ...(warnings.length > 0 ? { warnings } : {}),
  };
}
