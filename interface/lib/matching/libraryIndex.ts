import type { PartDefinition, PartMatchSource } from "../model/types";
import type { LibraryPartRecord } from "./libraryRecord";
import { normalizeMatchKey } from "./matchKey";

/** The keys a part can be looked up by, in no particular order. */
export type MatchKey = "partNumber" | "mpn" | "comment" | "package";

export interface MatchKeyRule {
  /** The score a record found by this key gives, 0 to 100. */
  score: number;
  /** What the part's match records as its source. */
  source: PartMatchSource;
}

export const MATCH_KEY_RULES: Readonly<Record<MatchKey, MatchKeyRule>> = {
  partNumber: { score: 100, source: "partNumber" },
  mpn: { score: 95, source: "mpn" },
  comment: { score: 80, source: "comment" },
  package: { score: 70, source: "package" },
};

export function isMatchKey(key: unknown): key is MatchKey {
  return key === "partNumber" || key === "mpn" || key === "comment" || key === "package";
}

/**
 * The library keyed for lookups. Maps (never plain objects) because the keys are imported text.
 * `byPartNumber` keeps the last record of a key; the list indexes keep every record in list
 * order and a lookup takes the first; `byDescription` iterates its keys in order of first
 * appearance. An index that was not asked for is left empty.
 */
export interface LibraryIndex {
  byPartNumber: Map<string, LibraryPartRecord>;
  byMpn: Map<string, LibraryPartRecord[]>;
  byDescription: Map<string, LibraryPartRecord[]>;
  byPackage: Map<string, LibraryPartRecord[]>;
}

const ALL_KEYS: readonly MatchKey[] = ["partNumber", "mpn", "comment", "package"];

function addToList(map: Map<string, LibraryPartRecord[]>, value: string | undefined, record: LibraryPartRecord): void {
  if (value === undefined || value === "") return;
  const key = normalizeMatchKey(value);
  if (key === "") return;
  const list = map.get(key);
  if (list === undefined) map.set(key, [record]);
  else list.push(record);
}

/**
 * Builds the indexes of `keys` (all four by default) from the records in the order given. The
 * library answers ordered by part number, so of two part numbers that differ only in letter
 * case the lower-case one, coming later, is the one a part-number lookup finds.
 */
export function buildLibraryIndex(
  records: readonly LibraryPartRecord[],
  keys: readonly MatchKey[] = ALL_KEYS,
): LibraryIndex {
  const index: LibraryIndex = {
    byPartNumber: new Map(),
    byMpn: new Map(),
    byDescription: new Map(),
    byPackage: new Map(),
  };
  const wantPartNumber = keys.includes("partNumber");
  const wantMpn = keys.includes("mpn");
  const wantDescription = keys.includes("comment");
  const wantPackage = keys.includes("package");
  for (const record of records) {
    if (wantPartNumber) {
      const key = normalizeMatchKey(record.partNumber);
      // An empty key never finds anything, so it need not be stored.
      if (key !== "") index.byPartNumber.set(key, record);
    }
    if (wantMpn) addToList(index.byMpn, record.vendorCode, record);
    if (wantDescription) addToList(index.byDescription, record.description, record);
    if (wantPackage) addToList(index.byPackage, record.packageType, record);
  }
  return index;
}

function firstUnder(map: Map<string, LibraryPartRecord[]>, key: string): LibraryPartRecord | undefined {
  return map.get(key)?.[0];
}

/** A description finds the record under the same key, else under the first key that contains it or that it contains. */
function lookupByDescription(index: LibraryIndex, key: string): LibraryPartRecord | undefined {
  const exact = firstUnder(index.byDescription, key);
  if (exact !== undefined) return exact;
  for (const [candidate, list] of index.byDescription) {
    if (candidate.includes(key) || key.includes(candidate)) return list[0];
  }
  return undefined;
}

/** The record that one key finds for the part, or undefined. Unknown keys find nothing. */
export function lookupLibraryRecord(
  index: LibraryIndex,
  part: Readonly<PartDefinition>,
  key: MatchKey | string,
): LibraryPartRecord | undefined {
  switch (key) {
    case "partNumber": {
      const k = normalizeMatchKey(part.partNumber);
      return k === "" ? undefined : index.byPartNumber.get(k);
    }
    case "mpn": {
      const k = normalizeMatchKey(part.vendorCode);
      return k === "" ? undefined : firstUnder(index.byMpn, k);
    }
    case "comment": {
      const k = normalizeMatchKey(part.description);
      return k === "" ? undefined : lookupByDescription(index, k);
    }
    case "package": {
      const k = normalizeMatchKey(part.packageType);
      return k === "" ? undefined : firstUnder(index.byPackage, k);
    }
    default:
      return undefined;
  }
}
