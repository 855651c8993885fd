// What the model keeps of the files a project was imported from, as their readers give them:
// the IDF pair as read (the board file's sections, header, placements and outlines, the
// library file's part definitions) and what an ODB++ import found beside the project. The
// readers (lib/idf, lib/odb) build these values; the source session of the open project
// (selectors.ts) holds them for the diagnostics and the exports.

import type { DiagnosticsReport, ImportIssue } from "../import/issues";
import type { BoardHole, BoardOutlinePoint, BoardSide, IdfOwner, PlacementStatus } from "./types";

// The IDF board file (".emn") as read. Numbers stay in the file's own unit.

export type EmnSectionKey =
  | "header"
  | "boardOutline"
  | "otherOutline"
  | "routeOutline"
  | "placeOutline"
  | "routeKeepout"
  | "placeKeepout"
  | "viaKeepout"
  | "placeRegion"
  | "drilledHoles"
  | "notes"
  | "placementRaw";

/** Raw lines of each section (directive lines excluded), in file order; `other` holds unknown directives. */
export type EmnSections = Record<EmnSectionKey | "other", string[]>;

/** Owner word of each section that was opened. */
export type EmnSectionOwners = Partial<Record<EmnSectionKey, IdfOwner>>;

/**
 * One occurrence of a section, as the file wrote it. `sections` joins the occurrences of a
 * key; the blocks keep them apart, which keep-outs need (each has its own header record).
 */
export interface EmnSectionBlock {
  key: EmnSectionKey;
  owner: IdfOwner;
  /** File line of the opening directive. */
  lineNumber: number;
  lines: string[];
}

export interface EmnPlacementRecord {
  packageType: string;
  partNumber: string;
  refDes: string;
  /**
   * The key its instance gets: the reference designator, or for a later record with a
   * designator already used (IDF's placeholder NOREFDES above all) a free key such as
   * "NOREFDES_2". Empty for an empty designator.
   */
  instanceKey: string;
  x: number;
  y: number;
  z: number;
  rotation: number;
  side: BoardSide;
  placementStatus: PlacementStatus;
}

/** Board statistics in the file's unit. */
export interface EmnBoardStats {
  width: number;
  height: number;
  thickness: number;
}

/** Facts of the board file's header. */
export interface EmnHeaderInfo {
  /** The word after BOARD_FILE. */
  version?: string;
  creationTool?: string;
  date?: string;
  boardName?: string;
  /** The header's unit word, upper-cased, as found (also when not a known unit). */
  unit?: string;
}

export interface EmnParseResult {
  sections: EmnSections;
  sectionOwners: EmnSectionOwners;
  sectionBlocks: EmnSectionBlock[];
  header: EmnHeaderInfo;
  components: EmnPlacementRecord[];
  outlineLoops: BoardOutlinePoint[][];
  holes: BoardHole[];
  stats: EmnBoardStats;
  diagnostics?: ImportIssue[];
  diagnosticsReport?: DiagnosticsReport;
  /**
   * Why the file is not read: a line, or a code (package, part number, designator, a hole's
   * texts), over its bound ("Line 41 is longer than 4096 characters (10000017)"). Every other
   * member is then empty.
   */
  refusal?: string;
}

// The IDF library file (".emp") as read.

/** The two kinds of part block: both give a part its package, part number, height and outline. */
export type EmpBlockKind = "ELECTRICAL" | "MECHANICAL";

/** A definition line's unit word, upper-cased: MM, THOU, or another word the one table of unit words converts. */
export type EmpUnit = string;

export interface EmpDefinition {
  /** The block it came from. */
  kind: EmpBlockKind;
  /** File line of the block's opening line. */
  lineNumber: number;
  headerLine: string;
  /** The raw definition line (the first non-empty line after the header). */
  defLine: string;
  packageType?: string;
  partNumber?: string;
  /** Unit word of the definition line; the outline rows are in this unit. Absent when not given. */
  unit?: EmpUnit;
  /** Height in millimetres, when given and positive. */
  heightMm?: number;
  geometryLines: string[];
  propLines: string[];
  endLine: string;
}

export interface EmpParseResult {
  components: EmpDefinition[];
  diagnostics: ImportIssue[];
  diagnosticsReport: DiagnosticsReport;
  /**
   * Why the file is not read: a line, or a definition's package or part number, over its bound
   * ("Line 12: Part number is longer than 256 characters (300)"). The other members are then empty.
   */
  refusal?: string;
}

/**
 * The last imported IDF pair as read: each file parsed once, kept for the diagnostics and
 * the menu bar's diagnostics report.
 */
export interface ParsedIdfPair {
  emnFileName: string;
  emn: EmnParseResult;
  /** Null without a library file. */
  empFileName: string | null;
  emp: EmpParseResult | null;
  /** The library file looked for beside the board file and not found. */
  missingEmpFileName?: string;
  /** When the pair was imported (epoch milliseconds): the time its diagnostics are of. */
  importedAt?: number;
}

// The ODB++ import.

export interface OdbDiagnosticsMetadata {
  diagnosticsRunAt: number;
  detectedUnit?: string;
  /** The product's unit, which files without a UNITS line read in. */
  productUnit?: string;
  /** True when misc/info names no unit and inches were assumed for files without a UNITS line. */
  productUnitAssumed?: boolean;
  rotationMode?: string;
  rotationDecision?: string;
  /** How the bottom-side packages were placed and what their toeprints showed. */
  bottomPackages?: string;
  sourceApp?: string;
  componentCount?: number;
  archiveEntryCount?: number;
  placementCandidateCount?: number;
  matchedPlacementFileCount?: number;
  stackupLayerCount?: number;
  boardWidth?: number;
  boardHeight?: number;
  boardThickness?: number;
  heightDirectPartCount?: number;
  heightLibraryOrDerivedPartCount?: number;
  heightMissingPartCount?: number;
  heightDirectInstanceCount?: number;
  heightLibraryOrDerivedInstanceCount?: number;
  heightMissingInstanceCount?: number;
}
