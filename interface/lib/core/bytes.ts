/** The chunks one after another in one new array. */
export function concatBytes(chunks: readonly Uint8Array[]): Uint8Array {
  const out = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  let offset = 0;
  for (const chunk of chunks) {
    out.set(chunk, offset);
    offset += chunk.length;
  }
  return out;
}

/** Whether every byte from `start` up to `end` is zero (padding, a tar's closing blocks). */
export function isZeroRange(bytes: Uint8Array, start: number, end: number): boolean {
  for (let i = start; i < end; i += 1) if (bytes[i] !== 0) return false;
  return true;
}

/** Whether the bytes from `at` on start with `signature` (a magic number, a byte-order mark); bytes too few to hold it do not. */
export function startsWithBytes(bytes: Uint8Array, signature: readonly number[], at = 0): boolean {
  for (let i = 0; i < signature.length; i += 1) if (bytes[at + i] !== signature[i]) return false;
  return true;
}
