import { describe, expect, it } from "vitest";
import type { EmnSectionBlock } from "../model/importedSources";
import { splitEmnSections } from "./emn";
import { buildKeptBoardSections } from "./sections";

const blocksOf = (...lines: string[]): EmnSectionBlock[] => splitEmnSections(lines.join("\n")).sectionBlocks;

describe("buildKeptBoardSections", () => {
  it("keeps each occurrence with its header record and owner, in kind order", () => {
    const blocks = blocksOf(
      ".PLACE_REGION UNOWNED",
      'TOP "group one"',
      "0 0 0 0",
      "0 10 0 0",
      ".END_PLACE_REGION",
      ".PLACE_KEEPOUT MCAD",
      "BOTH 0.0",
      "0 1 1 0",
      "0 2 2 360",
      ".END_PLACE_KEEPOUT",
      ".ROUTE_KEEPOUT ECAD",
      "ALL",
      "0 1 1 0",
      ".END_ROUTE_KEEPOUT",
      ".PLACE_KEEPOUT ECAD",
      "TOP 300.0",
      "0 5 5 0",
      ".END_PLACE_KEEPOUT",
      ".VIA_KEEPOUT",
      "0 3 4 0",
      ".END_VIA_KEEPOUT",
      ".ROUTE_OUTLINE",
      "ALL",
      "0 0 0 0",
      ".END_ROUTE_OUTLINE",
    );
    expect(buildKeptBoardSections(blocks, 1)).toEqual([
      { kind: "routeKeepout", owner: "ECAD", lines: ["ALL", "0 1.000000 1.000000 0.000000"] },
      { kind: "placeKeepout", owner: "MCAD", lines: ["BOTH 0.000000", "0 1.000000 1.000000 0.000000", "0 2.000000 2.000000 360.000000"] },
      { kind: "placeKeepout", owner: "ECAD", lines: ["TOP 300.000000", "0 5.000000 5.000000 0.000000"] },
      { kind: "viaKeepout", owner: "UNOWNED", lines: ["0 3.000000 4.000000 0.000000"] },
      { kind: "placeRegion", owner: "UNOWNED", lines: ['TOP "group one"', "0 0.000000 0.000000 0.000000", "0 10.000000 0.000000 0.000000"] },
    ]);
  });

  it("scales outline rows and the keep-out height to millimetres, not the angles", () => {
    const blocks = blocksOf(".PLACE_KEEPOUT MCAD", "TOP 300.0", "0 3700.0 5000.0 0.0", "0 3100.0 2350.0 -90.0", ".END_PLACE_KEEPOUT");
    expect(buildKeptBoardSections(blocks, 0.0254)).toEqual([
      { kind: "placeKeepout", owner: "MCAD", lines: ["TOP 7.620000", "0 93.980000 127.000000 0.000000", "0 78.740000 59.690000 -90.000000"] },
    ]);
  });

  it("leaves out occurrences without lines and keeps raw lines when no row reads", () => {
    const blocks = blocksOf(".VIA_KEEPOUT", "   ", ".END_VIA_KEEPOUT", ".ROUTE_KEEPOUT", "ALL", " odd text ", ".END_ROUTE_KEEPOUT");
    expect(buildKeptBoardSections(blocks, 0.0254)).toEqual([{ kind: "routeKeepout", owner: "UNOWNED", lines: ["ALL", " odd text "] }]);
  });

  it.each([[0], [Number.NaN], [-1]])("treats the scale %d as 1", (scale) => {
    const blocks = blocksOf(".VIA_KEEPOUT", "0 3 4 0", ".END_VIA_KEEPOUT");
    expect(buildKeptBoardSections(blocks, scale)[0].lines).toEqual(["0 3.000000 4.000000 0.000000"]);
  });
});
