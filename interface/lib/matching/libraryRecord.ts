// Part-library records as the library commands answer them, and the form matching uses.

// Only the record's type comes from the bridge; nothing here calls the host.
import type { PartRecord } from "../bridge/types";

/** A library record as matching reads it: null values are absent; id, rja and times are dropped. */
export interface LibraryPartRecord {
  partNumber: string;
  vendorCode?: string;
  description?: string;
  /** W */
  power?: number;
  /** K/W */
  rjb?: number;
  /** K/W */
  rjc?: number;
  /** °C */
  tjLimit?: number;
  /** °C */
  tcLimit?: number;
  packageType?: string;
  footprint?: string;
  /** mm */
  height?: number;
  material?: string;
  thermalModelPath?: string;
}

function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function num(value: unknown): number | undefined {
  return typeof value === "number" ? value : undefined;
}

/**
 * Keeps the values matching copies, in the record's field order, leaving out absent ones. A
 * value of the wrong JSON type counts as absent, like null, so a damaged row cannot put a text
 * where a number belongs.
 */
export function toLibraryPartRecord(record: PartRecord): LibraryPartRecord {
  const out: LibraryPartRecord = { partNumber: text(record.partNumber) ?? "" };
  const vendorCode = text(record.vendorCode);
  if (vendorCode !== undefined) out.vendorCode = vendorCode;
  const description = text(record.description);
  if (description !== undefined) out.description = description;
  const power = num(record.power);
  if (power !== undefined) out.power = power;
  const rjb = num(record.rjb);
  if (rjb !== undefined) out.rjb = rjb;
  const rjc = num(record.rjc);
  if (rjc !== undefined) out.rjc = rjc;
  const tjLimit = num(record.tjLimit);
  if (tjLimit !== undefined) out.tjLimit = tjLimit;
  const tcLimit = num(record.tcLimit);
  if (tcLimit !== undefined) out.tcLimit = tcLimit;
  const packageType = text(record.packageType);
  if (packageType !== undefined) out.packageType = packageType;
  const footprint = text(record.footprint);
  if (footprint !== undefined) out.footprint = footprint;
  const height = num(record.height);
  if (height !== undefined) out.height = height;
  const material = text(record.materialName);
  if (material !== undefined) out.material = material;
  const thermalModelPath = text(record.thermalModelPath);
  if (thermalModelPath !== undefined) out.thermalModelPath = thermalModelPath;
  return out;
}

export type LibraryAnswer =
  | { ok: true; records: LibraryPartRecord[] }
  | { ok: false; error: string };

/**
 * Reads the answer of `getParts`. Anything but a list of records that each carry a text part
 * number is refused as a whole: a broken answer must not read as an empty library, which would
 * turn every instance of the open project inactive.
 */
export function readLibraryAnswer(answer: unknown): LibraryAnswer {
  if (!Array.isArray(answer)) {
    return { ok: false, error: "Library answer is not a list of part records" };
  }
  const records: LibraryPartRecord[] = new Array(answer.length);
  for (let i = 0; i < answer.length; i++) {
    const item: unknown = answer[i];
    if (item === null || typeof item !== "object" || typeof (item as { partNumber?: unknown }).partNumber !== "string") {
      return { ok: false, error: `Library record ${i + 1} has no part number` };
    }
    records[i] = toLibraryPartRecord(item as PartRecord);
  }
  return { ok: true, records };
}
