// The project document: one open project is one JSON value of these types. It is held by
// the store, saved in the project file, read by every export and sent whole to the native
// STEP export. Every length is in millimetres; optional keys are absent, never null.

/** One vertex of a part's local outline. `angle` describes the segment that ends here. */
export interface GeoPoint {
  x: number;
  y: number;
  /** Degrees; below 0.01 in magnitude a straight line, up to 359.9 an arc, beyond a full circle. */
  angle?: number;
  arcCenterX?: number;
  arcCenterY?: number;
  /**
   * The clockwise flag of the ODB++ arc record this point ends (Y: true, clockwise), under the
   * project file's key `largeArc`. `angle` already holds the sweep the flag gives, so no reader
   * of the model needs it; it is kept so that a project holds what its product said.
   */
  largeArc?: boolean;
}

/** One vertex of a board outline loop; `id` is the IDF loop number or the ODB++ point number. */
export interface BoardOutlinePoint extends GeoPoint {
  id: number;
}

export type HolePlating = "PTH" | "NPTH";

export interface BoardHole {
  dia: number;
  x: number;
  y: number;
  plating: HolePlating | string;
  /** "BOARD" or a reference designator. */
  assoc: string;
  /** "MTG", "PIN", "VIA", ... as the source names it. */
  type: string;
  /** "UNOWNED", "MCAD" or "ECAD". */
  owner: string;
}

export type BoardSectionKind = "routeKeepout" | "placeKeepout" | "viaKeepout" | "placeRegion";
/** Kinds that old project files may hold; normalisation drops them. */
export type LegacyBoardSectionKind = "routeOutline";

export type IdfOwner = "UNOWNED" | "MCAD" | "ECAD";

/** An IDF board section kept verbatim for the cleaned IDF re-export. */
export interface BoardSection {
  kind: BoardSectionKind | LegacyBoardSectionKind;
  owner: IdfOwner;
  lines: string[];
}

export interface BoardStats {
  width: number;
  height: number;
}

export type StackupSource = "matrix" | "stackup" | "merged" | "default" | "user";

export type StackupLayerType =
  | "signal"
  | "plane"
  | "power"
  | "ground"
  | "dielectric"
  | "mask"
  | "soldermask"
  | "paste"
  | "silkscreen"
  | "drill"
  | "mechanical"
  | "rigid_area"
  | "flex_area"
  | "bend_area"
  | "stiffener"
  | "other";

export type StackupLayerSide = "TOP" | "INNER" | "BOTTOM" | "UNKNOWN";

export interface StackupLayer {
  id: string;
  name: string;
  /** 1-based position from the top. */
  order: number;
  type: StackupLayerType;
  side?: StackupLayerSide;
  source?: StackupSource;
  material?: string;
  /** The source line a reader took the layer from. */
  raw?: string;
  /** Millimetres. */
  thickness?: number;
  /** Copper coverage, 0 to 100. */
  coverPercent?: number;
  copperThickness?: number;
  dielectricThickness?: number;
  er?: number;
  lossTangent?: number;
}

export interface BoardStackup {
  source: StackupSource;
  totalThickness?: number;
  /** Top to bottom. */
  layers: StackupLayer[];
  warnings: string[];
}

export interface PcbBoard {
  /** In source order; which loop is the outline and which a cut-out is the board plan's (`planBoard`). */
  outlineLoops: BoardOutlinePoint[][];
  drilledHoles: BoardHole[];
  /** 0 when the source names none; every reader takes `effectiveBoardThickness`, never this alone. */
  thicknessMm: number;
  stats?: BoardStats;
  sections?: BoardSection[];
  stackup?: BoardStackup;
}

export type PartMatchStatus = "matched" | "partial" | "unmatched" | "manual";
export type PartMatchSource = "partNumber" | "mpn" | "comment" | "package" | "manual" | "none";

/** How a project part was matched against the part library; absent until matched. */
export interface PartMatch {
  status: PartMatchStatus;
  /** 0 to 100. */
  confidence: number;
  source: PartMatchSource;
  matchedRecordId?: string;
}

export interface PartTimSettings {
  enabled: boolean;
  thicknessMm: number;
  materialName: string;
}

export interface PartViaSettings {
  enabled: boolean;
  materialName: string;
}

/** Thermal-pad and thermal-via choices of a part; required in saved projects. */
export interface PartThermalSettings {
  tim: PartTimSettings;
  via: PartViaSettings;
}

export interface PartDefinition {
  partNumber: string;
  description?: string;
  packageType?: string;
  footprint?: string;
  vendorCode?: string;
  /** Body extent along the part's local x axis. */
  lengthMm?: number;
  /** Body extent along the part's local y axis. */
  widthMm?: number;
  heightMm?: number;
  /**
   * Body outline in part-local coordinates (before rotation and mirroring), loops in any
   * order; which loop is the body, a hole or a further body is `partBodyShapes`'s.
   */
  geometry?: GeoPoint[][];
  materialName?: string;
  thermal: PartThermalSettings;
  defaultPowerW?: number;
  rjbKPerW?: number;
  rjcKPerW?: number;
  tjLimitC?: number;
  tcLimitC?: number;
  thermalModelPath?: string;
  match?: PartMatch;
}

