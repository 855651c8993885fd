// The ODB++ preview reader: one product archive becomes placements, board outline, drill
// holes, thickness and stackup, with the issues found on the way. It never fails on the
// product's content; only an unreadable archive, or one holding a text over its bound, fails.

import { readArchiveContents, type ArchiveSource } from "../archive/archive";
import {
  caseCollisions,
  collidingNamesText,
  entriesReadAsWindows1252,
  entryText,
  shownEntryName,
  type ArchiveContents,
  type ArchiveEntry,
  type StageCallback,
} from "../archive/archiveEntry";
import type { ArchiveLimits } from "../archive/archiveLimits";
import { readComponentFile, sideHintOfPath, type OdbComponentRecord } from "./components";
import { noMechanicalHoleReason, readOdbDrillHoles } from "./drill";
import { computeStatsFromOutline, extractBoardOutlineFromOdbEntries } from "./outline";
import { buildPackageMap, buildPreviewComponent, enrichRecords, mergeRecords, readFabricationOutlines, type StepShapes } from "./packages";
import { pathEndingPattern, stepOfPath, unitsWord } from "./odbText";
import { lengthUnitOf } from "../core/unitWords";
import { ODB_PATHS, openOdbProduct, type MatrixRow, type ProductUnits } from "./product";
import { unknownBoardLayerTypes } from "../stackup/layerKind";
import { packageViewText, placeByToeprints, toeprintIssues } from "./toeprints";
import { decideRotationMode, type OdbRotationMode } from "./rotation";
import { buildOdbStackup, type StackupIssue } from "./stackup";
import { extractThicknessFromEntries } from "./thickness";
import { thicknessText } from "../model/thickness";
import { BOARD_VALUE_RANGES, isWithinRange, rangeRefusal } from "../core/fieldRange";
import { outlineCrossingIssues, type OutlineCrossingCode } from "../model/boardPlan";
import { previewTextProblem, withShownIssueTexts } from "./previewTextBounds";
import type { DetectedUnit, OdbPreviewDebug, OdbPreviewResult } from "./previewTypes";
import type { ImportIssue, OdbDiagnostics } from "../import/issues";
import { windows1252Issue } from "../import/textEncoding";

export interface ParseOdbPreviewOptions {
  rotationMode?: OdbRotationMode | string;
  onStage?: StageCallback;
  limits?: Partial<ArchiveLimits>;
}

const ISSUES = {
  ARCHIVE_EMPTY: ["error", "Archive contains no readable entries."],
  STACKUP_MISSING: ["warning", "No matrix/stackup file found; board thickness defaults to 0."],
  PLACEMENT_FILES_MISSING: ["error", "No placement candidate files found under steps/*/eda/data or layers/*/components."],
  DRILL_HOLES_MISSING: ["warning", "No drill holes detected from ODB drill layers."],
  BOARD_OUTLINE_MISSING: ["warning", "No board outline detected from ODB layers."],
  PLACEMENT_PARSE_EMPTY: ["error", "Placement files were found but no component records were parsed."],
  COMPONENTS_EMPTY: ["error", "No components were produced for preview."],
} as const satisfies Record<string, readonly [ImportIssue["level"], string]>;

/** Codes of values dropped or replaced because they do not read, are not finite or are too large; the IDF readers name theirs by the same codes. */
export type OdbValueIssueCode = "PLACEMENT_COORDINATE_INVALID" | "PLACEMENT_VALUE_INVALID" | "BOARD_COORDINATE_INVALID" | "BOARD_THICKNESS_INVALID" | "HOLE_VALUE_INVALID" | "STACKUP_VALUE_INVALID" | "PACKAGE_VALUE_INVALID";

export type OdbIssueCode =
  | keyof typeof ISSUES
  | "PACKAGE_NUMBERING_MISMATCH"
  | "COPPER_WEIGHT_IMPLAUSIBLE"
  | "STACKUP_THICKNESS_MISMATCH"
  | "LAYER_TYPE_UNKNOWN"
  | "PACKAGES_DRAWN_FROM_BOTTOM"
  | "TOEPRINTS_UNFIT"
  | "ENTRY_NAMES_COLLIDE"
  | "ENTRY_IS_LINK"
  | "TEXT_ENCODING_WINDOWS_1252"
  | OutlineCrossingCode
  | OdbValueIssueCode;

