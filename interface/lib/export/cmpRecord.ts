// Component records of ODB++ texts (eda/data, component layers): reading a CMP line's
// reference designator and part, and rewriting the records with thermal attributes.
import { tokenizeLine } from "../odb/odbText";

export interface CmpRecordRef {
  refDes: string;
  pkg?: string;
}

const CMP_START = /^\s*CMP/i;
const SIDE_WORDS = new Set(["TOP", "BOTTOM", "T", "B", "0", "1"]);
const THERMAL_ATTRIBUTES = new Set(["r_ja", "rjb", "rjc"]);

function keyedValue(text: string, key: string): string {
  const match = new RegExp(`(?:^|[^A-Za-z0-9_])${key}\\s*=\\s*"?([^"\\s]*)`, "i").exec(text);
  return match ? match[1] : "";
}

function blankSeparatedValue(text: string, key: string): string {
  const match = new RegExp(`(?:^|[^A-Za-z0-9_])${key}[ \\t]+"?([^"\\s=]+)`, "i").exec(text);
  return match ? match[1] : "";
}

/** The line's reference designator and part when it is a CMP record, else null. */
export function readCmpRecord(line: string): CmpRecordRef | null {
  if (!CMP_START.test(line)) return null;
  const rest = line.replace(CMP_START, "");
  let refDes = keyedValue(rest, "REFDES") || keyedValue(rest, "REF");
  let pkg = keyedValue(rest, "PKG") || blankSeparatedValue(rest, "PKG") || keyedValue(rest, "PART") || keyedValue(rest, "PN");
  if (!refDes || !pkg) {
    const tokens = tokenizeLine(rest);
    if (tokens.length >= 7) {
      if (/^\d+$/.test(tokens[0])) {
        if (SIDE_WORDS.has(tokens[5].toUpperCase())) {
          pkg ||= tokens[6];
          refDes ||= tokens[7] ?? tokens[6];
        } else {
          refDes ||= tokens[5];
          pkg ||= tokens[6];
        }
      } else {
        refDes ||= tokens[0];
        pkg ||= tokens[6];
      }
    }
  }
  if (!refDes) return null;
  return pkg ? { refDes, pkg } : { refDes };
}

/** Every CMP record of a text, in order. */
export function readComponentRecords(text: string): CmpRecordRef[] {
  return text.split("\n").flatMap((line) => readCmpRecord(line.endsWith("\r") ? line.slice(0, -1) : line) ?? []);
}

function isThermalAttributeLine(line: string): boolean {
  const match = /^\s*ATT(?![A-Za-z0-9_])\s*([A-Za-z0-9_]*)/i.exec(line);
  return match !== null && THERMAL_ATTRIBUTES.has(match[1].toLowerCase());
}

export interface ThermalValues {
  rjb?: number | null;
  rjc?: number | null;
}

export interface RewriteCounts {
  read: number;
  written: number;
  injected: number;
}

export interface RewriteOptions {
  /** Upper-cased reference designators to keep; null keeps every record. */
  keep: ReadonlySet<string> | null;
  thermalOf: (record: CmpRecordRef) => ThermalValues | undefined;
}

function finite(value: number | null | undefined): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

/**
 * The text with the records of `keep` only, each given "ATT rjb=" and "ATT rjc=" lines
 * from its part in place of any thermal attribute lines it had. Adds to `counts`.
 */
export function rewriteComponentRecords(text: string, options: RewriteOptions, counts: RewriteCounts): string {
  const lines = text.split("\n").map((line) => (line.endsWith("\r") ? line.slice(0, -1) : line));
  // The source's final line feed stays even when the last record is dropped.
  const finalLineFeed = lines.length > 1 && lines[lines.length - 1] === "";
  if (finalLineFeed) lines.pop();
  const out: string[] = [];
  let index = 0;
  while (index < lines.length) {
    const record = readCmpRecord(lines[index]);
    if (!record) {
      out.push(lines[index]);
      index += 1;
      continue;
    }
    let end = index + 1;
    while (end < lines.length && !CMP_START.test(lines[end])) end += 1;
    counts.read += 1;
    if (!options.keep || options.keep.has(record.refDes.toUpperCase())) {
      counts.written += 1;
      out.push(lines[index]);
      const thermal = options.thermalOf(record);
      let injected = false;
      if (thermal && finite(thermal.rjb)) {
        out.push(`ATT rjb=${thermal.rjb}`);
        injected = true;
      }
      if (thermal && finite(thermal.rjc)) {
        out.push(`ATT rjc=${thermal.rjc}`);
        injected = true;
      }
      if (injected) counts.injected += 1;
      for (let inner = index + 1; inner < end; inner += 1) {
        if (!isThermalAttributeLine(lines[inner])) out.push(lines[inner]);
      }
    }
    index = end;
  }
  return out.join("\n") + (finalLineFeed ? "\n" : "");
}
