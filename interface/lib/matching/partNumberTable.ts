// A set of part numbers compared as `normalizeMatchKey` compares them, probed straight from the
// raw text. Matching probes it once per library record: building each record's key as a new
// string and hashing it in a Map cost more than the rest of a sync on large libraries.

import { normalizeMatchKey } from "./matchKey";

function isQuote(code: number): boolean {
  return code === 0x22 /* " */ || code === 0x27 /* ' */;
}

/** The blanks `String.prototype.trim` drops that are ASCII: tab, line feed, vertical tab, form feed, carriage return, space. */
function isAsciiBlank(code: number): boolean {
  return code === 0x20 || (code >= 0x09 && code <= 0x0d);
}

function foldAscii(code: number): number {
  return code >= 0x41 && code <= 0x5a ? code + 0x20 : code;
}

/**
 * A value's key as the text, the span of it the key covers and the key's hash. An ASCII value
 * is read where it stands (its key is the span with A-Z folded); any other value is normalised
 * in full, since trimming and lower-casing beyond ASCII have rules of their own.
 */
interface KeySpan {
  text: string;
  start: number;
  end: number;
  hash: number;
}

function hashChars(text: string, start: number, end: number): number {
  let h = 0x811c9dc5 | 0;
  for (let i = start; i < end; i++) h = Math.imul(h ^ foldAscii(text.charCodeAt(i)), 16777619);
  return mix(h);
}

/** The buckets are picked by the low bits, which the multiplications above mix poorly. */
function mix(hash: number): number {
  let h = hash ^ (hash >>> 16);
  h = Math.imul(h, 0x85ebca6b);
  h ^= h >>> 13;
  h = Math.imul(h, 0xc2b2ae35);
  return h ^ (h >>> 16);
}

function normalizedSpan(value: string, span: KeySpan): void {
  const key = normalizeMatchKey(value);
  span.text = key;
  span.start = 0;
  span.end = key.length;
  span.hash = hashChars(key, 0, key.length);
}

function spanOf(value: string, span: KeySpan): void {
  let start = 0;
  let end = value.length;
  for (; start < end; start++) {
    const code = value.charCodeAt(start);
    if (code >= 0x80) return normalizedSpan(value, span);
    if (!isAsciiBlank(code)) break;
  }
  for (; end > start; end--) {
    const code = value.charCodeAt(end - 1);
    if (code >= 0x80) return normalizedSpan(value, span);
    if (!isAsciiBlank(code)) break;
  }
  if (start < end && isQuote(value.charCodeAt(start))) start++;
  if (start < end && isQuote(value.charCodeAt(end - 1))) end--;
  let h = 0x811c9dc5 | 0;
  for (let i = start; i < end; i++) {
    const code = value.charCodeAt(i);
    if (code >= 0x80) return normalizedSpan(value, span);
    h = Math.imul(h ^ foldAscii(code), 16777619);
  }
  span.text = value;
  span.start = start;
  span.end = end;
  span.hash = mix(h);
}

function sameKey(key: string, span: KeySpan): boolean {
  const { text, start } = span;
  if (span.end - start !== key.length) return false;
  for (let i = 0; i < key.length; i++) {
    if (key.charCodeAt(i) !== foldAscii(text.charCodeAt(start + i))) return false;
  }
  return true;
}

/**
 * Part numbers numbered in order of first addition. `add` answers a number's slot (-1 for a
 * value whose key is empty, which finds nothing); `find` answers the slot of an added number
 * with the same key, or -1.
 */
export class PartNumberTable {
  /** The normalised key of each slot. */
  readonly keys: string[] = [];
  private hashes = new Int32Array(64);
  /** Open addressing: slot + 1 per bucket, 0 for an empty one. */
  private buckets = new Int32Array(64);
  private readonly span: KeySpan = { text: "", start: 0, end: 0, hash: 0 };

  get size(): number {
    return this.keys.length;
  }

  add(value: unknown): number {
    if (typeof value !== "string") return -1;
    const span = this.span;
    spanOf(value, span);
    if (span.end <= span.start) return -1;
    const hash = span.hash;
    const found = this.lookup(span, hash);
    if (found >= 0) return found;
    const slot = this.keys.length;
    this.keys.push(normalizeMatchKey(value));
    if (slot === this.hashes.length) {
      const hashes = new Int32Array(slot * 2);
      hashes.set(this.hashes);
      this.hashes = hashes;
    }
    this.hashes[slot] = hash;
    if ((slot + 1) * 2 > this.buckets.length) this.grow();
    else this.place(slot, hash);
    return slot;
  }

  find(value: unknown): number {
    if (typeof value !== "string" || this.keys.length === 0) return -1;
    const span = this.span;
    spanOf(value, span);
    if (span.end <= span.start) return -1;
    return this.lookup(span, span.hash);
  }

  private lookup(span: KeySpan, hash: number): number {
    const buckets = this.buckets;
    const mask = buckets.length - 1;
    for (let b = hash & mask; ; b = (b + 1) & mask) {
      const entry = buckets[b];
      if (entry === 0) return -1;
      const slot = entry - 1;
      if (this.hashes[slot] === hash && sameKey(this.keys[slot], span)) return slot;
    }
  }

  private place(slot: number, hash: number): void {
    const buckets = this.buckets;
    const mask = buckets.length - 1;
    let b = hash & mask;
    while (buckets[b] !== 0) b = (b + 1) & mask;
    buckets[b] = slot + 1;
  }

  private grow(): void {
    this.buckets = new Int32Array(this.buckets.length * 2);
    for (let slot = 0; slot < this.keys.length; slot++) this.place(slot, this.hashes[slot]);
  }
}
