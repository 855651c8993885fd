import { describe, expect, it } from "vitest";
import { parseColourText } from "./colourText";

describe("parseColourText", () => {
  it.each([
    ["#fbbf24", [251, 191, 36, 255]],
    ["#FBBF24", [251, 191, 36, 255]],
    ["#000", [0, 0, 0, 255]],
    ["#abc", [170, 187, 204, 255]],
    [" #d38b2f ", [211, 139, 47, 255]],
    ["rgba(66, 133, 244, 1)", [66, 133, 244, 255]],
    ["rgba(148, 163, 184, 0.9)", [148, 163, 184, 230]],
    ["rgb(1,2,3)", [1, 2, 3, 255]],
    ["rgb(300, -4, 2.6)", [255, 0, 3, 255]],
    ["hsla(220, 90%, 55%, 0.95)", [37, 106, 244, 242]],
    ["hsla(0, 90%, 55%, 0.95)", [244, 37, 37, 242]],
    ["hsla(88, 90%, 55%, 0.95)", [147, 244, 37, 242]],
    ["red", null],
    ["#12345", null],
    ["#12345g", null],
    ["rgba(1, 2)", null],
    ["rgb(1, 2, x)", null],
  ])("reads %s", (text, expected) => {
    expect(parseColourText(text)).toEqual(expected);
  });
});
