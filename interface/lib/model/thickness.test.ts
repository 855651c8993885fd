import { describe, expect, it } from "vitest";
import { effectiveBoardThickness, thicknessSourceNote, thicknessText } from "./thickness";
import { createEmptyProject, type BoardStackup } from "./types";

describe("effectiveBoardThickness", () => {
  const withBoard = (thicknessMm: number, totalThickness?: number, source: BoardStackup["source"] = "matrix") => {
    const p = createEmptyProject();
    p.board = { ...p.board, thicknessMm, ...(totalThickness != null ? { stackup: { source, totalThickness, layers: [], warnings: [] } } : {}) };
    return p;
  };
  it.each([
    ["no project", null, null, 1.6, "default"],
    ["user value first", withBoard(1.6), 2, 2, "user"],
    ["board when the user value is not positive", withBoard(1.6), 0, 1.6, "board"],
    ["stackup total when the board has none", withBoard(0, 1.2), null, 1.2, "stackup"],
    ["a stackup summing to 0 and no board thickness: the default", withBoard(0, 0), null, 1.6, "default"],
    ["the user's stackup total", withBoard(0, 1.2, "user"), null, 1.2, "stackup"],
    // An import without a thickness builds its stackup from the default: that is said.
    ["the default rule's stackup of a board without a thickness: the default", withBoard(0, 1.6, "default"), null, 1.6, "default"],
    ["a thickness that is not a number is none", withBoard(Number.NaN), Number.POSITIVE_INFINITY, 1.6, "default"],
  ])("%s", (_name, p, user, mm, source) => {
    expect(effectiveBoardThickness(p, user)).toEqual({ mm, source });
  });

  it("says only a default thickness", () => {
    expect(thicknessSourceNote("default")).toMatch(/default/);
    expect(thicknessSourceNote("board")).toBe("");
  });
});

describe("thicknessText", () => {
  it.each<[number, string]>([
    [1.5748, "1.5748"],
    [1.6, "1.6"],
    [0.035 / 0.0254, "1.377953"],
    [0.0004, "0.0004"],
    [2.2859999999999996, "2.286"],
    [0, "0"],
    [Number.NaN, ""],
  ])("shows %d as %j", (value, shown) => {
    expect(thicknessText(value)).toBe(shown);
  });
});
