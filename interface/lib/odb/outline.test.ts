import { describe, expect, it } from "vitest";
import { boardLoopsOfText, computeStatsFromOutline, extractBoardOutlineFromOdbEntries, holePolygon, removeNestedHoles } from "./outline";
import { productUnits } from "./product";
import { readContours } from "./contours";
import { entriesOf } from "../../testSupport/odb/testEntries";
import type { ImportIssue } from "../import/issues";

const square = (x: number, y: number, size: number, polarity: string) =>
  `OB ${x} ${y} ${polarity}\nOS ${x + size} ${y}\nOS ${x + size} ${y + size}\nOS ${x} ${y + size}\nOE\n`;

describe("removeNestedHoles", () => {
  it("removes a hole inside a larger hole and keeps the island and separate holes", () => {
    const text = square(0, 0, 100, "I") + square(10, 10, 30, "H") + square(15, 15, 5, "H") + square(60, 60, 10, "H");
    const kept = removeNestedHoles(readContours(text));
    expect(kept.map((c) => [c.kind, c.points[0].x])).toEqual([["island", 0], ["hole", 10], ["hole", 60]]);
  });

  it("removes degenerate holes that lie in larger ones and keeps side-by-side holes, over many contours", () => {
    let text = square(0, 0, 10000, "I");
    for (let i = 0; i < 400; i += 1) {
      const x = (i % 20) * 150;
      const y = Math.floor(i / 20) * 150;
      text += square(x, y, 100, "H") + `OB ${x + 50} ${y + 50} H\nOS ${x + 50} ${y + 50}\nOC ${x + 50} ${y + 50} ${x + 50} ${y + 50}\nOE\n`;
    }
    const kept = removeNestedHoles(readContours(text));
    expect(kept.filter((c) => c.kind === "hole").map((c) => c.points.length)).toEqual(new Array(400).fill(4));
  });
});

describe("boardLoopsOfText", () => {
  // The geometry's points coincide within 0.001 mm: an inch file's ends are measured in mm.
  it.each([
    ["0.00003 in (0.00076 mm) from its start is a full circle, two halves", "0.4 0.00003", [180, 180]],
    ["0.0001 in (0.00254 mm) from its start is the sliver it draws", "0.4 0.0001", [0.0143]],
  ])("reads an inch arc ending %s", (_name, end, angles) => {
    const [loop] = boardLoopsOfText(`UNITS=INCH\nOB 0.4 0 I\nOC ${end} 0 0 N\nOE\n`, productUnits("MM"));
    expect(loop.slice(1).map((point) => Math.round((point.angle ?? 0) * 10000) / 10000)).toEqual(angles);
    expect(loop[loop.length - 1].arcCenterX).toBe(0);
  });
});

describe("holePolygon", () => {
  it.each([
    // Radius 2 within 0.002 mm: 2·acos(0.999) ≈ 5.13° a piece, 71 a turn, taken up to a multiple of 4.
    ["a full circle: 72 vertices about the point before it", [{ x: 0, y: 0, id: 1 }, { x: 2, y: 0, id: 2, angle: 360 }], 72],
    // Radius 1: about 7.25° a piece, 25 on the half turn, then the closing edge's start.
    ["a half arc with centre: 25 pieces", [{ x: 1, y: 0, id: 1 }, { x: -1, y: 0, id: 2, angle: 180, arcCenterX: 0, arcCenterY: 0 }], 26],
    ["a small arc from its chord: at least 4 pieces", [{ x: 1, y: 0, id: 1 }, { x: 0, y: 1, id: 2, angle: 10 }], 5],
    ["straight points as they are", [{ x: 0, y: 0, id: 1 }, { x: 1, y: 0, id: 2 }], 2],
  ])("turns %s into a polygon", (_name, points, vertices) => {
    expect(holePolygon(points)).toHaveLength(vertices);
  });
});