export type BoardSide = "TOP" | "BOTTOM";
export type PlacementStatus = "PLACED" | "UNPLACED" | "MCAD" | "ECAD";

export interface ComponentInstance {
  /** Equals the instance's key in `instances`. */
  refDes: string;
  /** Key of its part in `parts`. */
  partId: string;
  x: number;
  y: number;
  /** IDF mounting offset of the placement row. */
  z?: number;
  /** Degrees; counter-clockwise for IDF projects, clockwise for ODB++ ones. */
  rotation: number;
  /** As imported; read only through `isTopBoardSide`. */
  side: BoardSide | string;
  placementStatus?: PlacementStatus;
  powerDissipationW?: number;
  /**
   * True while `powerDissipationW` is the power its part gave (the library's on a match, or
   * the one written back with "Update Part Library"): each library sync then gives the
   * part's power again. A power typed by hand drops the flag and stays. Absent in files
   * written before (their powers stay as they are).
   */
  powerFromLibrary?: boolean;
  active: boolean;
  /**
   * True once the user set `active` by hand (component list, property editor): the library
   * sync then leaves the flag as the user set it. Absent in files written before.
   */
  activeSetByHand?: boolean;
  visible: boolean;
}

export type SourceFormat = "idf" | "odb";

export interface ProjectMetadata {
  sourceFormat?: SourceFormat;
  sourceFileName?: string;
  /** The source's unit word, upper case; the document itself is always in millimetres. */
  units?: string;
  idfVersion?: string;
  odbSourceFileName?: string;
  odbSourcePath?: string;
}

/** A map keyed by imported text. Read it with `getOwn`, never by plain indexing. */
export type KeyedRecord<T> = Record<string, T>;

export interface ProjectPayload {
  parts: KeyedRecord<PartDefinition>;
  instances: KeyedRecord<ComponentInstance>;
  board: PcbBoard;
  metadata: ProjectMetadata;
}

/** An instance together with its part, as the views draw it. */
export interface ResolvedComponent {
  instance: ComponentInstance;
  part: PartDefinition;
}

/** The project both importers start from. */
export function createEmptyProject(): ProjectPayload {
  return {
    parts: {},
    instances: {},
    board: {
      outlineLoops: [],
      drilledHoles: [],
      thicknessMm: 0,
      stats: { width: 0, height: 0 },
      sections: [],
    },
    metadata: {},
  };
}

// Maps keyed by imported text: a reference designator or part number such as "constructor"
// or "__proto__" must neither find Object.prototype's members nor replace the prototype.

/** The record's own value under `key`, or undefined. */
export function getOwn<T>(record: Readonly<KeyedRecord<T>> | null | undefined, key: string): T | undefined {
  if (record == null || !Object.prototype.hasOwnProperty.call(record, key)) return undefined;
  return record[key];
}

export function hasOwn(record: Readonly<KeyedRecord<unknown>> | null | undefined, key: string): boolean {
  return record != null && Object.prototype.hasOwnProperty.call(record, key);
}

/**
 * The keys (and, where known, the values) of keyed maps in the order the engine lists them
 * (`Object.keys`). A project's maps are replaced, never changed in place, so what is recorded
 * here holds as long as the map lives. Listing a million keys is one long task of the page
 * (the engine sorts them into their order), so readers of large maps take the list from here,
 * and an edit that makes a new map of the same keys hands its list on (`mapKeyedValues`).
 */
interface KeptEntries {
  keys: readonly string[];
  /** The values under `keys`, one for one; absent where only the keys were listed. */
  values?: readonly unknown[];
}

const keptEntries = new WeakMap<object, KeptEntries>();

/** Maps of at least this many keys keep their key list once `keyedKeys` has listed it. */
const KEPT_KEY_LISTS_FROM = 1024;

/** The largest array index; a key that names one (0 to this, written without leading zeros) is listed before the others. */
const MAX_ARRAY_INDEX = 4294967294;

/** Whether an object lists `key` among its integer keys: first, in numeric order, whenever it was put in. */
function isArrayIndexKey(key: string): boolean {
  const first = key.charCodeAt(0);
  if (!(first >= 0x30 && first <= 0x39)) return false;
  if (first === 0x30) return key.length === 1;
  if (key.length > 10) return false;
  for (let index = 1; index < key.length; index += 1) {
    const code = key.charCodeAt(index);
    if (code < 0x30 || code > 0x39) return false;
  }
  return key.length < 10 || Number(key) <= MAX_ARRAY_INDEX;
}

