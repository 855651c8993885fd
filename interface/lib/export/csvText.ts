// The small CSV tables of the exports: comma-separated, line feeds between rows, no final one.

const NEEDS_QUOTES = /[",\r\n]|^\s|\s$/;

/** A field as written: quoted, with doubled quotes, when it holds a comma, quote, line break or edge blank. */
export function csvField(value: string | number): string {
  const text = String(value);
  return NEEDS_QUOTES.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function csvText(rows: readonly (readonly (string | number)[])[]): string {
  return rows.map((row) => row.map(csvField).join(",")).join("\n");
}

/** Fixed with 3 decimals, trailing zeros and a bare full stop removed (1.500 → 1.5, 2.000 → 2). */
export function formatMapNumber(value: number): string {
  const text = value.toFixed(3).replace(/0+$/, "").replace(/\.$/, "");
  return text === "-0" ? "0" : text;
}
