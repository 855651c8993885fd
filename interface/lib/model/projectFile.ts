// The project file (".ovproj"): a small header and the whole project as JSON. Reading checks
// the document's structure before anything is used; writing checks the document it is about
// to write with the same rules, so a saved file always opens again. The host's file, dialog,
// settings and workspace commands are handed in, so this module calls no host itself.

import { errorText, fileNameWithin, sourceStem } from "../core";
import { isBoardStackup } from "../stackup/stackup";
import { normalizePcbProject } from "./normalize";
import type { ProjectPayload } from "./types";

export const OVPROJ_SCHEMA = "ostravane.ovproj";
/** The word files of the program's earlier name carry; read, never written. */
export const OVPROJ_LEGACY_SCHEMA = "pelliform-bridge.ovproj";
export const OVPROJ_VERSION = 5;
export const OVPROJ_EXTENSION = ".ovproj";

export const INVALID_JSON_PREFIX = "Invalid .ovproj JSON: ";
export const INVALID_STRUCTURE_MESSAGE = "Invalid .ovproj file structure";
export const UNSUPPORTED_VERSION_MESSAGE = "Unsupported project version. Re-import the source PCB data.";

/**
 * How deep arrays and objects may nest in a project file. A project needs about ten
 * levels; the bound keeps every later walk over the document (normalising, signatures,
 * views) far from the script engine's stack limit.
 */
export const MAX_OVPROJ_NESTING = 200;
export const TOO_DEEP_MESSAGE = `Invalid .ovproj file structure: nested deeper than ${MAX_OVPROJ_NESTING} levels`;

/** Highest counter tried after a time-stamped default name that already exists. */
export const MAX_DEFAULT_NAME_COUNTER = 999;

export interface OvprojDocument {
  schema: string;
  version: number;
  savedAt?: unknown;
  project: ProjectPayload;
}

/** The host commands the project file uses; the page hands in the bridge's wrappers. */
export interface ProjectFileHost {
  readTextFile(path: string): Promise<string>;
  writeTextFile(path: string, content: string): Promise<unknown>;
  pathExists(path: string): Promise<boolean>;
  pickOvprojSavePath(defaultFileName: string): Promise<string | null>;
  getDbSettings(): Promise<{ databasePath?: string | null; defaultDatabasePath?: string | null }>;
  touchRecentProject(path: string): Promise<unknown>;
  touchWorkspaceProject(path: string, reason: "opened" | "saved"): Promise<unknown>;
  updateWorkspaceProjectSourceFormat(path: string, sourceFormat: string | null): Promise<unknown>;
  setActiveProjectPath(path: string | null): Promise<string | null>;
}

// Structure check. A "number" is a finite number; an optional key is absent or of its
// kind; null is never accepted. Each rule answers where it failed, or null.

type Where = string | null;
type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json => typeof value === "object" && value !== null && !Array.isArray(value);
const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const isText = (value: unknown): value is string => typeof value === "string";
const isBoolean = (value: unknown): value is boolean => typeof value === "boolean";
const has = (record: Json, key: string) => Object.prototype.hasOwnProperty.call(record, key);

const SECTION_KINDS: ReadonlySet<string> = new Set(["routeOutline", "routeKeepout", "placeKeepout", "viaKeepout", "placeRegion"]);
const OWNERS: ReadonlySet<string> = new Set(["UNOWNED", "MCAD", "ECAD"]);
const PLATINGS: ReadonlySet<string> = new Set(["PTH", "NPTH"]);
const PLACEMENT_STATUSES: ReadonlySet<string> = new Set(["PLACED", "UNPLACED", "MCAD", "ECAD"]);

function optional(record: Json, key: string, test: (value: unknown) => boolean): boolean {
  return !has(record, key) || test(record[key]);
}

function firstFailure<T>(items: readonly T[], check: (item: T, index: number) => Where): Where {
  for (let index = 0; index < items.length; index += 1) {
    const where = check(items[index], index);
    if (where !== null) return where;
  }
  return null;
}

function checkPoint(value: unknown, where: string, withId: boolean): Where {
  if (!isObject(value) || !isNumber(value.x) || !isNumber(value.y)) return where;
  if (withId && !isNumber(value.id)) return where;
  const arcKeysOk = ["angle", "arcCenterX", "arcCenterY"].every((key) => optional(value, key, isNumber));
  return arcKeysOk ? null : where;
}

function checkLoops(value: unknown, where: string, withId: boolean): Where {
  if (!Array.isArray(value)) return where;
  return firstFailure(value, (loop, loopIndex) => {
    if (!Array.isArray(loop)) return `${where}[${loopIndex}]`;
    return firstFailure(loop, (point, pointIndex) => checkPoint(point, `${where}[${loopIndex}][${pointIndex}]`, withId));
  });
}

