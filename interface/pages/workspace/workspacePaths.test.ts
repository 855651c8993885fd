import { describe, expect, it } from "vitest";
import {
  bulkDeleteDescription,
  displayPath,
  fileNameProblem,
  parseTags,
  projectFileName,
  samePath,
  siblingPath,
  suggestedDuplicateName,
} from "./workspacePaths";

describe("displayPath", () => {
  it.each([
    ["\\\\?\\UNC\\server\\share\\a.ovproj", "\\\\server\\share\\a.ovproj"],
    ["\\\\?\\C:\\p\\a.ovproj", "C:\\p\\a.ovproj"],
    ["/home/u/a.ovproj", "/home/u/a.ovproj"],
    ["", ""],
  ])("%s is shown as %s", (path, shown) => {
    expect(displayPath(path)).toBe(shown);
  });
});

describe("projectFileName", () => {
  it.each([
    ["", ""],
    ["b", "b.ovproj"],
    ["b.OVPROJ", "b.OVPROJ"],
    ["b.ovproj", "b.ovproj"],
    ["b.ovproj.bak", "b.ovproj.bak.ovproj"],
  ])("%s gives %s", (name, file) => {
    expect(projectFileName(name)).toBe(file);
  });
});

describe("siblingPath", () => {
  it.each([
    ["\\\\?\\C:\\p\\a.ovproj", "b.ovproj", "\\\\?\\C:\\p\\b.ovproj"],
    ["/home/u/a.ovproj", "b.ovproj", "/home/u/b.ovproj"],
    ["C:\\p/sub\\a.ovproj", "b.ovproj", "C:\\p\\sub\\b.ovproj"],
    ["a.ovproj", "b.ovproj", "b.ovproj"],
    ["/a.ovproj", "b.ovproj", "/b.ovproj"],
  ])("%s with %s gives %s", (path, name, sibling) => {
    expect(siblingPath(path, name)).toBe(sibling);
  });
});

describe("suggestedDuplicateName", () => {
  it.each([
    ["/p/board.OVPROJ", "board_copy.ovproj"],
    ["/p/board.ovproj", "board_copy.ovproj"],
    ["/p/board", "board_copy.ovproj"],
    ["C:\\p\\board.ovproj", "board_copy.ovproj"],
  ])("%s suggests %s", (path, name) => {
    expect(suggestedDuplicateName(path)).toBe(name);
  });

  // Stems of 250 bytes: the suggestion loses whole characters of the stem, never the suffix,
  // and stays within the 255 bytes a file name may hold.
  const bytes = (text: string) => new TextEncoder().encode(text).length;
  it.each([
    ["one-byte", "a".repeat(250), "a".repeat(243) + "_copy.ovproj", 255],
    ["two-byte", "\u00e9".repeat(125), "\u00e9".repeat(121) + "_copy.ovproj", 254],
    ["three-byte", "x" + "\u677f".repeat(83), "x" + "\u677f".repeat(80) + "_copy.ovproj", 253],
    ["four-byte", "\u{1F600}".repeat(62) + "ab", "\u{1F600}".repeat(60) + "_copy.ovproj", 252],
  ])("a 250-byte stem of %s characters is shortened to fit", (_kind, stem, name, length) => {
    expect(bytes(stem)).toBe(250);
    expect(suggestedDuplicateName(`/p/${stem}.ovproj`)).toBe(name);
    expect(bytes(name)).toBe(length);
  });
});

describe("fileNameProblem", () => {
  it.each([
    ["b", null],
    ["b.ovproj", null],
    ["..b", null],
    ["sub/b", '"sub/b" is not a file name: folder separators are not allowed'],
    ["..\\b", '"..\\b" is not a file name: folder separators are not allowed'],
    [".", '"." is not a file name'],
    ["..", '".." is not a file name'],
  ])("%s: %s", (name, problem) => {
    expect(fileNameProblem(name)).toBe(problem);
  });
});

describe("samePath", () => {
  it.each([
    ["/p/a.ovproj", "/p/a.ovproj", true],
    ["/p/A.ovproj", "/p/a.ovproj", false],
    [null, "/p/a.ovproj", false],
    [null, null, false],
  ])("%s and %s: %s", (a, b, same) => {
    expect(samePath(a, b)).toBe(same);
  });
});

describe("parseTags", () => {
  it.each([
    ["critical, power, cpu", ["critical", "power", "cpu"]],
    [" a ,, b ,a", ["a", "b", "a"]],
    ["", []],
    [" , ", []],
  ])("%j gives %j", (field, tags) => {
    expect(parseTags(field)).toEqual(tags);
  });
});

describe("bulkDeleteDescription", () => {
  it.each([
    [1, "Delete 1 selected project file and remove them from the workspace index. This cannot be undone."],
    [3, "Delete 3 selected project files and remove them from the workspace index. This cannot be undone."],
  ])("%d", (count, text) => {
    expect(bulkDeleteDescription(count)).toBe(text);
  });
});
