import { describe, expect, it } from "vitest";
import { findOdbLayer } from "./layerMask";

describe("findOdbLayer", () => {
  const layers = ["comp_+_top", "signal_1", "top_paste", "gnd"];
  it.each([
    ["Signal 1", "signal_1"],
    ["GND", "gnd"],
    // No layer is named top: the first whose name holds it, in the product's order.
    ["top", "comp_+_top"],
    ["inner 7", undefined],
    // A name of nothing but marks is no name: it is matched to no layer, not to the first.
    ["--", undefined],
    ["", undefined],
  ])("finds the product's layer of %j: %s", (name, expected) => {
    expect(findOdbLayer(name, layers)).toBe(expected);
  });
});