function checkHole(value: unknown, where: string): Where {
  if (!isObject(value)) return where;
  const ok =
    isNumber(value.dia) &&
    isNumber(value.x) &&
    isNumber(value.y) &&
    isText(value.plating) &&
    PLATINGS.has(value.plating) &&
    isText(value.assoc) &&
    isText(value.type) &&
    isText(value.owner);
  return ok ? null : where;
}

function checkSection(value: unknown, where: string): Where {
  if (!isObject(value)) return where;
  const ok =
    isText(value.kind) &&
    SECTION_KINDS.has(value.kind) &&
    isText(value.owner) &&
    OWNERS.has(value.owner) &&
    Array.isArray(value.lines) &&
    value.lines.every(isText);
  return ok ? null : where;
}

function checkBoard(board: unknown): Where {
  if (!isObject(board)) return "board";
  const loops = checkLoops(board.outlineLoops, "board.outlineLoops", true);
  if (loops !== null) return loops;
  if (!Array.isArray(board.drilledHoles)) return "board.drilledHoles";
  const holes = firstFailure(board.drilledHoles, (hole, index) => checkHole(hole, `board.drilledHoles[${index}]`));
  if (holes !== null) return holes;
  if (!isNumber(board.thicknessMm)) return "board.thicknessMm";
  if (has(board, "sections")) {
    if (!Array.isArray(board.sections)) return "board.sections";
    const sections = firstFailure(board.sections, (section, index) => checkSection(section, `board.sections[${index}]`));
    if (sections !== null) return sections;
  }
  if (has(board, "stats") && !(isObject(board.stats) && isNumber(board.stats.width) && isNumber(board.stats.height))) {
    return "board.stats";
  }
  if (has(board, "stackup") && !isBoardStackup(board.stackup)) return "board.stackup";
  return null;
}

function checkPart(part: unknown, where: string): Where {
  if (!isObject(part) || !isText(part.partNumber)) return where;
  if (!["lengthMm", "widthMm", "heightMm"].every((key) => optional(part, key, isNumber))) return where;
  if (has(part, "geometry")) {
    const geometry = checkLoops(part.geometry, `${where}.geometry`, false);
    if (geometry !== null) return geometry;
  }
  const thermal = part.thermal;
  if (!isObject(thermal) || !isObject(thermal.tim) || !isObject(thermal.via)) return `${where}.thermal`;
  const { tim, via } = thermal;
  const ok =
    isBoolean(tim.enabled) && isNumber(tim.thicknessMm) && isText(tim.materialName) && isBoolean(via.enabled) && isText(via.materialName);
  return ok ? null : `${where}.thermal`;
}

function checkInstance(instance: unknown, where: string, parts: Json): Where {
  if (!isObject(instance)) return where;
  const ok =
    isText(instance.refDes) &&
    isText(instance.partId) &&
    has(parts, instance.partId) &&
    optional(instance, "placementStatus", (value) => isText(value) && PLACEMENT_STATUSES.has(value)) &&
    isNumber(instance.x) &&
    isNumber(instance.y) &&
    isNumber(instance.rotation) &&
    isText(instance.side) &&
    isBoolean(instance.active) &&
    isBoolean(instance.visible) &&
    optional(instance, "z", isNumber) &&
    optional(instance, "activeSetByHand", isBoolean) &&
    optional(instance, "powerFromLibrary", isBoolean) &&
    optional(instance, "powerDissipationW", isNumber);
  return ok ? null : where;
}

/** Where a project payload breaks the project file's rules, or null when it keeps them. */
export function findProjectStructureFault(project: unknown): Where {
  if (!isObject(project)) return "project";
  for (const key of ["board", "metadata", "parts", "instances"]) {
    if (!isObject(project[key])) return key;
  }
  const board = checkBoard(project.board);
  if (board !== null) return board;
  const parts = project.parts as Json;
  for (const key of Object.keys(parts)) {
    const where = checkPart(parts[key], `parts[${JSON.stringify(key)}]`);
    if (where !== null) return where;
  }
  const instances = project.instances as Json;
  for (const key of Object.keys(instances)) {
    const where = checkInstance(instances[key], `instances[${JSON.stringify(key)}]`, parts);
    if (where !== null) return where;
  }
  return null;
}

export type OvprojReading = { ok: true; document: OvprojDocument } | { ok: false; message: string };

const isAcceptedSchema = (schema: unknown) => schema === OVPROJ_SCHEMA || schema === OVPROJ_LEGACY_SCHEMA;

