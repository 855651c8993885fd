import { describe, expect, it } from "vitest";
import { fileNameWithin, MAX_FILE_NAME_BYTES, outputFileName, sourceStem } from "./fileNames";

describe("sourceStem", () => {
  it.each<[string | null | undefined, string]>([
    ["board.emn", "board"],
    ["board.tar.gz", "board"],
    ["job.TAR.GZ", "job"],
    ["job.tgz", "job"],
    ["main.board.emn", "main.board"],
    ["D:\\pcb\\main.emn", "main"],
    ["/home/u/demo.zip", "demo"],
    ["board", "board"],
    // Never a hidden name: the stem would start with a full stop, or be empty.
    [".emn", "project"],
    [".tar.gz", "project"],
    ["..hidden.emn", "hidden"],
    ["  ", "project"],
    [null, "project"],
  ])("%j gives %j", (name, stem) => {
    expect(sourceStem(name, "project")).toBe(stem);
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
