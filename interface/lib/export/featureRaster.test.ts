import { describe, expect, it } from "vitest";
import { FeatureDrawing } from "../odb/featureDrawing";
import { openLayerFeatures } from "../odb/layerFeatures";
import { entriesOf } from "../../testSupport/odb/testEntries";
import { rasteriseDrawing } from "./featureRaster";
import { gridOver } from "./layerMapGrid";
import { testRasterise } from "../../testSupport/export/testFeatureRaster";

/** A small deterministic random source, so a failing product can be read again. */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const SYMBOLS = ["r600", "r150", "s900", "rect1500x700", "rect1200x2400xr300", "oval1800x700", "oval500x1400", "donut_r1600x800", "donut_rc2000x1200x300", "donut_rc2000x1400x300xr400"];

/** A features text of `count` features of every kind, spread over 100 × 50 mm. */
function randomFeatures(seed: number, count: number): string {
  const next = random(seed);
  const at = (size: number) => (next() * size).toFixed(4);
  const lines = ["UNITS=MM", ...SYMBOLS.map((name, i) => `$${i} ${name}`)];
  for (let i = 0; i < count; i += 1) {
    const polarity = next() < 0.25 ? "N" : "P";
    const symbol = Math.floor(next() * SYMBOLS.length);
    const kind = next();
    if (kind < 0.45) {
      const orient = Math.floor(next() * 10);
      lines.push(`P ${at(100)} ${at(50)} ${symbol} ${polarity} 0 ${orient}${orient >= 8 ? ` ${(next() * 360).toFixed(2)}` : ""}`);
    } else if (kind < 0.7) {
      const pen = next() < 0.8 ? 0 : 2;
      const [x, y] = [next() * 100, next() * 50];
      lines.push(`L ${x.toFixed(4)} ${y.toFixed(4)} ${(x + (next() - 0.5) * 30).toFixed(4)} ${(y + (next() - 0.5) * 30).toFixed(4)} ${pen} ${polarity} 0`);
    } else if (kind < 0.85) {
      const [cx, cy, r] = [next() * 100, next() * 50, 1 + next() * 8];
      const a = next() * 2 * Math.PI;
      const b = a + (next() - 0.5) * 6;
      const p = (angle: number) => `${(cx + r * Math.cos(angle)).toFixed(4)} ${(cy + r * Math.sin(angle)).toFixed(4)}`;
      lines.push(`A ${p(a)} ${p(b)} ${cx.toFixed(4)} ${cy.toFixed(4)} ${next() < 0.5 ? 0 : 1} ${polarity} 0 ${next() < 0.5 ? "Y" : "N"}`);
    } else {
      const [x, y, w, h] = [next() * 90, next() * 40, 2 + next() * 20, 2 + next() * 12];
      lines.push(`S ${polarity} 0`, `OB ${x} ${y} I`, `OS ${x + w} ${y}`, `OC ${x + w} ${y + h} ${x + w} ${y + h / 2} N`, `OS ${x} ${y + h}`, `OS ${x} ${y}`, "OE");
      // A hole in the island, and an island inside that hole.
      const [hx, hy] = [x + w / 2, y + h / 2];
      lines.push(`OB ${hx - w / 4} ${hy} H`, `OC ${hx - w / 4} ${hy} ${hx} ${hy} Y`, "OE", `OB ${hx - w / 10} ${hy} I`, `OS ${hx + w / 10} ${hy}`, `OS ${hx} ${hy + h / 10}`, `OS ${hx - w / 10} ${hy}`, "OE", "SE");
    }
  }
  return lines.join("\n");
}

describe("rasteriseDrawing", () => {
  const grid = gridOver({ minX: 0, minY: 0, maxX: 100, maxY: 50 });
  const board = new Uint8Array(grid.columns * grid.rows).fill(1);

  it.each([1, 2, 3, 4, 5])("draws random product %i cell for cell as the plain rasteriser does", (seed) => {
    const text = randomFeatures(seed, 400);
    const { drawing } = openLayerFeatures(entriesOf({ "job/steps/pcb/layers/top/features": text })).drawing("top");
    const mask = new Uint8Array(board.length);
    rasteriseDrawing(grid, drawing, mask);
    const expected = testRasterise(grid, [text], false, board);
    let differing = 0;
    for (let cell = 0; cell < mask.length; cell += 1) if (mask[cell] !== expected[cell]) differing += 1;
    // Only cells whose centres fall between a curve and the chords it is drawn with may differ.
    expect(differing / mask.length).toBeLessThan(0.002);
  });

  it("puts a centre on a shape's edge inside it, and fills nothing off the grid", () => {
    const drawing = new FeatureDrawing();
    // Cells are 0.3125 × 0.625 mm: centres at x = 0.15625 + 0.3125 k and y = 0.3125 + 0.625 k.
    drawing.circle(true, 0.15625, 0.3125, 0.3125);
    drawing.capsule(true, -50, 1.5625, -10, 1.5625, 0.3);
    const mask = new Uint8Array(board.length);
    rasteriseDrawing(grid, drawing, mask);
    const at = (c: number, r: number) => mask[r * grid.columns + c];
    expect([at(0, 0), at(1, 0), at(2, 0), at(0, 1)]).toEqual([1, 1, 0, 0]);
    expect(mask.reduce((sum, cell) => sum + cell, 0)).toBe(2);
  });
});