/** The diagnostics' words for a board layer of a TYPE the format does not define. */
export function unknownLayerTypeMessage(row: Pick<MatrixRow, "name" | "type">): string {
  const name = row.name === "" ? "A board layer without name" : `Board layer ${row.name}`;
  const type = row.type === "" ? "has no TYPE" : `has TYPE=${row.type}, which is no ODB++ layer type`;
  return `${name} ${type}: it is not part of the stackup, and Export ODB++ leaves its folder out.`;
}

/** How many entries (or groups of them) of one kind the diagnostics name one by one; the rest are counted. */
const MAX_NAMED_ENTRIES = 20;

/** One issue for each of the first MAX_NAMED_ENTRIES items, then one that counts the rest. */
function namedUpTo<T>(items: readonly T[], issueOf: (item: T) => ImportIssue, rest: (count: string) => ImportIssue): ImportIssue[] {
  const issues = items.slice(0, MAX_NAMED_ENTRIES).map(issueOf);
  const unnamed = items.length - MAX_NAMED_ENTRIES;
  if (unnamed > 0) issues.push(rest(count(unnamed)));
  return issues;
}

/**
 * The entries whose names differ only by letter case, one warning a group: the program reads
 * each, but unpacked on Windows or macOS one overwrites the other, and no archive of ours
 * holds them both.
 */
function caseCollisionIssues(entries: readonly ArchiveEntry[]): ImportIssue[] {
  return namedUpTo(
    caseCollisions(entries.map((entry) => entry.path)),
    (group) => ({
      level: "warning",
      code: "ENTRY_NAMES_COLLIDE",
      message: `The entries ${collidingNamesText(group)} differ only by letter case: unpacked on Windows or macOS one overwrites the other, and Export ODB++ writes no archive holding them both.`,
    }),
    (rest) => ({ level: "warning", code: "ENTRY_NAMES_COLLIDE", message: `${rest} more groups of entries differ only by letter case.` }),
  );
}

/** What the archive's reader says of its entries beside the entries themselves. */
export type ArchiveNotes = Pick<ArchiveContents, "repeated" | "links">;
const NO_NOTES: ArchiveNotes = { repeated: [], links: [] };

/**
 * The paths written more than once (only the last copy is read, as unpacking leaves the
 * file) and the links, which stand where a file may be but are never read as one.
 */
function archiveNoteIssues(notes: ArchiveNotes): ImportIssue[] {
  const repeated = namedUpTo(
    notes.repeated,
    ({ path, count: copies }) => ({
      level: "warning",
      code: "ENTRY_NAMES_COLLIDE",
      message: `The entry "${shownEntryName(path)}" is written ${count(copies)} times in the archive: only the last is read, as unpacking leaves it.`,
    }),
    (rest) => ({ level: "warning", code: "ENTRY_NAMES_COLLIDE", message: `${rest} more entries are written more than once in the archive.` }),
  );
  const links = namedUpTo(
    notes.links,
    ({ path, target }) => ({
      level: "warning",
      code: "ENTRY_IS_LINK",
      message: `The entry "${shownEntryName(path)}" is a link${target === "" ? "" : ` to "${shownEntryName(target)}"`}, not a file: it is not read.`,
    }),
    (rest) => ({ level: "warning", code: "ENTRY_IS_LINK", message: `${rest} more entries are links, not files: they are not read.` }),
  );
  return [...repeated, ...links];
}

/** The files the readers read as Windows-1252, their bytes not being UTF-8 (`entryText`). */
function windows1252Issues(entries: readonly ArchiveEntry[]): ImportIssue[] {
  return namedUpTo(
    entriesReadAsWindows1252(entries),
    (entry) => windows1252Issue(shownEntryName(entry.path)),
    (rest) => ({ level: "warning", code: "TEXT_ENCODING_WINDOWS_1252", message: `${rest} more files are not valid UTF-8; read as Windows-1252` }),
  );
}

