import { describe, expect, it } from "vitest";
import { basename, folderOfPath } from "./basename";

describe("basename", () => {
  it.each([
    ["C:\\boards\\demo.emn", "demo.emn"],
    ["/home/u/board.ovproj", "board.ovproj"],
    ["C:\\mixed/dir\\part.emp", "part.emp"],
    ["plain.txt", "plain.txt"],
    ["/home/u/folder/", ""],
    ["", ""],
    ["/home/u/.ostravane/thermal-models/u1.xml", "u1.xml"],
    ["C:\\Users\\u\\.ostravane\\thermal-models\\u1.ecxml", "u1.ecxml"],
  ])("%j -> %j", (path, expected) => {
    expect(basename(path)).toBe(expected);
  });
});

describe("folderOfPath", () => {
  it.each([
    ["/home/ana/shots/board.png", "/home/ana/shots"],
    ["/home/u/Part Library.xlsx", "/home/u"],
    ["C:\\Users\\ana\\board.png", "C:\\Users\\ana"],
    ["C:\\Users/ana\\board.png", "C:\\Users/ana"],
    ["/home/ana/shots/", "/home/ana"],
    ["/home/u/dir//", "/home/u"],
    ["C:\\Users\\u\\dir\\\\", "C:\\Users\\u"],
    ["/board.png", null],
    ["\\board.png", null],
    ["board.png", null],
    ["/", null],
    ["", null],
  ])("the folder of %j is %j", (path, folder) => {
    expect(folderOfPath(path)).toBe(folder);
  });
});