describe("extractBoardOutlineFromOdbEntries", () => {
  const profile = "UNITS=MM\n" + square(0, 0, 10, "I");
  it("prefers the profile to a rout layer unless the rout layer outscores it by more than 300", () => {
    const small = entriesOf({ "job/steps/pcb/profile": profile, "job/steps/pcb/layers/rout/features": "UNITS=MM\n" + square(0, 0, 17, "I") });
    expect(extractBoardOutlineFromOdbEntries(small)).toMatchObject({ sourcePath: "job/steps/pcb/profile", sourceRole: "profile" });
    const large = entriesOf({ "job/steps/pcb/profile": profile, "job/steps/pcb/layers/rout/features": "UNITS=MM\n" + square(0, 0, 30, "I") });
    expect(extractBoardOutlineFromOdbEntries(large)).toMatchObject({ sourcePath: "job/steps/pcb/layers/rout/features", sourceRole: "rout" });
  });

  it.each([
    ["its own UNITS line", "UNITS=INCH\n", 25.4, {}],
    ["the product's unit from misc/info", "", 1, { "job/misc/info": "UNITS=MM\n" }],
    ["inches when no file names a unit", "", 25.4, {}],
    ["MIL", "UNITS=MIL\n", 0.0254, {}],
  ])("scales by %s", (_name, header, factor, extra) => {
    const answer = extractBoardOutlineFromOdbEntries(entriesOf({ ...extra, "job/steps/pcb/profile": header + "OB 0 0 I\nOS 2 0\nOC 2 2 2 1 N\nOE" }));
    expect(answer.outlineLoops[0].map((p) => p.x)).toEqual([0, 2 * factor, 2 * factor]);
    expect(answer.outlineLoops[0][2].arcCenterY).toBeCloseTo(factor, 9);
  });

  it("keeps to one step when asked and answers no loops without candidates", () => {
    const entries = entriesOf({ "job/steps/panel/profile": "UNITS=MM\n" + square(0, 0, 300, "I"), "job/steps/pcb/profile": profile });
    expect(extractBoardOutlineFromOdbEntries(entries, "pcb").sourcePath).toBe("job/steps/pcb/profile");
    expect(extractBoardOutlineFromOdbEntries(entriesOf({ "job/steps/pcb/layers/top/features": profile }))).toEqual({ outlineLoops: [] });
  });
});

describe("extractBoardOutlineFromOdbEntries: values the field rule refuses", () => {
  const PATH = "job/steps/pcb/profile";
  const TOO_LARGE = "1e308 is larger than 1e15 in magnitude";
  const outlineOf = (body: string) => {
    const issues: ImportIssue[] = [];
    const answer = extractBoardOutlineFromOdbEntries(entriesOf({ [PATH]: "UNITS=MM\n" + body }), undefined, issues);
    return { loops: answer.outlineLoops.map((loop) => loop.map((p) => [p.x, p.y])), issues: issues.map(({ code, message, lineNumber }) => ({ code, message, lineNumber })) };
  };
  const loop = [[0, 0], [10, 0], [10, 10], [0, 10]];

  it.each([
    ["an OS point", "OB 0 0 I\nOS 10 0\nOS 1e308 5\nOS 10 10\nOS 0 10\nOE", loop, 4, `Invalid outline point (OS): x ${TOO_LARGE}; point dropped`],
    ["a contour's first point", "OB 1e308 0 I\nOS 0 0\nOS 10 0\nOS 10 10\nOS 0 10\nOE", loop, 2, `Invalid outline point (OB): x ${TOO_LARGE}; point dropped`],
    [
      "an arc's centre",
      "OB 0 0 I\nOS 10 0\nOC 10 10 -1e999 5 Y\nOS 0 10\nOE",
      [[0, 0], [10, 0], [0, 10]],
      4,
      "Invalid outline point (OC): centre x -1e999 is not a finite number; point dropped",
    ],
    ["a rectangle", "RC 0 0 1e308 10\n" + "OB 0 0 I\nOS 10 0\nOS 10 10\nOS 0 10\nOE", loop, 2, `Invalid outline shape (RC): width ${TOO_LARGE}; shape dropped`],
    ["a bare coordinate pair", "0 0\n10 0\n1e308 1\n10 10\n0 10", loop, 4, `Invalid outline point: x ${TOO_LARGE}; point dropped`],
  ])("drops %s and names it in the file's diagnostics", (_name, body, expectedLoop, lineNumber, message) => {
    const { loops, issues } = outlineOf(body);
    expect(loops).toEqual([expectedLoop]);
    expect(issues).toEqual([{ code: "BOARD_COORDINATE_INVALID", message: `${PATH} line ${lineNumber}: ${message}`, lineNumber }]);
  });

  it("names nothing for values within the rule, nor for a refused value after the numbers a record takes", () => {
    expect(outlineOf("OB -1e15 0 I\nOS 1e15 0 1e308\nOS 0 10\nOE").issues).toEqual([]);
  });
});

describe("computeStatsFromOutline", () => {
  it("measures all points and answers nothing without any", () => {
    expect(computeStatsFromOutline([[{ x: -2, y: 1 }, { x: 8, y: 4 }], [{ x: 0, y: -1 }]])).toEqual({ width: 10, height: 5, thickness: 0 });
    expect(computeStatsFromOutline([[]])).toBeUndefined();
  });

  it.each([
    ["an obround 60 × 20 of two arcs", "UNITS=MM\nOB 10 0 I\nOS 50 0\nOC 50 20 50 10 N\nOS 10 20\nOC 10 0 10 10 N\nOE\n", 60, 20],
    ["a circle record of radius 12.5", "UNITS=MM\nCR 20 20 12.5\n", 25, 25],
  ])("counts the arcs of %s", (_label, text, width, height) => {
    const stats = computeStatsFromOutline(boardLoopsOfText(text, productUnits("MM")));
    expect(stats?.width).toBeCloseTo(width, 9);
    expect(stats?.height).toBeCloseTo(height, 9);
  });
});