/** Checks a parsed file: object, schema, then version, then structure. The project is not yet normalised. */
export function readOvprojValue(value: unknown): OvprojReading {
  if (!isObject(value) || !isAcceptedSchema(value.schema)) return { ok: false, message: INVALID_STRUCTURE_MESSAGE };
  if (valueNestsDeeperThan(value, MAX_OVPROJ_NESTING)) return { ok: false, message: TOO_DEEP_MESSAGE };
  if (value.version !== OVPROJ_VERSION) return { ok: false, message: UNSUPPORTED_VERSION_MESSAGE };
  if (findProjectStructureFault(value.project) !== null) return { ok: false, message: INVALID_STRUCTURE_MESSAGE };
  return {
    ok: true,
    document: { ...value, schema: OVPROJ_SCHEMA, version: OVPROJ_VERSION, project: value.project as unknown as ProjectPayload },
  };
}

/** Whether the JSON text opens more than `limit` arrays or objects inside each other. */
function nestsDeeperThan(text: string, limit: number): boolean {
  let depth = 0;
  let inString = false;
  for (let index = 0; index < text.length; index += 1) {
    const char = text.charCodeAt(index);
    if (inString) {
      if (char === 0x5c) index += 1; // the escaped character
      else if (char === 0x22) inString = false;
    } else if (char === 0x22) {
      inString = true;
    } else if (char === 0x5b || char === 0x7b) {
      depth += 1;
      if (depth > limit) return true;
    } else if (char === 0x5d || char === 0x7d) {
      depth -= 1;
    }
  }
  return false;
}

/** Whether a parsed value nests arrays and objects more than `limit` deep (walked without recursion). */
function valueNestsDeeperThan(value: unknown, limit: number): boolean {
  const pending: [unknown, number][] = [[value, 0]];
  while (pending.length > 0) {
    const [item, depth] = pending.pop() as [unknown, number];
    if (item === null || typeof item !== "object") continue;
    if (depth + 1 > limit) return true;
    for (const child of Object.values(item)) pending.push([child, depth + 1]);
  }
  return false;
}

/** Parses and checks a file's text. */
export function readOvprojText(text: string): OvprojReading {
  if (nestsDeeperThan(text, MAX_OVPROJ_NESTING)) return { ok: false, message: TOO_DEEP_MESSAGE };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    const detail = error instanceof Error ? `${error.name}: ${error.message}` : String(error);
    return { ok: false, message: INVALID_JSON_PREFIX + detail };
  }
  return readOvprojValue(value);
}

/** The file's text: 2-space JSON, keys in file order, no trailing line break. */
export function serializeOvprojDocument(project: ProjectPayload, savedAt: Date): string {
  return JSON.stringify({ schema: OVPROJ_SCHEMA, version: OVPROJ_VERSION, savedAt: savedAt.toISOString(), project }, null, 2);
}

/** The saved signature: the project as compact JSON. */
export function projectSignature(project: ProjectPayload | null | undefined): string | null {
  return project ? JSON.stringify(project) : null;
}

/**
 * The default file stem of a project: the source file's base name (never its folders)
 * without its last extension; "project" when there is none.
 */
export function ovprojStem(sourceFileName: string | null | undefined): string {
  return sourceStem(sourceFileName, "project");
}

const pad = (value: number, width = 2) => String(value).padStart(width, "0");

/** yyyyMMdd_HHmmss in UTC. */
export function formatUtcStamp(now: Date): string {
  return (
    pad(now.getUTCFullYear(), 4) +
    pad(now.getUTCMonth() + 1) +
    pad(now.getUTCDate()) +
    "_" +
    pad(now.getUTCHours()) +
    pad(now.getUTCMinutes()) +
    pad(now.getUTCSeconds())
  );
}

/** Joins a folder and a file name with the folder's own separator (a backslash for Windows paths). */
function joinFolder(folder: string, fileName: string): string {
  const trimmed = folder.replace(/[\\/]+$/, "");
  const separator = folder.includes("\\") && !folder.includes("/") ? "\\" : "/";
  return trimmed + separator + fileName;
}

/**
 * The default path of a project that has no file yet: stem.ovproj in the database folder;
 * when that exists stem_{UTC stamp}.ovproj, and when that exists too the first free
 * stem_{stamp}_{n}.ovproj. Null without a folder, without a free name, or when the host fails.
 */
export async function resolveDefaultOvprojPath(
  stem: string,
  host: Pick<ProjectFileHost, "getDbSettings" | "pathExists">,
  now: Date = new Date(),
): Promise<string | null> {
  return (await defaultOvprojTarget(stem, host, now))?.path ?? null;
}

/** A default path, and the file of the plain name it had to avoid (null when that was free). */
interface DefaultTarget {
  path: string;
  taken: string | null;
}

