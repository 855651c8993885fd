import { describe, expect, it } from "vitest";
import { basename } from "./basename";

describe("basename", () => {
  it.each([
    ["C:\\boards\\demo.emn", "demo.emn"],
    ["/home/u/board.ovproj", "board.ovproj"],
    ["C:\\mixed/dir\\part.emp", "part.emp"],
    ["plain.txt", "plain.txt"],
    ["/home/u/folder/", ""],
    ["", ""],
  ])("%j -> %j", (path, expected) => {
    expect(basename(path)).toBe(expected);
  });
});
