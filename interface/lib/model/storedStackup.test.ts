import { describe, expect, it } from "vitest";
import { buildDefaultStackup } from "../stackup/stackup";
import { isBoardStackup } from "./storedStackup";

describe("isBoardStackup", () => {
  const valid = buildDefaultStackup(1.6);
  it("accepts the default stackup and one without total", () => {
    expect(isBoardStackup(valid)).toBe(true);
    expect(isBoardStackup({ source: "matrix", layers: [], warnings: [] })).toBe(true);
  });

  it("accepts the paste layers an ODB++ import gives", () => {
    expect(isBoardStackup({ source: "matrix", layers: [{ id: "1", name: "TOP_PASTE", order: 1, type: "paste" }], warnings: [] })).toBe(true);
  });

  it.each<[string, unknown]>([
    ["null", null],
    ["an array", []],
    ["an unknown source", { ...valid, source: "guess" }],
    ["a total of null", { ...valid, totalThickness: null }],
    ["a non-text warning", { ...valid, warnings: [1] }],
    ["no layers", { source: "user", warnings: [] }],
    ["a layer of unknown type", { ...valid, layers: [{ ...valid.layers[0], type: "copper" }] }],
    ["a layer with an unknown side", { ...valid, layers: [{ ...valid.layers[0], side: "MIDDLE" }] }],
    ["a layer without name", { ...valid, layers: [{ id: "x", order: 1, type: "signal" }] }],
    ["a layer with a text thickness", { ...valid, layers: [{ ...valid.layers[0], thickness: "0.1" }] }],
    ["a layer with a null er", { ...valid, layers: [{ ...valid.layers[0], er: null }] }],
  ])("refuses %s", (_, value) => {
    expect(isBoardStackup(value)).toBe(false);
  });
});
