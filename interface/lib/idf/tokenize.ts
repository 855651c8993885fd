// The general line tokenizer: IDF records put double quotes only around text with blanks,
// so fields are read as quoted runs or as runs of plain characters. The ODB++ readers use
// the same tokenizer for their record lines.

const TOKEN = /"([^"]*)"|'([^']*)'|([^\s;]+)/g;

function stripOneQuotePair(token: string): string {
  let value = token;
  if (value.startsWith('"') || value.startsWith("'")) value = value.slice(1);
  if (value.endsWith('"') || value.endsWith("'")) value = value.slice(0, -1);
  return value;
}

/**
 * Splits a line into tokens: a double-quoted run (its content, possibly empty), a
 * single-quoted run, or a run of characters that are neither white space nor ";".
 * One leading and one trailing quote character is removed from every token.
 */
export function tokenizeLine(line: string): string[] {
  const tokens: string[] = [];
  for (const match of line.matchAll(TOKEN)) {
    const raw = match[1] ?? match[2] ?? match[3] ?? "";
    tokens.push(stripOneQuotePair(raw));
  }
  return tokens;
}
