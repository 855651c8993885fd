import { describe, expect, it } from "vitest";
import { parseEmn } from "./emn";
import { parseEmpDetailed } from "./emp";
import { buildIdfProject } from "./importProject";

const x = (count: number, unit = "x") => unit.repeat(count);
const HEADER = ['.HEADER', 'BOARD_FILE 3.0 "tool" 2024/01/01.12:00:00 1', '"board" MM', ".END_HEADER"];
const board = (...lines: string[]) => [...HEADER, ...lines].join("\n");
const placement = (pkg: string, pn: string, ref: string) => [".PLACEMENT", `"${pkg}" "${pn}" "${ref}"`, "1 2 0 0 TOP PLACED", ".END_PLACEMENT"];

describe("parseEmn's text bounds", () => {
  it.each([
    ["a line of 10 million characters", board(".BOARD_OUTLINE", x(10_000_000), ".END_BOARD_OUTLINE"), "Line 6 is longer than 4096 characters (10000000)"],
    ["a package over a code's bound", board(...placement(x(257), "PN", "U1")), "Line 1 of the placements: Package is longer than 256 characters (257)"],
    ["a part number over a code's bound", board(...placement("PKG", x(300), "U1")), "Line 1 of the placements: Part number is longer than 256 characters (300)"],
    ["a designator over a code's bound", board(...placement("PKG", "PN", x(257, "\u{1F600}"))), "Line 1 of the placements: Reference designator is longer than 256 characters (257)"],
    ["a hole's association over a code's bound", board(".DRILLED_HOLES", `1 2 3 PTH ${x(400)} PIN ECAD`, ".END_DRILLED_HOLES"), "Line 1 of the drilled holes: Association is longer than 256 characters (400)"],
    // A part number the library would refuse: a NUL would cut it short in the host's texts.
    ["a part number holding a NUL", board(...placement("PKG", "AB\u0000C", "U1")), "Line 1 of the placements: Part number holds a control character (U+0000)"],
    ["a part number holding an escape", board(...placement("PKG", "AB\u001bC", "U1")), "Line 1 of the placements: Part number holds a control character (U+001B)"],
    // One rule for every code: a package, a designator or a hole's words with one are refused alike.
    ["a package holding a NUL", board(...placement("SO\u0000IC", "PN", "U1")), "Line 1 of the placements: Package holds a control character (U+0000)"],
    ["a package holding an escape", board(...placement("\u001b[2JSOIC", "PN", "U1")), "Line 1 of the placements: Package holds a control character (U+001B)"],
    ["a designator holding an escape", board(...placement("PKG", "PN", "U\u001b1")), "Line 1 of the placements: Reference designator holds a control character (U+001B)"],
    ["a hole's owner holding DEL", board(".DRILLED_HOLES", "1 2 3 PTH BOARD PIN EC\u007fAD", ".END_DRILLED_HOLES"), "Line 1 of the drilled holes: Owner holds a control character (U+007F)"],
  ])("refuses %s, naming it, and reads nothing else", (_what, file, refusal) => {
    const result = parseEmn(file);
    expect(result.refusal).toBe(refusal);
    expect(result).toMatchObject({ components: [], outlineLoops: [], holes: [], sectionBlocks: [] });
    expect(result.diagnostics).toBeUndefined();
  });

  it("reads texts at their bounds, counted in characters", () => {
    const result = parseEmn(board(...placement(x(256), x(256, "\u{1F600}"), x(256)), ".BOARD_OUTLINE", `0 0 0 0 ${x(4086)}`, ".END_BOARD_OUTLINE"));
    expect(result.refusal).toBeUndefined();
    expect(result.components[0]).toMatchObject({ packageType: x(256), partNumber: x(256, "\u{1F600}"), refDes: x(256) });
  });
});

describe("parseEmpDetailed's text bounds", () => {
  const block = (definition: string) => [".ELECTRICAL", definition, "0 0 0 0", ".END_ELECTRICAL"].join("\n");
  it.each([
    ["a line over the bound of any text", block(`"PKG" "PN" MM 1 ${x(5000)}`), `Line 2 is longer than 4096 characters (${`"PKG" "PN" MM 1 `.length + 5000})`],
    ["a package over a code's bound", block(`"${x(257)}" "PN" MM 1`), "Line 2: Package is longer than 256 characters (257)"],
    ["a part number over a code's bound", block(`"PKG" "${x(1000)}" MM 1`), "Line 2: Part number is longer than 256 characters (1000)"],
    ["a part number holding a NUL", block(`"PKG" "AB\u0000" MM 1`), "Line 2: Part number holds a control character (U+0000)"],
    ["a package holding a NUL", block(`"PK\u0000G" "AB" MM 1`), "Line 2: Package holds a control character (U+0000)"],
    ["a package holding an escape", block(`"PKG\u001b" "AB" MM 1`), "Line 2: Package holds a control character (U+001B)"],
  ])("refuses %s, naming it", (_what, file, refusal) => {
    expect(parseEmpDetailed(file)).toMatchObject({ components: [], diagnostics: [], refusal });
  });
});

describe("buildIdfProject of a file with a text over its bound", () => {
  it.each([
    ["board", { emnText: board(...placement("PKG", x(10_000_000), "U1")), empText: null }, `The board file is not read: Line 6 is longer than 4096 characters (${`"PKG" "" "U1"`.length + 10_000_000}).`],
    ["library", { emnText: board(...placement("PKG", "PN", "U1")), empText: [".ELECTRICAL", `"PKG" "${x(300)}" MM 1`, ".END_ELECTRICAL"].join("\n") }, "The library file is not read: Line 2: Part number is longer than 256 characters (300)."],
  ])("throws, naming the %s file and where, before building anything", (_which, texts, message) => {
    expect(() => buildIdfProject({ ...texts, emnFileName: "b.emn" })).toThrow(message);
  });
});