const MAX_MATCHED_PATHS = 20;
/**
 * The board thickness the stackup's layers give when the product names none: their total
 * when it is a board's thickness, else none (0), said as BOARD_THICKNESS_INVALID.
 */
function stackupThicknessMm(total: number | undefined, issues: IssueList): number {
  if (total === undefined) return 0;
  if (isWithinRange(total, BOARD_VALUE_RANGES.thicknessMm)) return total;
  const refusal = rangeRefusal(BOARD_VALUE_RANGES.thicknessMm);
  const message = `The stackup's layers add up to ${thicknessText(total)} mm: ${refusal}; the board gives no thickness`;
  issues.add({ level: "warning", code: "BOARD_THICKNESS_INVALID", message });
  return 0;
}

/** How far the stackup's total may stray from the product's own thickness before the diagnostics say so. */
const STACKUP_TOLERANCE = 0.1;
const count = (n: number) => n.toLocaleString();

const EDA_DATA = ODB_PATHS.edaData;
const FAB_TOP = pathEndingPattern("steps/{step}/layers/f.fab/features");
const FAB_BOTTOM = pathEndingPattern("steps/{step}/layers/b.fab/features");

/** SAVE_APP of misc/info, else its ODB_SOURCE; undefined when neither has a value. */
export function readSourceApp(entries: readonly ArchiveEntry[]): string | undefined {
  const info = entries.find((entry) => ODB_PATHS.miscInfo.test(entry.path));
  if (!info) return undefined;
  const text = entryText(info);
  const value = (key: string) => new RegExp(`^[ \\t]*${key}[ \\t]*=[ \\t]*(.*)$`, "im").exec(text)?.[1]?.trim();
  return value("SAVE_APP") || value("ODB_SOURCE") || undefined;
}

function detectUnit(candidates: readonly ArchiveEntry[]): DetectedUnit {
  for (const entry of candidates) {
    const unit = lengthUnitOf(unitsWord(entryText(entry)));
    if (unit === "INCH") return "INCH";
    if (unit === "MM") return "MM";
  }
  return "UNKNOWN";
}

class IssueList {
  readonly issues: ImportIssue[] = [];
  /** Raises the issue with its own message, or with `message` where the import can say more. */
  raise(code: keyof typeof ISSUES, message?: string): void {
    const [level, standard] = ISSUES[code];
    this.issues.push({ level, code, message: message ?? standard });
  }
  add(issue: ImportIssue): void {
    this.issues.push(issue);
  }
  summary(): OdbDiagnostics {
    return {
      total: this.issues.length,
      warningCount: this.issues.filter((issue) => issue.level === "warning").length,
      errorCount: this.issues.filter((issue) => issue.level === "error").length,
      issues: this.issues.map(withShownIssueTexts),
    };
  }
}

function stepShapes(stepEntries: readonly ArchiveEntry[], sourceApp: string | undefined, units: ProductUnits, issues: IssueList): { shapes: Map<string, StepShapes>; edaSteps: number } {
  const shapes = new Map<string, StepShapes>();
  const of = (step: string) => {
    const key = step.toLowerCase();
    let value = shapes.get(key);
    if (!value) {
      value = {};
      shapes.set(key, value);
    }
    return value;
  };
  let edaSteps = 0;
  for (const entry of stepEntries) {
    const match = EDA_DATA.exec(entry.path);
    if (!match) continue;
    const reading = buildPackageMap(entryText(entry), units, { path: entry.path, issues: issues.issues });
    if (!of(match[1]).packages) edaSteps += 1;
    of(match[1]).packages = reading.packages;
    if (reading.commentMismatch) {
      issues.add({
        level: "info",
        code: "PACKAGE_NUMBERING_MISMATCH",
        message: `Package comments in ${entry.path} disagree with the order of its PKG records; packages are numbered by their order.`,
      });
    }
  }
  if ((sourceApp ?? "").toLowerCase().includes("kicad")) {
    for (const entry of stepEntries) {
      const top = FAB_TOP.exec(entry.path);
      const bottom = top ? null : FAB_BOTTOM.exec(entry.path);
      const match = top ?? bottom;
      if (!match) continue;
      const polygons = readFabricationOutlines(entryText(entry), units);
      if (polygons.length === 0) continue;
      const fabrication = (of(match[1]).fabrication ??= {});
      fabrication[top ? "TOP" : "BOTTOM"] = polygons;
    }
  }
  return { shapes, edaSteps };
}

