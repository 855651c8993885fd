// The one line splitter of every reader of outside text (the IDF files, every ODB++ file, the
// records the ODB++ re-export rewrites): a line ends at a line feed, at a carriage return
// followed by a line feed, or at a carriage return alone, as writers on every system end
// them. A file whose lines end in carriage returns only is as many lines as any other.

const LINE_FEED = 10;
const CARRIAGE_RETURN = 13;
const LINE_END = /\r\n?|\n/;

/** The line ends of a text or its bytes, found in order: each kind is looked for again only once passed, so all of them cost the text's length. */
class LineEnds {
  private feed: number;
  private carriage: number;
  private readonly find: (code: number, from: number) => number;
  private readonly at: (index: number) => number;

  constructor(private readonly source: string | Uint8Array) {
    this.find =
      typeof source === "string"
        ? (code, from) => source.indexOf(code === LINE_FEED ? "\n" : "\r", from)
        : (code, from) => source.indexOf(code, from);
    this.at = typeof source === "string" ? (index) => source.charCodeAt(index) : (index) => source[index];
    this.feed = this.find(LINE_FEED, 0);
    this.carriage = this.find(CARRIAGE_RETURN, 0);
  }

  /** Where the line that starts at `start` ends (its line end left out); the source's length for the last line. Starts come in order. */
  endOf(start: number): number {
    if (this.feed >= 0 && this.feed < start) this.feed = this.find(LINE_FEED, start);
    if (this.carriage >= 0 && this.carriage < start) this.carriage = this.find(CARRIAGE_RETURN, start);
    const { feed, carriage } = this;
    if (feed < 0) return carriage < 0 ? this.source.length : carriage;
    return carriage < 0 ? feed : Math.min(feed, carriage);
  }

  /** Where the next line starts after a line that ends at `end` (before the source's length). */
  nextStart(end: number): number {
    return this.at(end) === CARRIAGE_RETURN && this.at(end + 1) === LINE_FEED ? end + 2 : end + 1;
  }
}

/**
 * Calls `visit` with the start and end (the line end left out) and the 0-based number of
 * every line of a text or of its bytes (where a line end is the same bytes in UTF-8 and in
 * the single-byte encodings), in order. A text that ends with a line end has an empty last
 * line, as `split` gives it.
 */
export function forEachLineSpan(source: string | Uint8Array, visit: (start: number, end: number, index: number) => void): void {
  const ends = new LineEnds(source);
  for (let start = 0, index = 0; ; index += 1) {
    const end = ends.endOf(start);
    visit(start, end, index);
    if (end >= source.length) return;
    start = ends.nextStart(end);
  }
}

/** The lines of a text (`forEachLineSpan`'s rule), without their line ends. */
export function splitLines(text: string): string[] {
  return text.split(LINE_END);
}

/**
 * The lines of `splitLines`, one at a time: a question about the first lines of a board of a
 * million placements reads those lines, not the whole text.
 */
export function* eachLine(text: string): Generator<string> {
  const ends = new LineEnds(text);
  for (let start = 0; ; ) {
    const end = ends.endOf(start);
    yield text.slice(start, end);
    if (end >= text.length) return;
    start = ends.nextStart(end);
  }
}
