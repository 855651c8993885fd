// The fuzzer's worker: mutates the seeds, runs the reader on each input and checks what
// came back. The main thread watches the run counter in the shared buffer for an input
// that takes too long and reads the input in progress from it.
import { parentPort, workerData } from "node:worker_threads";

const { file, exportName, seeds, seconds, input: inputKind, shared } = workerData;
const reader = (await import(file))[exportName];
if (typeof reader !== "function") throw new Error(`${file} has no function ${exportName}`);

const progress = new Int32Array(shared, 0, 2);
const inputBytes = new Uint8Array(shared, 8);
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const MAX_INPUT = inputBytes.length;

const INTERESTING = [
  "1e308", "-1e308", "1e309", "-1e999", "1e-400", "NaN", "Infinity", "-0", "0", "4294967296",
  "9007199254740993", "999999999999999999999999", "0x10", ".5", "-", "\"", "'", "\\", "\u0000",
  "\u2028", "\uFEFF", "\uD800", "\r\n", "\n", "\t", " ", ";", "null", "[]", "{}", "\"__proto__\"",
  "constructor", ".END_BOARD_OUTLINE", ".BOARD_OUTLINE UNOWNED", ".PLACEMENT", ".END_PLACEMENT",
  ".DRILLED_HOLES", ".ELECTRICAL", ".END_ELECTRICAL", ".HEADER", "MM", "THOU", "INCH", "TOP", "BOTTOM",
];

let seed = 0x9e3779b9;
function random(limit) {
  seed ^= seed << 13;
  seed ^= seed >>> 17;
  seed ^= seed << 5;
  return (seed >>> 0) % Math.max(1, limit);
}
const pick = (list) => list[random(list.length)];

function nesting() {
  const depth = 1 + random(20_000);
  return random(2) === 0 ? "[".repeat(depth) + "]".repeat(depth) : '{"a":'.repeat(depth) + "0" + "}".repeat(depth);
}

const textMutations = [
  (text) => text.replace(/[-+]?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?/g, (match) => (random(8) === 0 ? pick(INTERESTING) : match)),
  (text) => {
    const at = random(text.length + 1);
    return text.slice(0, at) + pick(INTERESTING) + text.slice(at);
  },
  (text) => {
    const at = random(text.length);
    return text.slice(0, at) + text.slice(at + 1 + random(64));
  },
  (text) => {
    const at = random(text.length);
    const piece = text.slice(at, at + 1 + random(256));
    return text.slice(0, at) + piece.repeat(1 + random(8)) + text.slice(at);
  },
  // A record, a tag or a few characters repeated by the thousand, as a hostile file repeats
  // them: the shape that holds a reader whose time grows faster than its input.
  (text) => {
    const at = random(text.length);
    const piece = text.slice(at, at + 1 + random(random(2) === 0 ? 16 : 256));
    if (piece === "") return text;
    // Up to half the input bound, as many tens as thousands.
    const most = Math.max(1, Math.floor(MAX_INPUT / 2 / piece.length));
    const times = Math.min(most, 2 ** random(Math.floor(Math.log2(most)) + 1));
    return text.slice(0, at) + piece.repeat(times) + text.slice(at);
  },
  (text) => {
    const lines = text.split("\n");
    const a = random(lines.length);
    const b = random(lines.length);
    [lines[a], lines[b]] = [lines[b], lines[a]];
    return lines.join("\n");
  },
  (text) => {
    const at = random(text.length);
    return text.slice(0, at) + String.fromCharCode(random(3) === 0 ? random(0x10000) : 32 + random(95)) + text.slice(at + 1);
  },
  (text) => {
    const other = decoder.decode(pick(seeds)).split("\n");
    const lines = text.split("\n");
    const at = random(lines.length + 1);
    const from = random(other.length);
    lines.splice(at, 0, ...other.slice(from, from + 1 + random(20)));
    return lines.join("\n");
  },
  (text) => {
    const at = random(text.length + 1);
    return text.slice(0, at) + nesting() + text.slice(at);
  },
  (text) => text.slice(0, random(text.length + 1)),
];

const byteMutations = [
  (bytes) => {
    const copy = bytes.slice();
    if (copy.length > 0) copy[random(copy.length)] ^= 1 << random(8);
    return copy;
  },
  (bytes) => {
    const at = random(bytes.length + 1);
    const insert = Uint8Array.from({ length: 1 + random(16) }, () => random(256));
    return concat(bytes.subarray(0, at), insert, bytes.subarray(at));
  },
  (bytes) => {
    const at = random(bytes.length);
    return concat(bytes.subarray(0, at), bytes.subarray(at + 1 + random(512)));
  },
  (bytes) => {
    const at = random(bytes.length);
    const piece = bytes.subarray(at, at + 1 + random(512));
    return concat(bytes.subarray(0, at), piece, piece, bytes.subarray(at));
  },
  (bytes) => {
    const other = pick(seeds);
    const at = random(bytes.length + 1);
    const from = random(other.length);
    return concat(bytes.subarray(0, at), other.subarray(from, from + 1 + random(1024)), bytes.subarray(at));
  },
  (bytes) => bytes.subarray(0, random(bytes.length + 1)),
];

function concat(...parts) {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/** The path of the first number that is not finite in `value`, or null. */
function nonFinitePath(value) {
  const seen = new Set();
  const pending = [[value, "$"]];
  while (pending.length > 0) {
    const [item, path] = pending.pop();
    if (typeof item === "number") {
      if (!Number.isFinite(item)) return path + " = " + item;
      continue;
    }
    if (item === null || typeof item !== "object" || seen.has(item)) continue;
    seen.add(item);
    const entries = item instanceof Map ? [...item.entries()].map(([key, entry]) => [String(key), entry]) : Object.entries(item);
    for (const [key, entry] of entries) pending.push([entry, path + "." + key]);
  }
  return null;
}

// The pool grows with mutants that ran cleanly, so later mutations build on earlier ones.
const pool = seeds.map((bytes) => (inputKind === "bytes" ? new Uint8Array(bytes) : decoder.decode(bytes)));
const POOL_LIMIT = 256;

function mutate(base) {
  const mutations = inputKind === "bytes" ? byteMutations : textMutations;
  let value = base;
  for (let steps = 1 + random(4); steps > 0; steps -= 1) value = pick(mutations)(value);
  return value.length > MAX_INPUT ? value.slice(0, MAX_INPUT) : value;
}

function share(value) {
  const bytes = inputKind === "bytes" ? value : encoder.encode(value);
  const length = Math.min(bytes.length, MAX_INPUT);
  inputBytes.set(bytes.subarray(0, length));
  Atomics.store(progress, 1, length);
  return bytes.subarray(0, length);
}

const deadline = Date.now() + seconds * 1000;
let runs = 0;
while (Date.now() < deadline) {
  const value = runs < pool.length ? pool[runs] : mutate(pick(pool));
  const bytes = share(value);
  let fault = null;
  try {
    const where = nonFinitePath(reader(value));
    if (where !== null) fault = { kind: "non-finite number", detail: where };
  } catch (error) {
    fault = { kind: "exception", detail: String(error?.stack ?? error) };
  }
  if (fault) {
    parentPort.postMessage({ ...fault, input: bytes.slice() });
    process.exit(0);
  }
  if (random(16) === 0) {
    if (pool.length < POOL_LIMIT) pool.push(value);
    else pool[seeds.length + random(POOL_LIMIT - seeds.length)] = value;
  }
  runs += 1;
  Atomics.store(progress, 0, runs);
}
parentPort.postMessage({ kind: "done", runs });
