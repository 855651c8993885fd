import { describe, expect, it } from "vitest";
import { computeStatsFromOutline, extractBoardOutlineFromOdbEntries, holePolygon, removeNestedHoles } from "./outline";
import { readContours } from "./contours";
import { entriesOf } from "./testEntries";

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

describe("holePolygon", () => {
  it.each([
    ["a full circle: 72 vertices about the point before it", [{ x: 0, y: 0, id: 1 }, { x: 2, y: 0, id: 2, angle: 360 }], 72],
    ["a half arc with centre: 36 steps", [{ x: 1, y: 0, id: 1 }, { x: -1, y: 0, id: 2, angle: 180, arcCenterX: 0, arcCenterY: 0 }], 37],
    ["a small arc from its chord: at least 4 steps", [{ x: 1, y: 0, id: 1 }, { x: 0, y: 1, id: 2, angle: 10 }], 5],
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

describe("computeStatsFromOutline", () => {
  it("measures all points and answers nothing without any", () => {
    expect(computeStatsFromOutline([[{ x: -2, y: 1 }, { x: 8, y: 4 }], [{ x: 0, y: -1 }]])).toEqual({ width: 10, height: 5, thickness: 0 });
    expect(computeStatsFromOutline([[]])).toBeUndefined();
  });
});
