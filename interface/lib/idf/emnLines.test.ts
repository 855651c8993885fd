import { describe, expect, it } from "vitest";
import type { BoardHole } from "../model/types";
import { parseDrilledHoleLine } from "./emn";
import { formatDrilledHoleLine, normalizeDrilledHoleLines, outlineLoopsToIdfLines } from "./emnLines";

describe("outlineLoopsToIdfLines", () => {
  it("numbers loops by position, not by the points' ids, and writes a missing angle as 0", () => {
    const lines = outlineLoopsToIdfLines([
      [
        { x: 10, y: 0, id: 3 },
        { x: 10, y: 5, id: 3, angle: -90 },
      ],
      [{ x: 1.5, y: -2.25, id: 7, angle: 360 }],
      [{ x: 0, y: 0, id: 9, angle: 0 }],
    ] as never);
    expect(lines).toEqual([
      "0 10.000000 0.000000 0.000000",
      "0 10.000000 5.000000 -90.000000",
      "1 1.500000 -2.250000 360.000000",
      "2 0.000000 0.000000 0.000000",
    ]);
  });

  it("writes nothing for no loops", () => {
    expect(outlineLoopsToIdfLines([])).toEqual([]);
  });
});

describe("formatDrilledHoleLine", () => {
  const hole: BoardHole = { dia: 3.2, x: 5, y: 5, plating: "NPTH", assoc: "BOARD", type: "MTG", owner: "UNOWNED" };

  it("writes the numbers in 6 decimals and the words as held", () => {
    expect(formatDrilledHoleLine(hole)).toBe("3.200000 5.000000 5.000000 NPTH BOARD MTG UNOWNED");
    expect(formatDrilledHoleLine({ ...hole, assoc: "u5", type: "pin" })).toBe("3.200000 5.000000 5.000000 NPTH u5 pin UNOWNED");
  });

  it("quotes a word with blanks so that the line reads back the same", () => {
    const line = formatDrilledHoleLine({ ...hole, assoc: "J 1" });
    expect(line).toBe('3.200000 5.000000 5.000000 NPTH "J 1" MTG UNOWNED');
    expect(parseDrilledHoleLine(line)).toEqual({ ...hole, assoc: "J 1" });
  });
});

describe("normalizeDrilledHoleLines", () => {
  it("drops unreadable lines and repeats, keeping the first in input order", () => {
    expect(
      normalizeDrilledHoleLines([
        "1 2 3 PTH board",
        "bad line here",
        "1 2",
        "1.0000001 2 3 PTH BOARD",
        "1 2 3 NPTH BOARD",
        '47.2 4350.0 -3105.0 PTH "C1" PIN ECAD',
        "47.2 4350 -3105 PTH C1 VIA MCAD",
      ]),
    ).toEqual([
      "1.000000 2.000000 3.000000 PTH board MTG UNOWNED",
      "1.000000 2.000000 3.000000 NPTH BOARD MTG UNOWNED",
      "47.200000 4350.000000 -3105.000000 PTH C1 PIN ECAD",
    ]);
  });
});