/** Reads one ODB++ product archive into what the editor builds a project from. */
export async function parseOdbPreview(file: ArchiveSource, options: ParseOdbPreviewOptions = {}): Promise<OdbPreviewResult> {
  const { onStage } = options;
  const report: StageCallback = (stage, message, progress) => onStage?.(stage, message, progress);
  report("preview-start", "Reading ODB++ archive...", 0);
  const contents = await readArchiveContents(file, { onStage: report, limits: options.limits });
  return previewFromEntries(contents.entries, options.rotationMode ?? "auto", report, contents);
}

/** The preview of an archive already read into entries, with what its reader said of them. */
export function previewFromEntries(
  entries: readonly ArchiveEntry[],
  requestedMode: string,
  report: StageCallback = () => undefined,
  notes: ArchiveNotes = NO_NOTES,
): OdbPreviewResult {
  const issues = new IssueList();
  if (entries.length === 0) issues.raise("ARCHIVE_EMPTY");
  for (const issue of caseCollisionIssues(entries)) issues.add(issue);
  for (const issue of archiveNoteIssues(notes)) issues.add(issue);
  report("archive-loaded", `Archive loaded (${count(entries.length)} entries).`, 58);
  const product = openOdbProduct(entries);
  const sourceApp = readSourceApp(entries);
  const { mode, decision } = decideRotationMode(requestedMode, sourceApp);

  const stackupIssues: StackupIssue[] = [];
  const stackup = buildOdbStackup(product, stackupIssues) ?? null;
  for (const issue of stackupIssues) issues.add({ level: "warning", ...issue });
  for (const row of unknownBoardLayerTypes(product.matrixRows)) issues.add({ level: "warning", code: "LAYER_TYPE_UNKNOWN", message: unknownLayerTypeMessage(row) });
  if (stackup) {
    const total = stackup.totalThickness === undefined ? "unknown" : thicknessText(stackup.totalThickness);
    report("stackup-parsed", `Parsed PCB stackup (${count(stackup.layers.length)} layers, thickness ${total} mm).`, 60);
  } else {
    issues.raise("STACKUP_MISSING");
    report("stackup-missing", "No matrix/stackup file found; using default board thickness.", 60);
  }

  const { mainStep, stepEntries } = product;
  const selected = product.placementFiles;
  const stepNames = product.allPlacementFiles.map((entry) => stepOfPath(entry.path) ?? "");
  const distinctSteps = new Set(stepNames.map((name) => name.trim()).filter((name) => name !== ""));
  if (mainStep !== undefined && distinctSteps.size > 1) report("step-selected", `Selected main step '${mainStep}' and ignored panel/other steps.`, 61);
  const detectedUnit = detectUnit(selected);
  if (selected.length === 0) issues.raise("PLACEMENT_FILES_MISSING");
  report("placement-found", `Found ${count(selected.length)} placement candidates${mainStep === undefined ? "" : ` in step ${mainStep}`}.`, 62);

  const outline = extractBoardOutlineFromOdbEntries(product, mainStep, issues.issues);
  const drill = readOdbDrillHoles(product, mainStep, { mechanicalOnly: true, issues: issues.issues });
  if (drill.totalParsed > 0 && drill.viaFiltered > 0) {
    report("drill-filtered", `Kept ${count(drill.holes.length)} mechanical holes, ignored ${count(drill.viaFiltered)} via/pin holes.`, 63);
  }
  if (drill.holes.length === 0) issues.raise("DRILL_HOLES_MISSING", noMechanicalHoleReason(drill.pads));
  else report("drill-parsed", `Parsed ${count(drill.holes.length)} drill holes.`, 63);
  if (outline.outlineLoops.length === 0) issues.raise("BOARD_OUTLINE_MISSING");
  for (const issue of outlineCrossingIssues(outline.outlineLoops)) issues.add(issue);

  const explicitThickness = extractThicknessFromEntries(product, issues.issues);
  const stackupTotal = stackup?.totalThickness;
  const thickness = explicitThickness ?? stackupThicknessMm(stackupTotal, issues);
  if (explicitThickness !== undefined && stackupTotal !== undefined && Math.abs(stackupTotal - explicitThickness) > STACKUP_TOLERANCE * explicitThickness) {
    issues.add({
      level: "warning",
      code: "STACKUP_THICKNESS_MISMATCH",
      message: `The stackup's layers add up to ${thicknessText(stackupTotal)} mm, but the product gives a board thickness of ${thicknessText(explicitThickness)} mm.`,
    });
  }

  const { shapes, edaSteps } = stepShapes(stepEntries, sourceApp, product.units, issues);
  report("pkg-map", `Built package maps for ${count(edaSteps)} steps.`, 68);

  const records: OdbComponentRecord[] = [];
  const matchedPaths: string[] = [];
  let filesWithRecords = 0;
  for (const entry of selected) {
    const fileRecords = readComponentFile(entryText(entry), sideHintOfPath(entry.path, product), mode, product.units, { path: entry.path, issues: issues.issues });
    if (fileRecords.length === 0) continue;
    filesWithRecords += 1;
    if (matchedPaths.length < MAX_MATCHED_PATHS) matchedPaths.push(entry.path);
    const step = shapes.get((stepOfPath(entry.path) ?? "").toLowerCase());
    if (step?.packages) enrichRecords(fileRecords, step);
    records.push(...fileRecords);
  }
  const merged = mergeRecords(records);
  const toeprints = placeByToeprints(merged);
  for (const issue of toeprintIssues(toeprints)) issues.add(issue);
  report("parsed-components", `Parsed ${count(filesWithRecords)} placement files and ${count(merged.length)} components.`, 78);
  if (selected.length > 0 && filesWithRecords === 0) issues.raise("PLACEMENT_PARSE_EMPTY");

  const components = merged.map(buildPreviewComponent);
  report("components-built", `Built ${count(components.length)} preview components.`, 84);
  const stats = computeStatsFromOutline(outline.outlineLoops);
  if (components.length === 0) issues.raise("COMPONENTS_EMPTY");

  // Last, once every reader has read its files.
  for (const issue of windows1252Issues(entries)) issues.add(issue);

  const debug: OdbPreviewDebug = {
    totalEntries: entries.length,
    placementCandidateCount: selected.length,
    matchedPlacementPaths: matchedPaths,
    extractedThickness: explicitThickness ?? null,
    detectedUnit,
    productUnit: product.units.word,
    productUnitAssumed: product.units.assumed,
    rotationMode: mode,
    rotationDecision: decision,
    bottomPackages: packageViewText(toeprints),
    diagnostics: issues.summary(),
  };
  if (mainStep !== undefined) debug.sourceStep = mainStep;
  if (sourceApp !== undefined) debug.sourceApp = sourceApp;
  const preview: OdbPreviewResult = {
    components,
    boardOutline: outline.outlineLoops,
    boardSections: [],
    drilledHoles: drill.holes,
    pcbStats: { width: stats?.width ?? 0, height: stats?.height ?? 0, thickness },
    stackup,
    count: components.length,
    debug,
  };
  // A text over its bound refuses the archive before the page builds anything from it.
  const overlong = previewTextProblem(preview);
  if (overlong !== null) throw new Error(`The archive is not read: ${overlong}.`);
  return preview;
}
