// The symbol table of a features file: its "$n name [I|M]" lines, which number the symbols the
// file's pads, lines and arcs are drawn with. One reader for every reader of features files:
// the layers' drawing, the drill holes and the re-export's keep of user symbols.
//
// A line gives the serial number (as written: "1", "1.0" and "+1" are serial 1), white space
// (a no-break space too), the symbol's name up to the next white space or ";", and may mark
// the unit of its sizes by an I (mils) or M (microns) word after the name; what follows (the
// line's attributes after ";", a "#" comment, further words) says nothing of the symbol.

import { forEachLineSpan } from "../core/textLines";

export interface SymbolTableLine {
  serial: number;
  /** The name as written. */
  name: string;
  /** The line's own unit mark, upper-cased ("I" or "M"), where it has one. */
  unitMark?: "I" | "M";
}

/** One symbol line, read (`readSymbolLine`), with its line number (from 1). */
export interface SymbolTableEntry extends SymbolTableLine {
  lineNumber: number;
}

export interface SymbolTable {
  /** The symbols by serial number; a later line of a serial replaces an earlier one. */
  bySerial: Map<number, SymbolTableEntry>;
  /** Lines that start with "$" and give no symbol. */
  unread: Array<{ lineNumber: number; line: string }>;
}

const SYMBOL_LINE = /^\s*\$([+-]?(?:\d+(?:\.\d*)?|\.\d+))\s+([^\s;]+)(?:\s+([^\s;]+))?/;
const DOLLAR = 36;

/** Whether text[start, end) is a line of the table: its first character that is not white space is "$". */
export function isSymbolTableLine(text: string, start = 0, end = text.length): boolean {
  for (let at = start; at < end; at += 1) {
    const code = text.charCodeAt(at);
    // Most lines start with their record's letter, which is no white space.
    if ((code > 32 && code < 127) || !/\s/.test(text[at])) return code === DOLLAR;
  }
  return false;
}

/** The symbol a "$" line gives, or null for one that gives none (no whole serial number of 0 or more, or no name). */
export function readSymbolLine(line: string): SymbolTableLine | null {
  const match = SYMBOL_LINE.exec(line);
  if (!match) return null;
  const serial = Number(match[1]);
  if (!Number.isInteger(serial) || serial < 0) return null;
  const read: SymbolTableLine = { serial, name: match[2] };
  const mark = match[3]?.toUpperCase();
  if (mark === "I" || mark === "M") read.unitMark = mark;
  return read;
}

/** Every symbol line of a features text, and the "$" lines that give no symbol. */
export function readSymbolTable(text: string): SymbolTable {
  const table: SymbolTable = { bySerial: new Map(), unread: [] };
  forEachLineSpan(text, (start, end, index) => {
    if (!isSymbolTableLine(text, start, end)) return;
    const line = text.slice(start, end);
    const read = readSymbolLine(line);
    if (read) table.bySerial.set(read.serial, { ...read, lineNumber: index + 1 });
    else table.unread.push({ lineNumber: index + 1, line });
  });
  return table;
}

/**
 * The words of a "$" line that gives no symbol, with what it costs (`consequence`): 'the symbol
 * table line "$x r10" gives no symbol (a whole number and a name); the features drawn with it
 * are not drawn'. The reader says where (`placedText`).
 */
export function unreadSymbolLineText(line: string, consequence: string): string {
  return `the symbol table line "${line.trim()}" gives no symbol (a whole number and a name); ${consequence}`;
}

/**
 * The words of features whose symbol number the table does not define, said at the first of
 * them: "symbol number 7 is not in the file's symbol table; the pad is not read", or, for
 * several, "…; it and 3 more features whose symbol the table does not define are not read".
 */
export function undefinedSymbolText(first: { serial: string; what: string }, count: number): string {
  const which = count === 1 ? `the ${first.what} is not read` : `it and ${(count - 1).toLocaleString("en-US")} more features whose symbol the table does not define are not read`;
  return `symbol number ${first.serial} is not in the file's symbol table; ${which}`;
}
