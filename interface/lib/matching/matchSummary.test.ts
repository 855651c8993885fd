import { describe, expect, it } from "vitest";
import type { PartMatch } from "../model/types";
import { isMappedMatch, summarizeMatches } from "./matchSummary";
import { createManualPartMatch, createUnmatchedPartMatch } from "./partThermal";
import { instance, part, project } from "../../testSupport/matching/testFixtures";

const partial: PartMatch = { status: "partial", confidence: 95, source: "mpn", matchedRecordId: "X" };
const matched: PartMatch = { status: "matched", confidence: 100, source: "partNumber", matchedRecordId: "X" };

describe("isMappedMatch", () => {
  it.each([
    ["matched", matched, true],
    ["partial", partial, true],
    ["manual", createManualPartMatch("X"), true],
    ["unmatched", createUnmatchedPartMatch(), false],
    ["absent", undefined, false],
  ])("%s", (_name, match, expected) => {
    expect(isMappedMatch(match)).toBe(expected);
  });
});

describe("summarizeMatches", () => {
  it("counts mapped, exactly matched and active instances", () => {
    const p = project(
      [
        ["M", part("M", { match: matched })],
        ["P", part("P", { match: partial })],
        ["H", part("H", { match: createManualPartMatch("H") })],
        ["N", part("N")],
      ],
      [
        instance("U1", "M"),
        instance("U2", "M", { active: false }),
        instance("U3", "P"),
        instance("U4", "H", { active: false }),
        instance("U5", "N"),
        instance("U6", "constructor"),
      ],
    );
    expect(summarizeMatches(p)).toEqual({ instances: 6, mapped: 4, unmapped: 2, matched: 2, active: 4 });
  });

  it("counts nothing without a project", () => {
    expect(summarizeMatches(null)).toEqual({ instances: 0, mapped: 0, unmapped: 0, matched: 0, active: 0 });
  });
});
