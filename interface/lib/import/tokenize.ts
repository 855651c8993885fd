// The general line tokenizer: IDF records put double quotes only around text with blanks,
// so fields are read as quoted runs or as runs of plain characters. The ODB++ readers use
// the same tokenizer for their record lines.

function stripOneQuotePair(token: string): string {
  let value = token;
  if (value.startsWith('"') || value.startsWith("'")) value = value.slice(1);
  if (value.endsWith('"') || value.endsWith("'")) value = value.slice(0, -1);
  return value;
}

/** White space as a regular expression's `\s` takes it, or ";": what ends a plain run. */
function isBreak(code: number): boolean {
  if (code === 0x20 || code === 0x3b || (code >= 0x09 && code <= 0x0d)) return true;
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

/**
 * Splits a line into tokens: a double-quoted run (its content, possibly empty), a
 * single-quoted run, or a run of characters that are neither white space nor ";". A quote
 * without its closing one starts a plain run. One leading and one trailing quote character
 * is removed from every token. Scanned by hand: board files hold tens of thousands of lines.
 */
export function tokenizeLine(line: string): string[] {
  const tokens: string[] = [];
  const length = line.length;
  let at = 0;
  while (at < length) {
    const code = line.charCodeAt(at);
    if (isBreak(code)) {
      at += 1;
      continue;
    }
    if (code === 0x22 || code === 0x27) {
      const close = line.indexOf(code === 0x22 ? '"' : "'", at + 1);
      if (close >= 0) {
        tokens.push(stripOneQuotePair(line.slice(at + 1, close)));
        at = close + 1;
        continue;
      }
    }
    let end = at + 1;
    while (end < length && !isBreak(line.charCodeAt(end))) end += 1;
    tokens.push(stripOneQuotePair(line.slice(at, end)));
    at = end;
  }
  return tokens;
}
