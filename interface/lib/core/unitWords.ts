// The one table of length unit words. Every reader that meets a unit word asks here: the
// IDF board and library files (header and definition lines), the UNITS lines of an ODB++
// product's files, the unit words written after numbers (stackup texts, thickness
// attributes, tool sizes) and the scaling of a built project to millimetres. What a reader
// does with a word the table does not know is the reader's: IDF readers warn, ODB++ readers
// read it as millimetres.

/** Millimetres per unit, by the upper-cased word. */
const MM_PER_UNIT: ReadonlyMap<string, number> = new Map([
  ["MM", 1],
  ["MIL", 0.0254],
  ["MILS", 0.0254],
  ["THOU", 0.0254],
  ["INCH", 25.4],
  ["INCHES", 25.4],
  ["IN", 25.4],
  ["UM", 0.001],
  ["MICRON", 0.001],
  ["MICRONS", 0.001],
]);

// "µm" with the micro sign (U+00B5) or the Greek small mu (U+03BC), and either upper-cased
// (both become the Greek capital mu, U+039C).
const MICRO_METRE = /^[\u00b5\u03bc\u039c]m$/i;

/** The unit words of the table as a regular-expression alternation, longest first where one starts another (use it with the i flag). */
export const UNIT_WORD_PATTERN = "mm|mils?|thou|um|\u00b5m|\u03bcm|microns?|inch(?:es)?|in";

/** Millimetres per unit of a unit word (any case, blanks around it ignored); undefined for a word the table does not know. */
export function mmPerUnit(word: string | null | undefined): number | undefined {
  const text = (word ?? "").trim();
  if (MICRO_METRE.test(text)) return 0.001;
  return MM_PER_UNIT.get(text.toUpperCase());
}

/** Whether a unit word names an imperial length (inch, mil, thou): the sizes of standard ODB++ symbols are then in mils. */
export function isImperialUnitWord(word: string | null | undefined): boolean {
  const factor = mmPerUnit(word);
  return factor === 25.4 || factor === 0.0254;
}
