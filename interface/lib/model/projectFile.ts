// The project file (".ovproj"): a small header and the whole project as JSON. Reading checks
// the document's structure before anything is used; writing checks the document it is about
// to write with the same rules, as opening will read it back, so a saved file always opens
// again. Writing and its check take turns with the page, a batch of entries at a time, so a
// project of a million placements does not hold it. The host's file, dialog, settings and
// workspace commands are handed in, so this module calls no host itself.

import { errorText, fileNameWithin, sourceStem } from "../core";
import { BOARD_VALUE_RANGES, isWithinRange, rangeRefusal, type BoardValueField, type ValueRange } from "../core/fieldRange";
import { runAtOnce, runInTurns, yieldToPage } from "../core/pageTurn";
import { isBoardStackup } from "./storedStackup";
import { codeHex, firstControlIndex, MAX_CODE_CHARACTERS, MAX_TEXT_CHARACTERS, overBoundLength, shownTextStart } from "../core/textBounds";
import { normalizePcbProject } from "./normalize";
import { keyedKeys, type ProjectPayload } from "./types";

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
 * levels; the bound keeps every later walk over the document (normalising, digests,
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
  /** Writes the text given in pieces (a project's file is hundreds of megabytes). */
  writeTextFile(path: string, pieces: readonly string[]): Promise<unknown>;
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

/** A test of a value; a test of a range (`inRange`) carries it, so that a value outside is named with it. */
type ValueTest = ((value: unknown) => boolean) & { range?: ValueRange };

/** A field's rule: its key, the test of its value, and whether it may be absent. */
type FieldRule = readonly [key: string, test: ValueTest, optional?: "optional"];

/** The test of a number within `range`. */
function inRange(range: ValueRange): ValueTest {
  return Object.assign((value: unknown) => isWithinRange(value, range), { range });
}

/**
 * The range of every number the project file gives the model, by record and field: a board
 * outline's or a part outline's point, a drilled hole, a part, a placed instance and the board
 * itself (tests/fixtures/cases/part_value_bounds.json holds the same table, for every reader of
 * a project, the host's included). A number outside its range refuses the file by the field's
 * path and the range's words, on opening and before saving.
 */
export const PROJECT_FIELD_RANGES: Readonly<Record<string, BoardValueField>> = {
  "board.thicknessMm": "thicknessMm",
  "point.x": "coordinate",
  "point.y": "coordinate",
  "point.angle": "arcAngle",
  "point.arcCenterX": "coordinate",
  "point.arcCenterY": "coordinate",
  "hole.dia": "size",
  "hole.x": "coordinate",
  "hole.y": "coordinate",
  "part.lengthMm": "size",
  "part.widthMm": "size",
  "part.heightMm": "height",
  "instance.x": "coordinate",
  "instance.y": "coordinate",
  "instance.z": "coordinate",
  "instance.rotation": "rotation",
  "instance.powerDissipationW": "power",
};

/** The test of the number `field` (a key of PROJECT_FIELD_RANGES) holds. */
const rangeOf = (field: string): ValueTest => inRange(BOARD_VALUE_RANGES[PROJECT_FIELD_RANGES[field]]);

const isBoardThickness = rangeOf("board.thicknessMm");

/** `where`, with the range of `test` named when the value there is a finite number outside it. */
function withRange(where: string, test: ValueTest, value: unknown): string {
  return test.range !== undefined && typeof value === "number" && Number.isFinite(value) ? `${where}: ${rangeRefusal(test.range)}` : where;
}

/** Where the first field of `record` that breaks its rule is, or null. */
function fieldFault(record: Json, where: string, rules: readonly FieldRule[]): Where {
  for (const [key, test, absent] of rules) {
    if (absent ? !optional(record, key, test) : !test(record[key])) return withRange(`${where}.${key}`, test, record[key]);
  }
  return null;
}

/** A text within `maxCharacters` (`textFault` says how long one over it is). */
const textWithin = (maxCharacters: number) => (value: unknown) => isText(value) && overBoundLength(value, maxCharacters) === null;
const isLongText = textWithin(MAX_TEXT_CHARACTERS);
/** A text without a control character, as every code is held (`textFault` names the character). */
const withoutControl = (test: (value: unknown) => boolean) => (value: unknown) => test(value) && firstControlIndex(value as string) < 0;
const isCode = withoutControl(textWithin(MAX_CODE_CHARACTERS));

/**
 * `where`, with the bound and length of the text there named when it is a text over
 * `maxCharacters`, else with its first control character when it holds one.
 */
function withTextLength(where: string, value: unknown, maxCharacters: number): string {
  if (!isText(value)) return where;
  const length = overBoundLength(value, maxCharacters);
  if (length !== null) return `${where}, which is longer than ${maxCharacters} characters (${length})`;
  const control = firstControlIndex(value);
  return control < 0 ? where : `${where}, which holds a control character (U+${codeHex(value.charCodeAt(control))})`;
}

/** A text rule's fault (a field of `record`) with the text's bound and length named, when that is what broke it. */
function textFault(record: Json, where: Where, maxCharacters: number): Where {
  return where === null ? null : withTextLength(where, record[where.slice(where.lastIndexOf(".") + 1)], maxCharacters);
}

/** `fieldFault` over code fields and then other fields: an over-long code is named with its bound. */
function fieldsFault(record: Json, where: string, codes: readonly FieldRule[], texts: readonly FieldRule[], others: readonly FieldRule[]): Where {
  return (
    textFault(record, fieldFault(record, where, codes), MAX_CODE_CHARACTERS) ??
    textFault(record, fieldFault(record, where, texts), MAX_TEXT_CHARACTERS) ??
    fieldFault(record, where, others)
  );
}

/** The path of a map's entry, its key shown by its start when it is long. */
export function entryPath(map: string, key: string): string {
  return `${map}[${JSON.stringify(shownTextStart(key))}]`;
}

const POINT_RULES: readonly FieldRule[] = [
  ["x", rangeOf("point.x")],
  ["y", rangeOf("point.y")],
  ["angle", rangeOf("point.angle"), "optional"],
  ["arcCenterX", rangeOf("point.arcCenterX"), "optional"],
  ["arcCenterY", rangeOf("point.arcCenterY"), "optional"],
];
const BOARD_POINT_RULES: readonly FieldRule[] = [...POINT_RULES.slice(0, 2), ["id", isNumber], ...POINT_RULES.slice(2)];

function checkPoint(value: unknown, where: string, withId: boolean): Where {
  if (!isObject(value)) return where;
  return fieldFault(value, where, withId ? BOARD_POINT_RULES : POINT_RULES);
}

function checkLoop(value: unknown, where: string, withId: boolean): Where {
  if (!Array.isArray(value)) return where;
  return firstFailure(value, (point, pointIndex) => checkPoint(point, `${where}[${pointIndex}]`, withId));
}

function checkLoops(value: unknown, where: string, withId: boolean): Where {
  if (!Array.isArray(value)) return where;
  return firstFailure(value, (loop, loopIndex) => checkLoop(loop, `${where}[${loopIndex}]`, withId));
}

const HOLE_NUMBERS: readonly FieldRule[] = [
  ["dia", rangeOf("hole.dia")],
  ["x", rangeOf("hole.x")],
  ["y", rangeOf("hole.y")],
  ["plating", (value) => isText(value) && PLATINGS.has(value)],
];
const HOLE_CODES: readonly FieldRule[] = [
  ["assoc", isCode],
  ["type", isCode],
  ["owner", isCode],
];

function checkHole(value: unknown, where: string): Where {
  if (!isObject(value)) return where;
  return fieldFault(value, where, HOLE_NUMBERS) ?? fieldsFault(value, where, HOLE_CODES, [], []);
}

function checkSection(value: unknown, where: string): Where {
  if (!isObject(value)) return where;
  const fault = fieldFault(value, where, [
    ["kind", (kind) => isText(kind) && SECTION_KINDS.has(kind)],
    ["owner", (owner) => isText(owner) && OWNERS.has(owner)],
    ["lines", Array.isArray],
  ]);
  if (fault !== null) return fault;
  return firstFailure(value.lines as unknown[], (line, index) =>
    isLongText(line) ? null : withTextLength(`${where}.lines[${index}]`, line, MAX_TEXT_CHARACTERS),
  );
}

const PART_CODES: readonly FieldRule[] = [
  ["partNumber", isCode],
  ["packageType", isCode, "optional"],
  ["footprint", isCode, "optional"],
  ["vendorCode", isCode, "optional"],
  ["materialName", isCode, "optional"],
];
const PART_TEXTS: readonly FieldRule[] = [
  ["description", isLongText, "optional"],
  ["thermalModelPath", isLongText, "optional"],
];
const PART_SIZES: readonly FieldRule[] = [
  ["lengthMm", rangeOf("part.lengthMm"), "optional"],
  ["widthMm", rangeOf("part.widthMm"), "optional"],
  ["heightMm", rangeOf("part.heightMm"), "optional"],
];

function checkPart(part: unknown, where: string): Where {
  if (!isObject(part)) return where;
  const fields = fieldsFault(part, where, PART_CODES, PART_TEXTS, PART_SIZES);
  if (fields !== null) return fields;
  if (has(part, "geometry")) {
    const geometry = checkLoops(part.geometry, `${where}.geometry`, false);
    if (geometry !== null) return geometry;
  }
  const thermal = part.thermal;
  if (!isObject(thermal)) return `${where}.thermal`;
  if (!isObject(thermal.tim)) return `${where}.thermal.tim`;
  if (!isObject(thermal.via)) return `${where}.thermal.via`;
  return (
    fieldsFault(thermal.tim, `${where}.thermal.tim`, [["materialName", isCode]], [], [
      ["enabled", isBoolean],
      ["thicknessMm", isNumber],
    ]) ?? fieldsFault(thermal.via, `${where}.thermal.via`, [["materialName", isCode]], [], [["enabled", isBoolean]])
  );
}

const INSTANCE_CODES: readonly FieldRule[] = [["side", isCode]];
const INSTANCE_TEXTS: readonly FieldRule[] = [
  // A designator may be longer than a code (an instance key made free with "_2"), yet is a code.
  ["refDes", withoutControl(isLongText)],
  ["partId", isLongText],
];
const INSTANCE_FIELDS: readonly FieldRule[] = [
  ["placementStatus", (value) => isText(value) && PLACEMENT_STATUSES.has(value), "optional"],
  ["x", rangeOf("instance.x")],
  ["y", rangeOf("instance.y")],
  ["rotation", rangeOf("instance.rotation")],
  ["active", isBoolean],
  ["visible", isBoolean],
  ["z", rangeOf("instance.z"), "optional"],
  ["activeSetByHand", isBoolean, "optional"],
  ["powerFromLibrary", isBoolean, "optional"],
  ["powerDissipationW", rangeOf("instance.powerDissipationW"), "optional"],
];

function checkInstance(instance: unknown, where: string, parts: Json): Where {
  if (!isObject(instance)) return where;
  const fault = fieldsFault(instance, where, INSTANCE_CODES, INSTANCE_TEXTS, []);
  if (fault !== null) return fault;
  if (!has(parts, instance.partId as string)) return `${where}.partId`;
  return fieldFault(instance, where, INSTANCE_FIELDS);
}

/**
 * How the check reads a project: as it stands (a parsed file, plain data already), or as
 * opening will read it once it is written (the page's project, which may hold NaN, keys set
 * to undefined or objects with toJSON). The board's lists and the project's maps are read
 * entry by entry, so the check can share the thread between entries.
 */
interface Reading {
  /** The project, or one of its lists or maps; undefined where JSON leaves the member out. */
  container(holder: object, key: string | number): unknown;
  /** A member the rules read whole; undefined where JSON leaves it out (a list's entry is then null). */
  entry(holder: object, key: string | number): unknown;
}

const member = (holder: object, key: string | number): unknown => (holder as Record<string | number, unknown>)[key];

const AS_IT_STANDS: Reading = { container: member, entry: member };

function isPlainRecord(value: object): boolean {
  const prototype = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}

const hasToJson = (value: object) => typeof (value as Json).toJSON === "function";

/** How deep `readsBackAsItStands` looks before it lets JSON answer instead. */
const AS_IT_STANDS_DEPTH = 64;

/**
 * Whether JSON gives the value back as it stands: texts, finite numbers, booleans, null, and
 * arrays without holes and plain objects of them, none with a toJSON. Anything else is
 * written and read back to be checked.
 */
function readsBackAsItStands(value: unknown, depth = 0): boolean {
  switch (typeof value) {
    case "string":
    case "boolean":
      return true;
    case "number":
      return Number.isFinite(value);
    case "object":
      break;
    default:
      return false;
  }
  if (value === null) return true;
  if (depth >= AS_IT_STANDS_DEPTH || hasToJson(value)) return false;
  if (Array.isArray(value)) {
    for (let index = 0; index < value.length; index += 1) {
      if (!readsBackAsItStands(value[index], depth + 1)) return false;
    }
    return true;
  }
  if (!isPlainRecord(value)) return false;
  for (const key of Object.keys(value)) {
    if (!readsBackAsItStands((value as Json)[key], depth + 1)) return false;
  }
  return true;
}

/** A member as JSON writes and reads it back (toJSON called with its key, as the file's writer does). */
function readBack(holder: object, key: string | number): unknown {
  const name = String(key);
  const back = JSON.parse(JSON.stringify({ [name]: member(holder, key) })) as Json;
  if (has(back, name)) return back[name];
  return Array.isArray(holder) ? null : undefined;
}

const AS_WRITTEN: Reading = {
  container(holder, key) {
    const value = member(holder, key);
    const goesThrough = typeof value === "object" && value !== null && !hasToJson(value) && (Array.isArray(value) || isPlainRecord(value));
    return goesThrough || readsBackAsItStands(value) ? value : readBack(holder, key);
  },
  entry(holder, key) {
    const value = member(holder, key);
    return readsBackAsItStands(value) ? value : readBack(holder, key);
  },
};

/** Entries checked between two chances to share the thread. */
const ENTRIES_PER_STEP = 64;

/** The first fault among a list's entries, in order. */
function* listFault(list: unknown[], read: Reading, check: (entry: unknown, index: number) => Where): Generator<void, Where> {
  for (let index = 0; index < list.length; index += 1) {
    const where = check(read.entry(list, index), index);
    if (where !== null) return where;
    if (index % ENTRIES_PER_STEP === ENTRIES_PER_STEP - 1) yield;
  }
  return null;
}

/** The first fault among a map's entries, in key order; `seen` is called with each key JSON keeps. */
function* mapFault(map: Json, read: Reading, check: (entry: unknown, key: string) => Where, seen?: (key: string) => void): Generator<void, Where> {
  const keys = keyedKeys(map);
  for (let index = 0; index < keys.length; index += 1) {
    const key = keys[index];
    const entry = read.entry(map, key);
    if (entry === undefined) continue;
    seen?.(key);
    const where = check(entry, key);
    if (where !== null) return where;
    if (index % ENTRIES_PER_STEP === ENTRIES_PER_STEP - 1) yield;
  }
  return null;
}

function* boardFault(board: Json, read: Reading): Generator<void, Where> {
  const loops = read.container(board, "outlineLoops");
  if (!Array.isArray(loops)) return "board.outlineLoops";
  const loopFault = yield* listFault(loops, read, (loop, index) => checkLoop(loop, `board.outlineLoops[${index}]`, true));
  if (loopFault !== null) return loopFault;
  const holes = read.container(board, "drilledHoles");
  if (!Array.isArray(holes)) return "board.drilledHoles";
  const holeFault = yield* listFault(holes, read, (hole, index) => checkHole(hole, `board.drilledHoles[${index}]`));
  if (holeFault !== null) return holeFault;
  const thickness = read.entry(board, "thicknessMm");
  if (!isBoardThickness(thickness)) return withRange("board.thicknessMm", isBoardThickness, thickness);
  const sections = read.container(board, "sections");
  if (sections !== undefined) {
    if (!Array.isArray(sections)) return "board.sections";
    const sectionFault = yield* listFault(sections, read, (section, index) => checkSection(section, `board.sections[${index}]`));
    if (sectionFault !== null) return sectionFault;
  }
  const stats = read.entry(board, "stats");
  if (stats !== undefined && !(isObject(stats) && isNumber(stats.width) && isNumber(stats.height))) return "board.stats";
  const stackup = read.entry(board, "stackup");
  if (stackup !== undefined && !isBoardStackup(stackup)) return "board.stackup";
  return null;
}

/** The structure rules as steps: where the project read by `read` breaks them, or null. */
function* structureFault(project: unknown, read: Reading): Generator<void, Where> {
  const asRead = read.container({ project }, "project");
  if (!isObject(asRead)) return "project";
  const members: Json = {};
  for (const key of ["board", "metadata", "parts", "instances"]) {
    members[key] = read.container(asRead, key);
    if (!isObject(members[key])) return key;
  }
  const board = yield* boardFault(members.board as Json, read);
  if (board !== null) return board;
  // The instances are checked against the parts JSON keeps.
  const partKeys: Json = Object.create(null);
  const parts = yield* mapFault(
    members.parts as Json,
    read,
    (part, key) => checkPart(part, entryPath("parts", key)),
    (key) => (partKeys[key] = true),
  );
  if (parts !== null) return parts;
  return yield* mapFault(members.instances as Json, read, (instance, key) => checkInstance(instance, entryPath("instances", key), partKeys));
}

/** Where a project payload breaks the project file's rules, or null when it keeps them. */
export function findProjectStructureFault(project: unknown): Where {
  return runAtOnce(structureFault(project, AS_IT_STANDS));
}

/**
 * Where a project breaks the project file's rules as opening will read it once written
 * (JSON turns NaN into null and leaves out keys set to undefined), or null; checked in
 * turns of the page, an entry of the long lists and maps at a time.
 */
export function findWrittenProjectFault(project: ProjectPayload, pause: () => Promise<void> = yieldToPage): Promise<Where> {
  return runInTurns(structureFault(project, AS_WRITTEN), pause);
}

export type OvprojReading = { ok: true; document: OvprojDocument } | { ok: false; message: string };

const isAcceptedSchema = (schema: unknown) => schema === OVPROJ_SCHEMA || schema === OVPROJ_LEGACY_SCHEMA;

/** Checks a parsed file: object, schema, then version, then structure. The project is not yet normalised. */
export function readOvprojValue(value: unknown): OvprojReading {
  if (!isObject(value)) return { ok: false, message: `${INVALID_STRUCTURE_MESSAGE}: the file holds no JSON object` };
  if (!isAcceptedSchema(value.schema)) return { ok: false, message: structureMessage("schema") };
  const walked = walkDocument(value, MAX_OVPROJ_NESTING);
  if (walked === "too deep") return { ok: false, message: TOO_DEEP_MESSAGE };
  if (walked !== null) return { ok: false, message: structureMessage(walked) };
  if (value.version !== OVPROJ_VERSION) return { ok: false, message: UNSUPPORTED_VERSION_MESSAGE };
  const fault = findProjectStructureFault(value.project);
  if (fault !== null) return { ok: false, message: structureMessage(fault === "project" ? fault : `project.${fault}`) };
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

/** The message of a file refused at `where` (a path from the file's top, possibly with the reason). */
function structureMessage(where: string): string {
  return `${INVALID_STRUCTURE_MESSAGE} at ${where}`;
}

/**
 * One walk over a parsed file (without recursion): "too deep" when it nests arrays and objects
 * more than `limit` deep, else where its first text or key over the bound of any text
 * (`MAX_TEXT_CHARACTERS`) is, with its length; null when there is none. The fields with
 * tighter bounds are the structure check's.
 */
function walkDocument(value: unknown, limit: number): "too deep" | string | null {
  const pending: [unknown, number][] = [[value, 0]];
  let overlong: { text: string; length: number } | null = null;
  while (pending.length > 0) {
    const [item, depth] = pending.pop() as [unknown, number];
    if (typeof item === "string") {
      const length: number | null = overlong === null ? overBoundLength(item, MAX_TEXT_CHARACTERS) : null;
      if (length !== null) overlong = { text: item, length };
      continue;
    }
    if (item === null || typeof item !== "object") continue;
    if (depth + 1 > limit) return "too deep";
    for (const key of Object.keys(item)) {
      const length: number | null = overlong === null && !Array.isArray(item) ? overBoundLength(key, MAX_TEXT_CHARACTERS) : null;
      if (length !== null) overlong = { text: key, length };
      pending.push([(item as Json)[key], depth + 1]);
    }
  }
  if (overlong === null) return null;
  const where = pathOfText(value, overlong.text) ?? "a text";
  return `${where}, which is longer than ${MAX_TEXT_CHARACTERS} characters (${overlong.length})`;
}

/** The maps of the document, whose keys are imported texts: their entries are named as `entryPath` names them. */
const MAPS: ReadonlySet<string> = new Set(["project.parts", "project.instances"]);
const IDENTIFIER = /^[A-Za-z_$][\w$]{0,59}$/;

/** The path of the first member or key that is `text`, in a value already known to nest within bounds. */
function pathOfText(value: unknown, text: string, path = ""): string | null {
  if (value === text) return path;
  if (value === null || typeof value !== "object") return null;
  for (const key of Object.keys(value)) {
    const inner = Array.isArray(value) ? `${path}[${key}]` : MAPS.has(path) || !IDENTIFIER.test(key) ? entryPath(path, key) : `${path}${path ? "." : ""}${key}`;
    if (key === text && !Array.isArray(value)) return `${inner} (its key)`;
    const found = pathOfText((value as Json)[key], text, inner);
    if (found !== null) return found;
  }
  return null;
}

/** Parses and checks a file's text. */
export function readOvprojText(text: string): OvprojReading {
  // Editors on Windows start a UTF-8 file with a byte-order mark, which is no JSON.
  const json = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  if (nestsDeeperThan(json, MAX_OVPROJ_NESTING)) return { ok: false, message: TOO_DEEP_MESSAGE };
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch (error) {
    const detail = error instanceof Error ? `${error.name}: ${error.message}` : String(error);
    return { ok: false, message: INVALID_JSON_PREFIX + detail };
  }
  return readOvprojValue(value);
}

/** The file's text in pieces, as the page hands it to the host, and the project's digest. */
export interface OvprojText {
  /**
   * Joined, the file's text: the document { schema, version, savedAt, project } as 2-space
   * JSON, keys in file order, no trailing line break (what one JSON.stringify of it gives).
   */
  pieces: readonly string[];
  /** The digest of everything after the savedAt line: two projects of one content have one digest. */
  digest: string;
}

/** Entries of a long list or map written by one call of JSON.stringify. */
const ENTRIES_PER_BATCH = 256;

/** Characters gathered into one piece of the text (the bridge encodes a piece in one turn). */
const PIECE_CHARS = 1 << 20;

type Layout = { readonly [key: string]: Layout | "entries" };

/**
 * The document's members that grow with the board, written a batch of entries at a time so
 * that the page gets its turns between batches; every other member goes in one call.
 */
const LONG_MEMBERS: Layout = {
  parts: "entries",
  instances: "entries",
  board: { outlineLoops: "entries", drilledHoles: "entries", sections: "entries" },
};

/** A 64-bit digest (two 32-bit lanes) of a text given in pieces, with its length. */
class TextDigest {
  private first = 0x811c9dc5;
  private second = 0x9747b28c;
  private length = 0;

  add(text: string): void {
    let first = this.first;
    let second = this.second;
    for (let index = 0; index < text.length; index += 1) {
      const code = text.charCodeAt(index);
      first = Math.imul(first ^ code, 0x01000193);
      second = Math.imul(second ^ code, 0x5bd1e995);
      second ^= second >>> 15;
    }
    this.first = first;
    this.second = second;
    this.length += text.length;
  }

  value(): string {
    const hex = (lane: number) => (lane >>> 0).toString(16).padStart(8, "0");
    return `${this.length.toString(36)}-${hex(this.first)}${hex(this.second)}`;
  }
}

/** Where the text goes while it is written: pieces (unless only the digest is wanted) and the digest. */
class TextOut {
  readonly pieces: string[] = [];
  readonly digest = new TextDigest();
  digesting = false;
  private gathered: string[] = [];
  private gatheredChars = 0;

  constructor(private readonly keepText: boolean) {}

  write(text: string): void {
    if (this.digesting) this.digest.add(text);
    if (!this.keepText) return;
    this.gathered.push(text);
    this.gatheredChars += text.length;
    if (this.gatheredChars >= PIECE_CHARS) this.endPiece();
  }

  endPiece(): void {
    if (this.gathered.length === 0) return;
    this.pieces.push(this.gathered.join(""));
    this.gathered = [];
    this.gatheredChars = 0;
  }
}

const INDENTS: string[] = [];
const indent = (depth: number) => (INDENTS[depth] ??= "  ".repeat(depth));

/** The batch's text as JSON.stringify writes its entries (without its brackets) inside a value at `depth`; "" when it writes none. */
function batchText(batch: object, depth: number): string {
  // Nested in `depth` lists, the batch is indented as at its place in the document.
  let wrapped: unknown = batch;
  for (let level = 0; level < depth; level += 1) wrapped = [wrapped];
  const text = JSON.stringify(wrapped, null, 2);
  // Before the entries: each list's "[\n" and indent, then the batch's own bracket and line break.
  const head = depth * (depth + 1) + 2 * depth + 2;
  // After them: a line break, the indent and the batch's bracket, then each list's.
  const tail = depth * depth + 3 * depth + 2;
  if (text.charCodeAt(head - 1) !== 0x0a) return ""; // "{}": every entry was left out
  return text.slice(head, text.length - tail);
}

/** The members `keys` of `record` as a record of their own, in that order. */
function pick(record: Json, keys: readonly string[]): Json {
  const picked: Json = Object.create(null);
  for (const key of keys) picked[key] = record[key];
  return picked;
}

/** Whether JSON calls the value's toJSON, which is handed the value's key. */
const callsToJson = (value: unknown) =>
  ((typeof value === "object" && value !== null) || typeof value === "bigint") && typeof (value as Json).toJSON === "function";

/** List entries `start` to `end` as JSON writes them at `depth`, each handed its own index. */
function listEntriesText(list: unknown[], start: number, end: number, depth: number): string {
  const texts: string[] = [];
  for (let index = start; index < end; index += 1) {
    // As a member named by its index, the entry is written as the list writes it, after its name.
    const name = String(index);
    const member = batchText({ [name]: list[index] }, depth);
    const at = indent(depth + 1).length + JSON.stringify(name).length + 2;
    texts.push(indent(depth + 1) + (member === "" ? "null" : member.slice(at)));
  }
  return texts.join(",\n");
}

/** Whether the value is written member by member (`layout` an object) or entry by entry rather than in one call. */
function writtenInBatches(value: unknown, layout: Layout | "entries"): value is Json | unknown[] {
  if (typeof value !== "object" || value === null || hasToJson(value)) return false;
  if (Array.isArray(value)) return layout === "entries";
  return isPlainRecord(value);
}

/** Writes a list or map a batch of entries at a time, from its opening bracket to its closing one. */
function* writeEntries(value: Json | unknown[], depth: number, out: TextOut): Generator<void, void> {
  const list = Array.isArray(value);
  const keys = list ? null : keyedKeys(value);
  const count = keys ? keys.length : (value as unknown[]).length;
  out.write(list ? "[" : "{");
  let written = false;
  for (let start = 0; start < count; start += ENTRIES_PER_BATCH) {
    const end = Math.min(start + ENTRIES_PER_BATCH, count);
    let text: string;
    if (keys) text = batchText(pick(value as Json, keys.slice(start, end)), depth);
    else {
      const batch = (value as unknown[]).slice(start, end);
      text = batch.some(callsToJson) ? listEntriesText(value as unknown[], start, end, depth) : batchText(batch, depth);
    }
    if (text !== "") {
      out.write(written ? ",\n" : "\n");
      out.write(text);
      written = true;
    }
    yield;
  }
  if (written) out.write("\n" + indent(depth));
  out.write(list ? "]" : "}");
}

/** Writes a plain object member by member: those `layout` names in batches, runs of the others in one call each. */
function* writeMembers(record: Json, depth: number, layout: Layout, out: TextOut): Generator<void, void> {
  out.write("{");
  let written = false;
  let run: string[] = [];
  const writeRun = () => {
    const text = run.length > 0 ? batchText(pick(record, run), depth) : "";
    run = [];
    if (text === "") return;
    out.write(written ? ",\n" : "\n");
    out.write(text);
    written = true;
  };
  for (const key of Object.keys(record)) {
    const inner = has(layout, key) ? layout[key] : undefined;
    const value = inner === undefined ? undefined : record[key];
    if (inner === undefined || !writtenInBatches(value, inner)) {
      run.push(key);
      continue;
    }
    writeRun();
    out.write(`${written ? ",\n" : "\n"}${indent(depth + 1)}${JSON.stringify(key)}: `);
    written = true;
    if (inner === "entries") yield* writeEntries(value, depth + 1, out);
    else yield* writeMembers(value as Json, depth + 1, inner, out);
  }
  writeRun();
  if (written) out.write("\n" + indent(depth));
  out.write("}");
}

/**
 * The file's text as steps, each a batch of entries; the digest leaves out the savedAt line.
 * Without `keepText` only the digest is worked out.
 */
export function* ovprojTextSteps(project: ProjectPayload, savedAt: Date, keepText: boolean): Generator<void, OvprojText> {
  const out = new TextOut(keepText);
  out.write(`{\n  "schema": ${JSON.stringify(OVPROJ_SCHEMA)},\n  "version": ${JSON.stringify(OVPROJ_VERSION)},\n`);
  out.write(`  "savedAt": ${JSON.stringify(savedAt.toISOString())}`);
  out.digesting = true;
  const document = { project } as Json;
  if (writtenInBatches(project, LONG_MEMBERS)) {
    out.write(`,\n  "project": `);
    yield* writeMembers(project as unknown as Json, 1, LONG_MEMBERS, out);
  } else {
    const text = batchText(document, 0);
    if (text !== "") out.write(",\n" + text);
  }
  out.write("\n}");
  out.endPiece();
  return { pieces: out.pieces, digest: out.digest.value() };
}

/**
 * The file's text in pieces, written in turns of the page: a batch of the long lists' and
 * maps' entries at a time.
 */
export function writeOvprojText(project: ProjectPayload, savedAt: Date, pause: () => Promise<void> = yieldToPage): Promise<OvprojText> {
  return runInTurns(ovprojTextSteps(project, savedAt, true), pause);
}

/** The project's content digest (`OvprojText.digest`), worked out in turns of the page without keeping the text. */
export async function projectDigest(project: ProjectPayload, pause: () => Promise<void> = yieldToPage): Promise<string> {
  return (await runInTurns(ovprojTextSteps(project, new Date(0), false), pause)).digest;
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
  /** Failures of the bookkeeping after the file was read: the open itself stands. */
  warnings: string[];
}

/**
 * The bookkeeping after a project file was opened or saved: the recent list, the workspace
 * index and its source format, the active project. A step that fails becomes a warning and
 * the rest still run; the file stands either way. Steps that write one file fail with one
 * reason (the recent list and the active project are both the settings file), which is said
 * once. The active path is the settings' answer, else the file's own.
 */
async function recordProjectFile(
  host: ProjectFileHost,
  path: string,
  reason: "opened" | "saved",
  sourceFormat: string | null,
): Promise<{ activeProjectPath: string; warnings: string[] }> {
  const warnings: string[] = [];
  const record = async (step: () => Promise<unknown>) => {
    try {
      return await step();
    } catch (error) {
      const reason = errorText(error);
      if (!warnings.includes(reason)) warnings.push(reason);
      return undefined;
    }
  };
  await record(() => host.touchRecentProject(path));
  await record(() => host.touchWorkspaceProject(path, reason));
  await record(() => host.updateWorkspaceProjectSourceFormat(path, sourceFormat));
  const answered = await record(() => host.setActiveProjectPath(path));
  return { activeProjectPath: typeof answered === "string" && answered.length > 0 ? answered : path, warnings };
}

/**
 * Reads, checks and normalises a project file, then records it as opened. Throws with the
 * message; a file that fails any step before the recording is not recorded, and a recording
 * that fails comes back as warnings, as after a save.
 */
export async function loadOvprojProject(path: string, host: ProjectFileHost): Promise<LoadedOvproj> {
  const text = await host.readTextFile(path);
  const reading = readOvprojText(text);
  if (!reading.ok) throw new Error(reading.message);
  const project = normalizePcbProject(reading.document.project);
  const { activeProjectPath, warnings } = await recordProjectFile(host, path, "opened", project.metadata.sourceFormat ?? null);
  return {
    document: { ...reading.document, project },
    activeProjectPath,
    warnings,
  };
}

export interface SaveOvprojInput {
  project: ProjectPayload;
  saveAs: boolean;
  activeProjectPath: string | null;
  /** The project's text already written for this save (`writeOvprojText` at the save's time). */
  text?: OvprojText;
}

export interface SavedOvproj {
  targetPath: string;
  activeProjectPath: string;
  /** The digest of the project as written (`projectDigest`). */
  savedDigest: string;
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
 * bookkeeping that follows come back as warnings. Checking and writing the text take turns
 * with the page (`pause`), so a project of a million placements does not hold it.
 */
export async function saveOvprojProject(
  input: SaveOvprojInput,
  host: ProjectFileHost,
  now: Date = new Date(),
  pause: () => Promise<void> = yieldToPage,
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

  const fault = await findWrittenProjectFault(input.project, pause);
  if (fault !== null) {
    throw new Error(`Project not saved: it does not pass the .ovproj structure check at ${fault}`);
  }
  const text = input.text ?? (await writeOvprojText(input.project, now, pause));
  await host.writeTextFile(target, text.pieces);

  const { activeProjectPath, warnings } = await recordProjectFile(host, target, "saved", input.project.metadata?.sourceFormat ?? null);
  return {
    targetPath: target,
    activeProjectPath,
    savedDigest: text.digest,
    warnings,
    ...(besideExisting !== null ? { besideExisting } : {}),
  };
}
