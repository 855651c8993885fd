// Component records of ODB++ texts (eda/data, component layers): reading a CMP line's
// reference designator, and rewriting the records with thermal attributes.
import { isCmpLine, readCmpRecordNames } from "../odb/components";
import { decodeText } from "../core/textEncoding";
import { forEachLineSpan, splitLines } from "../core/textLines";

export interface CmpRecordRef {
  refDes: string;
}

const THERMAL_ATTRIBUTES = new Set(["r_ja", "rjb", "rjc"]);

/**
 * The line's reference designator when it is a CMP record, else null. Which lines are
 * records and their names come from the import's reader (`readCmpRecordNames`), so every
 * record the import made an instance of is found here under that instance's name, the short
 * forms included, and gets that instance's thermal values.
 */
export function readCmpRecord(line: string): CmpRecordRef | null {
  const names = readCmpRecordNames(line);
  return names ? { refDes: names.refDes } : null;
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

const ENCODER = new TextEncoder();
const LINE_FEED = 0x0a;

/** The byte ranges of the lines of `data`, by the one line splitter (`forEachLineSpan`), line ends left out. */
function lineRanges(data: Uint8Array): [number, number][] {
  const ranges: [number, number][] = [];
  forEachLineSpan(data, (start, end) => ranges.push([start, end]));
  return ranges;
}

/**
 * The bytes with the records of `keep` only, each given "ATT rjb=" and "ATT rjc=" lines
 * from its part in place of any thermal attribute lines it had. Every line that is copied
 * keeps its bytes as they were (a Windows-1252 degree sign stays one byte 0xB0); the lines
 * are read only to find the records, by the rule the import read them with (UTF-8, else
 * Windows-1252), so that a designator holding "µ" is the one the import named. Adds to `counts`.
 */
export function rewriteComponentRecordBytes(data: Uint8Array, options: RewriteOptions, counts: RewriteCounts): Uint8Array {
  // A line end is one or two bytes in UTF-8 and in Windows-1252, never part of a UTF-8
  // sequence, so the decoded text has the same lines as the bytes.
  const texts = splitLines(decodeText(data).text);
  const ranges = lineRanges(data);
  // The source's final line feed stays even when the last record is dropped.
  const finalLineFeed = ranges.length > 1 && texts[texts.length - 1] === "";
  if (finalLineFeed) {
    texts.pop();
    ranges.pop();
  }
  const out: Uint8Array[] = [];
  const copy = (index: number) => out.push(data.subarray(ranges[index][0], ranges[index][1]));
  let index = 0;
  while (index < texts.length) {
    const record = readCmpRecord(texts[index]);
    if (!record) {
      copy(index);
      index += 1;
      continue;
    }
    let end = index + 1;
    while (end < texts.length && !isCmpLine(texts[end])) end += 1;
    counts.read += 1;
    if (!options.keep || options.keep.has(record.refDes.toUpperCase())) {
      counts.written += 1;
      copy(index);
      const thermal = options.thermalOf(record);
      let injected = false;
      if (thermal && finite(thermal.rjb)) {
        out.push(ENCODER.encode(`ATT rjb=${thermal.rjb}`));
        injected = true;
      }
      if (thermal && finite(thermal.rjc)) {
        out.push(ENCODER.encode(`ATT rjc=${thermal.rjc}`));
        injected = true;
      }
      if (injected) counts.injected += 1;
      for (let inner = index + 1; inner < end; inner += 1) {
        if (!isThermalAttributeLine(texts[inner])) copy(inner);
      }
    }
    index = end;
  }
  return joinLines(out, finalLineFeed);
}

function joinLines(lines: readonly Uint8Array[], finalLineFeed: boolean): Uint8Array {
  const separators = Math.max(lines.length - 1, 0) + (finalLineFeed ? 1 : 0);
  const joined = new Uint8Array(lines.reduce((sum, line) => sum + line.length, 0) + separators);
  let at = 0;
  lines.forEach((line, index) => {
    if (index > 0) joined[at++] = LINE_FEED;
    joined.set(line, at);
    at += line.length;
  });
  if (finalLineFeed) joined[at] = LINE_FEED;
  return joined;
}
