import { describe, expect, it } from "vitest";
import { parseOutlineText, readContours } from "./contours";
import { boxSize, loopsBox } from "../geometry";

const degreesOf = (radians: number) => (radians * 180) / Math.PI;

const lines = (...rows: string[]) => rows.join("\n");
const angles = (text: string) => parseOutlineText(text).map((loop) => loop.map((p) => (p.angle === undefined ? null : Math.round(p.angle * 1000) / 1000)));

describe("readContours", () => {
  it("reads an island with running ids and its polarity", () => {
    const [contour] = readContours(lines("OB 0 0 I", "OS 10 0", "OS 10 10", "OS 0 10", "OE"));
    expect(contour.kind).toBe("island");
    expect(contour.points.map((p) => [p.x, p.y, p.id])).toEqual([[0, 0, 1], [10, 0, 2], [10, 10, 3], [0, 10, 4]]);
  });

  it.each([
    ["RC 0 0 20 10", [[0, 0], [20, 0], [20, 10], [0, 10]], "unknown"],
    ["CR 5 5 2", [[5, 5], [7, 5]], "unknown"],
    ["SQ 1 2 3.5", [[-2.5, -1.5], [4.5, -1.5], [4.5, 5.5], [-2.5, 5.5]], "unknown"],
    ["OB 1 1 H\nOS 2 2\nOE", [[1, 1], [2, 2]], "hole"],
    ["OB 1 1 X\nOS 2 2", [[1, 1], [2, 2]], "unknown"],
  ])("reads %j", (text, points, kind) => {
    const [contour] = readContours(text);
    expect(contour.points.map((p) => [p.x, p.y])).toEqual(points);
    expect(contour.kind).toBe(kind);
  });

  it("gives a CR record a full-circle end point", () => {
    expect(readContours("CR 5 5 2")[0].points[1].angle).toBe(360);
  });

  it("drops lists of fewer than 2 points and reads bare coordinate pairs when there is no record", () => {
    expect(readContours("OB 0 0 I\nOE")).toEqual([]);
    const [bare] = readContours("0 0\n10 0 extra\nnot a point\n10 10");
    expect(bare.kind).toBe("unknown");
    expect(bare.points.map((p) => [p.x, p.y])).toEqual([[0, 0], [10, 0], [10, 10]]);
  });

  it("closes the open list before a new OB and at SE, skipping comments", () => {
    const contours = readContours(lines("# note", "OB 0 0 I", "OS 1 0", "OB 5 5 H", "OS 6 5", "SE", "OS 9 9"));
    expect(contours.map((c) => [c.kind, c.points.length])).toEqual([["island", 2], ["hole", 2]]);
  });
});

describe("parseOutlineText", () => {
  // The Y/N after an arc's centre is the clockwise flag that real writers emit.
  it.each([
    ["a quarter counter-clockwise", "OB 10 0 I\nOC 0 10 0 0 N", 90],
    ["the same ends clockwise: the long way round", "OB 10 0 I\nOC 0 10 0 0 Y", -270],
    ["a quarter clockwise", "OB 0 10 I\nOC 10 0 0 0 Y", -90],
    ["a half circle clockwise", "OB 10 0 I\nOC -10 0 0 0 Y", -180],
    ["a half circle counter-clockwise", "OB 10 0 I\nOC -10 0 0 0 N", 180],
    ["a flagged arc in a hole keeps its direction", "OB 10 0 H\nOC 0 10 0 0 Y\nOS 0 0", -270],
  ])("sweeps %s", (_name, text, sweep) => {
    const [loop] = parseOutlineText(text);
    expect(loop[1].angle).toBeCloseTo(sweep, 9);
    expect([loop[1].arcCenterX, loop[1].arcCenterY]).toEqual([0, 0]);
  });

  it.each([
    ["clockwise", "Y", -180],
    ["counter-clockwise", "N", 180],
  ])("reads an arc ending on its start as a full %s circle of two halves about the record's centre", (_name, flag, half) => {
    const [loop] = parseOutlineText(`OB 5 0 I\nOC 5 0 0 0 ${flag}\nOE`);
    expect(loop.map((p) => [p.x, p.y, p.angle ?? 0])).toEqual([[5, 0, 0], [-5, 0, half], [5, 0, half]]);
    expect(loop[2].arcCenterX).toBe(0);
  });

  it("draws an arc a hair short of a full turn as its two halves, not as one circle point", () => {
    // Ends 0.014 mm before its start, counter-clockwise: a sweep of 359.92°.
    const end = { x: 10 * Math.cos(-0.0014), y: 10 * Math.sin(-0.0014) };
    const [loop] = parseOutlineText(`OB 10 0 I\nOC ${end.x} ${end.y} 0 0 N\nOE`);
    expect(loop).toHaveLength(3);
    for (const point of loop.slice(1)) {
      expect(point.angle).toBeCloseTo((360 - degreesOf(0.0014)) / 2, 6);
      expect(Math.hypot(point.x, point.y)).toBeCloseTo(10, 9);
    }
    expect(loop[1].x).toBeCloseTo(-10, 4);
    const { width, height } = boxSize(loopsBox([loop]));
    expect([width, height].map((size) => Math.round(size * 100) / 100)).toEqual([20, 20]);
  });

  it("keeps the flag as written on the point", () => {
    expect(parseOutlineText("OB 10 0 I\nOC 0 10 0 0 Y")[0][1].largeArc).toBe(true);
  });

  it("gives an arc without a previous point its centre but no angle", () => {
    const [loop] = parseOutlineText("OC 0 10 0 0\nOS 5 5");
    expect(loop[0]).toMatchObject({ x: 0, y: 10, arcCenterX: 0, arcCenterY: 0 });
    expect(loop[0].angle).toBeUndefined();
  });

  describe("arcs without the flag", () => {
    it.each([
      ["a direction word CW", "OB 10 0 I\nOC 0 10 0 0 - CW", -270],
      ["a direction word CCW", "OB 0 10 I\nOC 10 0 0 0 - CCW", 270],
      ["no word: the short way", "OB 10 0 I\nOC 0 10 0 0", 90],
      ["an end on its start without flag: 0", "OB 5 0 I\nOC 5 0 0 0", 0],
    ])("sweeps %s", (_name, text, sweep) => {
      expect(parseOutlineText(text)[0][1].angle).toBeCloseTo(sweep, 9);
    });

    it("bends an island's half circle so that its tangents continue the straight sides", () => {
      expect(angles(lines("OB 0 -5 I", "OS 10 -5", "OC 10 5 10 0", "OS 0 5", "OE"))[0]).toEqual([null, null, 180, null]);
      expect(angles(lines("OB 0 5 I", "OS 10 5", "OC 10 -5 10 0", "OS 0 -5", "OE"))[0]).toEqual([null, null, -180, null]);
    });

    it("bulges a hole's half circle away from the hole's middle", () => {
      const [loop] = parseOutlineText(lines("OB 0 -5 H", "OS 10 -5", "OC 10 5 10 0", "OS 0 5", "OE"));
      expect(loop[2].angle).toBe(180);
    });
  });
});
