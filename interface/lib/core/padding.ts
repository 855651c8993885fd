// White space around a word or name from another writer: Unicode white space, the
// byte-order mark and U+0085 (NEL, which some writers leave and JavaScript's trim keeps).
// Side words and source names are trimmed by it; the native side's `trim_padding` takes
// the same characters off, so both read a word alike.
const PADDING = /^[\s\u0085]+|[\s\u0085]+$/g;

/** The text without white space (as above) at either end. */
export function trimPadding(text: string): string {
  return text.replace(PADDING, "");
}
