import { describe, expect, it } from "vitest";
import { basename } from "./path";

describe("basename", () => {
  it.each([
    ["C:\\boards\\demo.emn", "demo.emn"],
    ["/home/u/board.ovproj", "board.ovproj"],
    ["/home/u/folder/", "folder"],
    ["plain.txt", "plain.txt"],
    ["", ""],
  ])("%s -> %s", (path, expected) => {
    expect(basename(path)).toBe(expected);
  });
});
