import { describe, expect, it } from "vitest";
import { gridOver } from "./layerMapGrid";
import { PixelTableWriter } from "./pixelTable";

const decode = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

describe("PixelTableWriter", () => {
  it("writes the header, then a line per occupied cell by rows, with quoted and non-ASCII names", () => {
    const grid = { columns: 3, rows: 2, box: { minX: -1.5, minY: 10, maxX: 1.5, maxY: 11 } };
    const writer = new PixelTableWriter(grid);
    expect(writer.addLayer("Cœur, FR-4", Uint8Array.of(0, 1, 0, 1, 0, 1))).toBe(3);
    expect(writer.addLayer("TOP", new Uint8Array(6))).toBe(0);
    expect(writer.addLayer("B", Uint8Array.of(1, 0, 0, 0, 0, 0))).toBe(1);
    expect(decode(writer.finish())).toBe(
      [
        "layer,x_index,y_index,x_mm,y_mm,value",
        '"Cœur, FR-4",1,0,0,10.25,1',
        '"Cœur, FR-4",0,1,-1,10.75,1',
        '"Cœur, FR-4",2,1,1,10.75,1',
        "B,0,0,-1,10.25,1",
      ].join("\n"),
    );
  });

  it("hands its bytes over a piece at a time, the pieces making the whole table", () => {
    const grid = { columns: 2, rows: 1, box: { minX: 0, minY: 0, maxX: 2, maxY: 1 } };
    const writer = new PixelTableWriter(grid);
    writer.addLayer("A", Uint8Array.of(1, 0));
    const first = writer.take();
    writer.addLayer("B", Uint8Array.of(0, 1));
    expect(decode(first) + decode(writer.take())).toBe(["layer,x_index,y_index,x_mm,y_mm,value", "A,0,0,0.5,0.5,1", "B,1,0,1.5,0.5,1"].join("\n"));
    expect(writer.take()).toHaveLength(0);
  });

  it("grows past its first buffer without losing a line", () => {
    const grid = gridOver({ minX: 0, minY: 0, maxX: 100, maxY: 10 });
    const writer = new PixelTableWriter(grid);
    const cells = grid.columns * grid.rows;
    expect(writer.addLayer("signal", new Uint8Array(cells).fill(1))).toBe(cells);
    const lines = decode(writer.finish()).split("\n");
    expect(lines).toHaveLength(cells + 1);
    expect(lines[1]).toBe("signal,0,0,0.031,0.063,1");
    expect(lines.at(-1)).toBe(`signal,${grid.columns - 1},${grid.rows - 1},99.969,9.938,1`);
  });
});
