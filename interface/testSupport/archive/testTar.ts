// Tar headers changed by hand in the tests (a type flag, a name) get their checksum set again,
// worked out as the format says: the header's bytes summed with the checksum field as blanks.

const BLOCK = 512;

/** Sets the checksum of the tar header at byte `at` of `tar`, in place; answers `tar`. */
export function withTarChecksum(tar: Uint8Array, at = 0): Uint8Array {
  const header = tar.subarray(at, at + BLOCK);
  header.fill(0x20, 148, 156);
  const sum = header.reduce((total, byte) => total + byte, 0);
  header.set(new TextEncoder().encode(sum.toString(8).padStart(6, "0") + "\0"), 148);
  return tar;
}
