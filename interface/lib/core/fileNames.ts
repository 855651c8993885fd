// The one rule of output file names: every export, the diagnostics, the STEP save dialog's
// proposal and the project file take their stem from the source file's name by it, and keep
// the whole name within what a file system holds (255 bytes): the stem is shortened, never
// the suffix, and a name never starts with a full stop (it would be hidden).
import { basename } from "./basename";
import { trimPadding } from "./padding";

/** The longest file name (bytes of UTF-8) the file systems the program writes to hold. */
export const MAX_FILE_NAME_BYTES = 255;

/** Extensions of two parts that name one container; the stem loses both. */
const DOUBLE_EXTENSIONS = [".tar.gz"];

/** Full stops and white space before a stem (" .hidden" would still be hidden). */
const LEADING_DOTS_AND_PADDING = /^[.\s\u0085]+/;

/**
 * The stem of a source file's name: its last path component without its extension (a
 * double one such as ".tar.gz" whole, in any case; else the last full stop and what follows
 * it), without leading full stops and white space (`trimPadding`); `fallback` when nothing
 * is left. "board.tar.gz" and "board.emn" give "board"; ".emn" gives the fallback. The
 * native STEP export names its product and board solids by the same rule
 * (tests/fixtures/cases/source_stem_cases.json holds both sides).
 */
export function sourceStem(name: string | null | undefined, fallback: string): string {
  let stem = basename(trimPadding(String(name ?? "")));
  const lower = stem.toLowerCase();
  const double = DOUBLE_EXTENSIONS.find((extension) => lower.endsWith(extension));
  if (double) stem = stem.slice(0, -double.length);
  else stem = stem.replace(/\.[^.]+$/, "");
  stem = trimPadding(stem.replace(LEADING_DOTS_AND_PADDING, ""));
  return stem.length > 0 ? stem : fallback;
}

function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length;
}

/**
 * The file name `stem` + `suffix` kept within `maxBytes` bytes of UTF-8: the stem loses
 * whole characters from its end until the name fits (the suffix, which holds the
 * extension, stays whole). A name that starts with a full stop loses it.
 */
export function fileNameWithin(stem: string, suffix: string, maxBytes = MAX_FILE_NAME_BYTES): string {
  let shortened = stem.replace(/^\.+/, "");
  const room = maxBytes - utf8Length(suffix);
  if (utf8Length(shortened) > room) {
    const characters = Array.from(shortened);
    let bytes = utf8Length(shortened);
    while (characters.length > 0 && bytes > room) bytes -= utf8Length(characters.pop() as string);
    shortened = characters.join("");
  }
  return shortened + suffix;
}

/** An output name: the source's stem (`sourceStem`) followed by the suffix, within the limit. */
export function outputFileName(source: string | null | undefined, suffix: string, fallback: string): string {
  return fileNameWithin(sourceStem(source, fallback), suffix);
}
