// The one table of length unit words. Every reader that meets a unit word asks here: the
// IDF board and library files (header and definition lines), the UNITS lines of an ODB++
// product's files, the unit words written after numbers (stackup texts, thickness
// attributes, tool sizes) and the scaling of a built project to millimetres. What a reader
// does with a word the table does not know is the reader's: IDF readers warn, ODB++ readers
// read it as millimetres.

/** The length units the words name. */
export type LengthUnit = "MM" | "MIL" | "INCH" | "MICRON";

/**
 * Micrometres in one millimetre. A size written in whole micrometres (a tool, a symbol, a
 * copper thickness) is divided by it: the quotient is the nearest number to the size, which
 * a product by MM_PER_MICRON is not always (2800 · 0.001 is 2.8000000000000003).
 */
export const MICRONS_PER_MM = 1000;
/** Millimetres in one mil (a thousandth of an inch), one inch and one micrometre. */
export const MM_PER_MIL = 0.0254;
export const MM_PER_INCH = 25.4;
export const MM_PER_MICRON = 1 / MICRONS_PER_MM;

/** Millimetres per unit, by unit. */
const MM_OF_UNIT: Readonly<Record<LengthUnit, number>> = { MM: 1, MIL: MM_PER_MIL, INCH: MM_PER_INCH, MICRON: MM_PER_MICRON };

/** The unit each upper-cased word names. */
const UNIT_OF_WORD: ReadonlyMap<string, LengthUnit> = new Map([
  ["MM", "MM"],
  ["MIL", "MIL"],
  ["MILS", "MIL"],
  ["THOU", "MIL"],
  ["INCH", "INCH"],
  ["INCHES", "INCH"],
  ["IN", "INCH"],
  ["UM", "MICRON"],
  ["MICRON", "MICRON"],
  ["MICRONS", "MICRON"],
]);

// "µm" with the micro sign (U+00B5) or the Greek small mu (U+03BC), and either upper-cased
// (both become the Greek capital mu, U+039C).
const MICRO_METRE_WORDS = ["\u00b5m", "\u03bcm"];
const MICRO_METRE = /^[\u00b5\u03bc\u039c]m$/i;

/**
 * The unit words of the table as a regular-expression alternation (use it with the i flag),
 * longest first, so that a word is never taken for the shorter one it starts with ("in" of
 * "inch"). The words are letters only: none needs escaping.
 */
export const UNIT_WORD_PATTERN = [...UNIT_OF_WORD.keys(), ...MICRO_METRE_WORDS]
  .map((word) => word.toLowerCase())
  .sort((a, b) => b.length - a.length)
  .join("|");

/** The unit a unit word names (any case, blanks around it ignored); undefined for a word the table does not know. */
export function lengthUnitOf(word: string | null | undefined): LengthUnit | undefined {
  const text = (word ?? "").trim();
  if (MICRO_METRE.test(text)) return "MICRON";
  return UNIT_OF_WORD.get(text.toUpperCase());
}

/** Millimetres per unit of a unit word (any case, blanks around it ignored); undefined for a word the table does not know. */
export function mmPerUnit(word: string | null | undefined): number | undefined {
  const unit = lengthUnitOf(word);
  return unit === undefined ? undefined : MM_OF_UNIT[unit];
}

/** Whether a unit word names an imperial length (inch, mil, thou): the sizes of standard ODB++ symbols are then in mils. */
export function isImperialUnitWord(word: string | null | undefined): boolean {
  const unit = lengthUnitOf(word);
  return unit === "INCH" || unit === "MIL";
}
