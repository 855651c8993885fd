import { describe, expect, it } from "vitest";
import { encodeText } from "../archive/archiveEntry";
import { readOdbLayerFeatures } from "./layerFeatures";

const features = (lines: string[]) => [{ path: "job/steps/pcb/layers/top/features", data: encodeText(lines.join("\n")) }];

describe("readOdbLayerFeatures", () => {
  it.each([
    ["pads and traces only", ["UNITS=MM", "P 1 1 r100", "P 9 1 r100", "L 1 9 9 9 r50"], 0, 2, 1],
    ["a surface beside pads", ["UNITS=MM", "P 1 1 r100", "S P 0", "OB 2 2 I", "OS 6 2", "OS 6 6", "OE", "SE"], 1, 1, 0],
  ])("reads %s", (_, lines, polygons, pads, traces) => {
    const top = readOdbLayerFeatures(features(lines)).get("top");
    expect([top?.polygons.length, top?.pads.length, top?.lines.length]).toEqual([polygons, pads, traces]);
  });

  it("scales inch files to millimetres", () => {
    const top = readOdbLayerFeatures(features(["UNITS=INCH", "P 1 2 r10", "S P 0", "OB 0 0 I", "OS 1 0", "OS 1 1", "OE", "SE"])).get("top");
    expect(top?.pads[0]).toMatchObject({ x: 25.4, y: 50.8 });
    expect(top?.polygons[0]?.[1]).toMatchObject({ x: 25.4, y: 0 });
  });
});