/** Keys in the order they were put into a map (each once), with their values, put into the order the map lists them. */
function inListedOrder(keys: readonly string[], values: readonly unknown[]): KeptEntries {
  let integerKeys: number[] | null = null;
  for (let index = 0; index < keys.length; index += 1) if (isArrayIndexKey(keys[index])) (integerKeys ??= []).push(index);
  if (integerKeys === null) return { keys, values };
  integerKeys.sort((a, b) => Number(keys[a]) - Number(keys[b]));
  const order = integerKeys;
  for (let index = 0; index < keys.length; index += 1) if (!isArrayIndexKey(keys[index])) order.push(index);
  return { keys: order.map((index) => keys[index]), values: order.map((index) => values[index]) };
}

/**
 * Records the keys and values `record` was just built from, in the order they were put in
 * (each key once); the map must not change after. Integer-like keys ("1", "42") are listed
 * first by every object, so the list is kept in that order.
 */
export function rememberBuiltEntries<T>(record: KeyedRecord<T>, keys: readonly string[], values: readonly T[]): void {
  keptEntries.set(record, inListedOrder(keys, values));
}

/** The record's own keys, as `Object.keys` lists them; a long map's are listed once and kept. */
export function keyedKeys(record: Readonly<KeyedRecord<unknown>>): readonly string[] {
  const kept = keptEntries.get(record);
  if (kept !== undefined) return kept.keys;
  const keys = Object.keys(record);
  if (keys.length >= KEPT_KEY_LISTS_FROM) keptEntries.set(record, { keys });
  return keys;
}

/**
 * The record's own values, as `Object.values` lists them: the kept ones where an import or an
 * edit handed them on, else looked up under `keyedKeys` (and kept beside a long map's keys).
 */
export function keyedValues<T>(record: Readonly<KeyedRecord<T>>): readonly T[] {
  const kept = keptEntries.get(record);
  if (kept?.values !== undefined) return kept.values as readonly T[];
  const keys = keyedKeys(record);
  const values = new Array<T>(keys.length);
  for (let index = 0; index < keys.length; index += 1) values[index] = record[keys[index]];
  if (keys.length >= KEPT_KEY_LISTS_FROM) keptEntries.set(record, { keys, values });
  return values;
}

/**
 * A new map of `record`'s keys in its order, each value `change(value, key)`; `record`
 * itself when every value comes back the same. The new map is made from the old one's key
 * list and keeps that list and its values (what `keyedKeys` and `keyedValues` answer), so
 * neither the edit nor any later reader asks the engine for a million keys. `record` is
 * not changed.
 */
export function mapKeyedValues<T>(record: Readonly<KeyedRecord<T>>, change: (value: T, key: string) => T): KeyedRecord<T> {
  const keys = keyedKeys(record);
  const values = keptEntries.get(record)?.values as readonly T[] | undefined;
  const valueAt = (index: number) => (values !== undefined ? values[index] : record[keys[index]]);
  let nextValues: T[] | null = null;
  for (let index = 0; index < keys.length; index += 1) {
    const value = valueAt(index);
    const next = change(value, keys[index]);
    if (nextValues === null) {
      if (next === value) continue;
      nextValues = new Array<T>(keys.length);
      for (let earlier = 0; earlier < index; earlier += 1) nextValues[earlier] = valueAt(earlier);
    }
    nextValues[index] = next;
  }
  if (nextValues === null) return record as KeyedRecord<T>;
  const out: KeyedRecord<T> = {};
  for (let index = 0; index < keys.length; index += 1) {
    const key = keys[index];
    if (key === "__proto__") setOwn(out, key, nextValues[index]);
    else out[key] = nextValues[index];
  }
  keptEntries.set(out, { keys, values: nextValues });
  return out;
}

/** Sets `record[key]` as an own data property, even for "__proto__". Mutates `record`. */
export function setOwn<T>(record: KeyedRecord<T>, key: string, value: T): void {
  Object.defineProperty(record, key, { value, writable: true, enumerable: true, configurable: true });
}

// Part keys. The key is opaque elsewhere: lookups go through the instance's `partId`.

export const PART_KEY_SEPARATOR = "::";

/** Removes one leading and one trailing quote (" or ', each end on its own), then trims. */
export function cleanIdfKeyText(text: string | null | undefined): string {
  let value = text ?? "";
  if (value.startsWith('"') || value.startsWith("'")) value = value.slice(1);
  if (value.endsWith('"') || value.endsWith("'")) value = value.slice(0, -1);
  return value.trim();
}

/** IDF part key: cleaned part number and package name joined by "::". */
export function idfPartKey(partNumber: string | null | undefined, packageName: string | null | undefined): string {
  return cleanIdfKeyText(partNumber) + PART_KEY_SEPARATOR + cleanIdfKeyText(packageName);
}

/** ODB++ part key: part number with the package type, or with the designator when the type is empty. */
export function odbPartKey(partNumber: string, packageType: string | null | undefined, refDes: string): string {
  return partNumber + PART_KEY_SEPARATOR + (packageType ? packageType : refDes);
}
