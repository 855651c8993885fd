// "layer_map_pixels.csv", written straight to bytes: it holds one line per occupied cell of
// every layer, hundreds of thousands on a large board, and a string per line joined and
// encoded afterwards cost more than rasterising the masks.
import { csvField, csvText, formatMapNumber } from "./csvText";
import { cellCentreX, cellCentreY, type MapGrid } from "./layerMapGrid";
import type { CellMask } from "./layerMapGrid";

const HEADER = csvText([["layer", "x_index", "y_index", "x_mm", "y_mm", "value"]]);
const encoder = new TextEncoder();

export class PixelTableWriter {
  private bytes: Uint8Array;
  private length = 0;
  /** Per column "," index ","; per row index ","; the centres' texts with what follows them. */
  private readonly columnIndex: Uint8Array[];
  private readonly rowIndex: Uint8Array[];
  private readonly columnCentre: Uint8Array[];
  private readonly rowCentre: Uint8Array[];
  private readonly longestColumnPart: number;
  private readonly longestRowPart: number;

  constructor(private readonly grid: MapGrid) {
    this.columnIndex = Array.from({ length: grid.columns }, (_, c) => encoder.encode(`,${c},`));
    this.rowIndex = Array.from({ length: grid.rows }, (_, r) => encoder.encode(`${r},`));
    this.columnCentre = Array.from({ length: grid.columns }, (_, c) => encoder.encode(`${formatMapNumber(cellCentreX(grid, c))},`));
    this.rowCentre = Array.from({ length: grid.rows }, (_, r) => encoder.encode(`${formatMapNumber(cellCentreY(grid, r))},1`));
    this.longestColumnPart = this.columnIndex.reduce((most, part, c) => Math.max(most, part.length + this.columnCentre[c].length), 0);
    this.longestRowPart = this.rowIndex.reduce((most, part, r) => Math.max(most, part.length + this.rowCentre[r].length), 0);
    this.bytes = new Uint8Array(1 << 16);
    this.put(encoder.encode(HEADER));
  }

  /** Writes a line per occupied cell of the layer, by rows from row 0; answers their count. */
  addLayer(name: string, mask: CellMask): number {
    const { columns, rows } = this.grid;
    const field = encoder.encode(`\n${csvField(name)}`);
    const longest = field.length + this.longestColumnPart + this.longestRowPart;
    let occupied = 0;
    for (let r = 0; r < rows; r += 1) {
      this.reserve(longest * columns);
      const bytes = this.bytes;
      const rowIndex = this.rowIndex[r];
      const rowCentre = this.rowCentre[r];
      let at = this.length;
      for (let c = 0, cell = r * columns; c < columns; c += 1, cell += 1) {
        if (!mask[cell]) continue;
        occupied += 1;
        at = copyInto(bytes, at, field);
        at = copyInto(bytes, at, this.columnIndex[c]);
        at = copyInto(bytes, at, rowIndex);
        at = copyInto(bytes, at, this.columnCentre[c]);
        at = copyInto(bytes, at, rowCentre);
      }
      this.length = at;
    }
    return occupied;
  }

  /** The table's bytes written since the last `take` (all of them at first), as the UTF-8 encoding of its lines joined by line feeds. */
  finish(): Uint8Array {
    return this.bytes.subarray(0, this.length);
  }

  /** A copy of the bytes written since the last `take`; the writer then starts its buffer over. */
  take(): Uint8Array {
    const taken = this.bytes.slice(0, this.length);
    this.length = 0;
    return taken;
  }

  private reserve(more: number): void {
    if (this.length + more <= this.bytes.length) return;
    const grown = new Uint8Array(Math.max(this.bytes.length * 2, this.length + more));
    grown.set(this.bytes.subarray(0, this.length));
    this.bytes = grown;
  }

  private put(part: Uint8Array): void {
    this.reserve(part.length);
    this.length = copyInto(this.bytes, this.length, part);
  }
}

/** Copies the few bytes of `part` to `at`; answers the offset after them. */
function copyInto(bytes: Uint8Array, at: number, part: Uint8Array): number {
  for (let index = 0; index < part.length; index += 1) bytes[at + index] = part[index];
  return at + part.length;
}
