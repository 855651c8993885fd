import { describe, expect, it } from "vitest";
import { getOwn } from "../model/types";
import { buildIdfProject } from "./importProject";

// A board of 100 × 50 units, 2 units thick (a board's thickness in every unit), and a part of
// 40 × 20 units, 10 high, both files written in the same unit word.
const pair = (word: string) => ({
  emnFileName: "board.emn",
  emnText: [
    ".HEADER",
    'BOARD_FILE 3.0 "tool" 2024/01/01.12:00:00 1',
    `board ${word}`,
    ".END_HEADER",
    ".BOARD_OUTLINE UNOWNED",
    "2",
    "0 0 0 0",
    "0 100 0 0",
    "0 100 50 0",
    "0 0 50 0",
    ".END_BOARD_OUTLINE",
    ".PLACEMENT",
    '"PKG" "PN" U1',
    "10 10 0 0 TOP PLACED",
    ".END_PLACEMENT",
    "",
  ].join("\n"),
  empText: [".ELECTRICAL", `"PKG" "PN" ${word} 10`, "0 0 0 0", "0 40 0 0", "0 40 20 0", "0 0 20 0", ".END_ELECTRICAL", ""].join("\n"),
});

describe("a unit word in the board file's header and in the library file's definition line", () => {
  it.each([
    ["MM", 1, undefined],
    ["mm", 1, undefined],
    ["THOU", 0.0254, undefined],
    ["thou", 0.0254, undefined],
    ["MIL", 0.0254, "NOT_IDF"],
    ["MILS", 0.0254, "NOT_IDF"],
    ["INCH", 25.4, "NOT_IDF"],
    ["INCHES", 25.4, "NOT_IDF"],
    ["in", 25.4, "NOT_IDF"],
    ["UM", 0.001, "NOT_IDF"],
    ["CM", 1, "UNKNOWN"],
    ["PARSEC", 1, "UNKNOWN"],
  ])("%s: both files' lengths are read with %d mm per unit, and both warn alike (%s)", (word, mm, warning) => {
    const { project, emn, emp } = buildIdfProject(pair(word));
    expect(project.board.stats?.width).toBeCloseTo(100 * mm, 9);
    expect(project.board.thicknessMm).toBeCloseTo(2 * mm, 9);
    const part = getOwn(project.parts, "PN::PKG");
    const xs = (part?.geometry ?? []).flat().map((point) => point.x);
    expect(Math.max(...xs) - Math.min(...xs)).toBeCloseTo(40 * mm, 9);
    expect(part?.heightMm).toBeCloseTo(10 * mm, 9);
    const unitIssues = (issues: readonly { code: string }[]) => issues.map((issue) => issue.code).filter((code) => code.includes("UNIT"));
    expect(unitIssues(emn.diagnostics ?? [])).toEqual(warning ? [`HEADER_UNIT_${warning}`] : []);
    expect(unitIssues(emp?.diagnostics ?? [])).toEqual(warning ? [`ELECTRICAL_DEF_UNIT_${warning}`] : []);
  });

  it("says in both files how a word other than MM or THOU was read", () => {
    const { emn, emp } = buildIdfProject(pair("MILS"));
    expect(emn.diagnostics?.[0].message).toBe("Unit MILS in header is no IDF 3.0 unit (MM or THOU); lengths read as MILS, 0.0254 mm each");
    expect(emp?.diagnostics[0].message).toBe("Unit MILS in definition line is no IDF 3.0 unit (MM or THOU); outline and height read as MILS, 0.0254 mm each.");
    expect(buildIdfProject(pair("CM")).emp?.diagnostics[0].message).toBe("Unknown unit in definition line: CM; outline and height read as MM.");
  });
});