async function defaultOvprojTarget(
  stem: string,
  host: Pick<ProjectFileHost, "getDbSettings" | "pathExists">,
  now: Date,
): Promise<DefaultTarget | null> {
  try {
    const settings = await host.getDbSettings();
    const folder = (settings.databasePath ?? "").trim() || (settings.defaultDatabasePath ?? "").trim();
    if (!folder) return null;
    // Each name within the file system's limit: a long stem is shortened, never refused.
    const plain = joinFolder(folder, fileNameWithin(stem, OVPROJ_EXTENSION));
    if (!(await host.pathExists(plain))) return { path: plain, taken: null };
    const stamp = "_" + formatUtcStamp(now);
    const first = joinFolder(folder, fileNameWithin(stem, stamp + OVPROJ_EXTENSION));
    if (!(await host.pathExists(first))) return { path: first, taken: plain };
    for (let counter = 2; counter <= MAX_DEFAULT_NAME_COUNTER; counter += 1) {
      const candidate = joinFolder(folder, fileNameWithin(stem, `${stamp}_${counter}${OVPROJ_EXTENSION}`));
      if (!(await host.pathExists(candidate))) return { path: candidate, taken: plain };
    }
    return null;
  } catch {
    return null;
  }
}

export interface LoadedOvproj {
  document: OvprojDocument;
  activeProjectPath: string | null;
  savedSignature: string;
}

/**
 * Reads, checks and normalises a project file, then records it as opened. Throws with the
 * message; a file that fails any step before the recording is not recorded.
 */
export async function loadOvprojProject(path: string, host: ProjectFileHost): Promise<LoadedOvproj> {
  const text = await host.readTextFile(path);
  const reading = readOvprojText(text);
  if (!reading.ok) throw new Error(reading.message);
  const project = normalizePcbProject(reading.document.project);
  const savedSignature = projectSignature(project) as string;
  await host.touchRecentProject(path);
  await host.touchWorkspaceProject(path, "opened");
  await host.updateWorkspaceProjectSourceFormat(path, project.metadata.sourceFormat ?? null);
  const activeProjectPath = await host.setActiveProjectPath(path);
  return {
    document: { ...reading.document, project },
    activeProjectPath,
    savedSignature,
  };
}

export interface SaveOvprojInput {
  project: ProjectPayload;
  saveAs: boolean;
  activeProjectPath: string | null;
}

export interface SavedOvproj {
  targetPath: string;
  activeProjectPath: string;
  savedSignature: string;
  /** Failures of the bookkeeping after the file was written: the save itself stands. */
  warnings: string[];
  /**
   * The existing file of the project's own name, when a first save wrote beside it under a
   * stamped name; absent otherwise.
   */
  besideExisting?: string;
}

/**
 * Saves a project; null when the user cancelled the dialog. The document is checked before
 * the file is replaced; once the file is written the save is done, and failures of the
 * bookkeeping that follows come back as warnings.
 */
export async function saveOvprojProject(
  input: SaveOvprojInput,
  host: ProjectFileHost,
  now: Date = new Date(),
): Promise<SavedOvproj | null> {
  const stem = ovprojStem(input.project.metadata?.sourceFileName);
  const ask = () => host.pickOvprojSavePath(stem + OVPROJ_EXTENSION);
  let target: string | null;
  let besideExisting: string | null = null;
  if (input.saveAs) target = await ask();
  else if (input.activeProjectPath) target = input.activeProjectPath;
  else {
    const chosen = await defaultOvprojTarget(stem, host, now);
    besideExisting = chosen?.taken ?? null;
    target = chosen?.path ?? (await ask());
  }
  if (!target) return null;

  const text = serializeOvprojDocument(input.project, now);
  // What opening would see: JSON turns NaN into null and drops undefined keys.
  const fault = findProjectStructureFault((JSON.parse(text) as { project: unknown }).project);
  if (fault !== null) {
    throw new Error(`Project not saved: it does not pass the .ovproj structure check at ${fault}`);
  }
  await host.writeTextFile(target, text);

  const warnings: string[] = [];
  const record = async (step: () => Promise<unknown>) => {
    try {
      return await step();
    } catch (error) {
      warnings.push(errorText(error));
      return undefined;
    }
  };
  const sourceFormat = input.project.metadata?.sourceFormat ?? null;
  await record(() => host.touchRecentProject(target));
  await record(() => host.touchWorkspaceProject(target, "saved"));
  await record(() => host.updateWorkspaceProjectSourceFormat(target, sourceFormat));
  const answered = await record(() => host.setActiveProjectPath(target));
  const activeProjectPath = typeof answered === "string" && answered.length > 0 ? answered : target;
  return {
    targetPath: target,
    activeProjectPath,
    savedSignature: projectSignature(input.project) as string,
    warnings,
    ...(besideExisting !== null ? { besideExisting } : {}),
  };
}
