// The Unix `compress` format (".Z"), in which an ODB++ writer may store any file of a product:
// LZW codes of 9 bits up to the width the header names, packed from the lowest bit up.
//
// Every string a code stands for is the string of an earlier code plus one byte, and that
// earlier string was written just before the byte, so each table entry is a span of the output
// already written (its start and length) and decoding a code is one copy within the output.

import type { ByteBudget } from "./archiveLimits";

const MAGIC_0 = 0x1f;
const MAGIC_1 = 0x9d;
const HEADER_BYTES = 3;
const WIDTH_MASK = 0x1f;
const BLOCK_MODE = 0x80;
const FIRST_WIDTH = 9;
const LAST_WIDTH = 16;
/** In block mode: the table starts again from the single bytes. */
const CLEAR = 256;
const FIRST_OUTPUT_BYTES = 64 * 1024;
const LONG_COPY = 32;

/** Whether the bytes begin as a `compress` stream does. */
export function isLzwStream(bytes: Uint8Array): boolean {
  return bytes.length >= 2 && bytes[0] === MAGIC_0 && bytes[1] === MAGIC_1;
}

/**
 * A position rounded up to the next whole group of eight codes of `width` bits counted from
 * where codes of that width began: `compress` starts a new width (or a new table after CLEAR)
 * on such a boundary, leaving the rest of the group unused.
 */
function nextGroup(position: number, runStart: number, width: number): number {
  const group = width * 8;
  return runStart + Math.ceil((position - runStart) / group) * group;
}

/**
 * The largest code of the current width; at the header's widest the table's own end, since
 * the width never grows past it.
 */
function maxCodeOf(width: number, maxWidth: number): number {
  return width >= maxWidth ? 1 << maxWidth : (1 << width) - 1;
}

/** A stream that is not one or is damaged; `reason` says where, for a message that names the file. */
export class LzwDataError extends Error {
  constructor(readonly reason: string) {
    super(`Invalid compressed (.Z) data: ${reason}.`);
  }
}

const damaged = (reason: string) => new LzwDataError(reason);

/**
 * The bytes a `compress` stream stands for. Each string is counted against `budget` before it
 * is written, so a stream that expands past the cap stops there with the cap's message; a
 * stream that is not one, names a code the table does not hold yet or is cut inside a code
 * fails with the reason. The input is read once from start to end: there is no way back.
 */
export function decompressLzw(bytes: Uint8Array, budget: ByteBudget): Uint8Array {
  if (!isLzwStream(bytes)) throw damaged("it does not start with the bytes 1F 9D");
  if (bytes.length < HEADER_BYTES) throw damaged(`${bytes.length} bytes end inside the ${HEADER_BYTES}-byte header`);
  const maxWidth = bytes[2] & WIDTH_MASK;
  if (maxWidth < FIRST_WIDTH || maxWidth > LAST_WIDTH) throw damaged(`the header names codes of ${maxWidth} bits, not ${FIRST_WIDTH} to ${LAST_WIDTH}`);
  const blockMode = (bytes[2] & BLOCK_MODE) !== 0;
  const tableEnd = 1 << maxWidth;
  const firstFree = blockMode ? CLEAR + 1 : 256;
  // Two bytes of slack, so that a code is always read from three bytes.
  const input = new Uint8Array(bytes.length + 2);
  input.set(bytes);
  const inputBits = bytes.length * 8;
  const starts = new Int32Array(tableEnd);
  const lengths = new Int32Array(tableEnd);

  let out = new Uint8Array(Math.max(FIRST_OUTPUT_BYTES, bytes.length * 4));
  let written = 0;
  let width = FIRST_WIDTH;
  let mask = (1 << width) - 1;
  let maxCode = maxCodeOf(width, maxWidth);
  let free = firstFree;
  let position = HEADER_BYTES * 8;
  let runStart = position;
  // The previous code's string as a span of the output; -1: no string since the start or CLEAR.
  let previousStart = -1;
  let previousLength = 0;

  for (;;) {
    if (free > maxCode) {
      position = nextGroup(position, runStart, width);
      runStart = position;
      width += 1;
      mask = (1 << width) - 1;
      maxCode = maxCodeOf(width, maxWidth);
    }
    if (position + width > inputBits) break;
    const at = position >>> 3;
    const code = ((input[at] | (input[at + 1] << 8) | (input[at + 2] << 16)) >>> (position & 7)) & mask;
    position += width;

    if (code === CLEAR && blockMode) {
      position = nextGroup(position, runStart, width);
      runStart = position;
      width = FIRST_WIDTH;
      mask = (1 << width) - 1;
      maxCode = maxCodeOf(width, maxWidth);
      free = firstFree;
      previousStart = -1;
      continue;
    }
    if (previousStart < 0 && code >= 256) throw damaged(`code ${code} at bit ${position - width} comes before any string it could extend`);
    if (code > free || (code === free && free >= tableEnd)) throw damaged(`code ${code} at bit ${position - width} is past the ${free} entries of the table`);

    const length = code < 256 ? 1 : code < free ? lengths[code] : previousLength + 1;
    budget.take(length);
    if (written + length > out.length) {
      const grown = new Uint8Array(Math.max(out.length * 2, written + length));
      grown.set(out.subarray(0, written));
      out = grown;
    }
    if (code < 256) {
      out[written] = code;
    } else {
      // A code defined by this very string stands for the previous string and its own first byte.
      const from = code < free ? starts[code] : previousStart;
      const copied = code < free ? length : previousLength;
      // The span lies wholly before `written`; `set` moves long spans faster than a loop, short ones slower.
      if (copied > LONG_COPY) out.set(out.subarray(from, from + copied), written);
      else for (let i = 0; i < copied; i += 1) out[written + i] = out[from + i];
      if (copied < length) out[written + copied] = out[from];
    }
    if (previousStart >= 0 && free < tableEnd) {
      starts[free] = previousStart;
      lengths[free] = previousLength + 1;
      free += 1;
    }
    previousStart = written;
    previousLength = length;
    written += length;
  }
  // `compress` pads its last code to a whole byte; a byte or more left over that is not zero
  // padding is the start of a code whose rest is missing.
  if (inputBits - position >= 8 && bytes.subarray(position >>> 3).some((byte, index) => (index === 0 ? byte >>> (position & 7) : byte) !== 0)) {
    throw damaged(`it ends inside a code of ${width} bits (the data is cut short)`);
  }
  return written === out.length ? out : out.slice(0, written);
}
