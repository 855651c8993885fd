// The key under which a part and a library record are compared: blanks around the value,
// one quote at either end (IDF fields often carry them) and letter case do not count.

function isQuote(code: number): boolean {
  return code === 0x22 /* " */ || code === 0x27 /* ' */;
}

/**
 * Trims the value, drops one quote (single or double) at the start and one at the end, each
 * end on its own, and lower-cases the rest. Blanks that sat inside the quotes stay, so
 * `" ABC "` does not meet `ABC`. An absent value gives the empty key, which finds nothing.
 */
export function normalizeMatchKey(value: string | null | undefined): string {
  if (typeof value !== "string") return "";
  let text = value.trim();
  if (text.length > 0 && isQuote(text.charCodeAt(0))) text = text.slice(1);
  if (text.length > 0 && isQuote(text.charCodeAt(text.length - 1))) text = text.slice(0, -1);
  return text.toLowerCase();
}
