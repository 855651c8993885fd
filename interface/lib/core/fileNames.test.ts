import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { fileNameWithin, MAX_FILE_NAME_BYTES, outputFileName, sourceStem } from "./fileNames";

// The table the native STEP export's tests read too: its product and board solids are named
// by the stem the proposed file takes.
const stemTable = JSON.parse(readFileSync(fixturePath("cases/source_stem_cases.json"), "utf8")) as {
  cases: { name: string | null; stem: string }[];
};

describe("sourceStem", () => {
  it.each(stemTable.cases)("$name gives $stem", ({ name, stem }) => {
    expect(sourceStem(name, "project")).toBe(stem);
  });

  it("falls back to the given text", () => {
    expect(sourceStem(".emn", "ostravane_project")).toBe("ostravane_project");
  });
});

describe("fileNameWithin", () => {
  const bytes = (text: string) => new TextEncoder().encode(text).length;

  it("keeps a short name as it is", () => {
    expect(fileNameWithin("board", "_cleaned.ecxml")).toBe("board_cleaned.ecxml");
  });

  it.each([
    ["a 234-character board name with a dated project suffix", "b".repeat(234), "_20261216_221700_12.ovproj"],
    ["a 300-character name", "x".repeat(300), "_layer_map.zip"],
    ["characters of three bytes, never cut in half", "電".repeat(100), "_cleaned_idf.zip"],
  ])("shortens the stem of %s, never the suffix", (_name, stem, suffix) => {
    const name = fileNameWithin(stem, suffix);
    expect(bytes(name)).toBeLessThanOrEqual(MAX_FILE_NAME_BYTES);
    expect(name.endsWith(suffix)).toBe(true);
    expect(stem.startsWith(name.slice(0, -suffix.length))).toBe(true);
    expect(name.length - suffix.length).toBeGreaterThan(0);
    expect(name).not.toMatch(/\uFFFD/);
  });
});

describe("outputFileName", () => {
  it("takes the stem by the one rule and keeps the name within the limit", () => {
    expect(outputFileName("board.tar.gz", "_cleaned.ecxml", "project")).toBe("board_cleaned.ecxml");
    expect(outputFileName(".emn", ".step", "project")).toBe("project.step");
    expect(outputFileName(`${"p".repeat(260)}.emn`, ".step", "project")).toBe(`${"p".repeat(250)}.step`);
  });
});
