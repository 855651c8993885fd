import { describe, expect, it } from "vitest";
import { previewFromEntries } from "./preview";
import { withShownIssueTexts } from "./previewTextBounds";
import { entriesOf } from "../../testSupport/odb/testEntries";

const x = (count: number) => "x".repeat(count);
const BOARD = {
  "job/misc/info": "UNITS=MM\n",
  "job/matrix/matrix": "LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=TOP\n}\n",
  "job/steps/pcb/profile": "UNITS=MM\nOB 0 0 I\nOS 30 0\nOS 30 20\nOS 0 20\nOE\n",
  "job/steps/pcb/layers/comp_+_top/components": "UNITS=MM\nCMP 0 10 5 90 N R1 RES_0603\n",
};
const components = (text: string) => ({ ...BOARD, "job/steps/pcb/layers/comp_+_top/components": `UNITS=MM\n${text}` });

describe("previewFromEntries's text bounds", () => {
  it.each([
    ["a part number of 10 million characters", components(`CMP 0 10 5 90 N R1 ${x(10_000_000)}\n`), "Component R1: Part number is longer than 256 characters (10000000)"],
    ["a designator over a code's bound", components(`CMP 0 10 5 90 N ${x(300)} RES_0603\n`), `Component ${x(60)}\u2026: Reference designator is longer than 256 characters (300)`],
    ["a package over a code's bound", components(`CMP 0 10 5 90 N R1 RES_0603\nPRP PACKAGE_NAME '${x(257)}'\n`), "Component R1: Package is longer than 256 characters (257)"],
    [
      "a layer name over a code's bound",
      { ...BOARD, "job/matrix/matrix": `LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=${x(400)}\n}\n` },
      "Stackup layer 1: Name is longer than 256 characters (400)",
    ],
    // Every code is held to one rule: no control character, as the IDF reader and the part library hold them.
    ["a part number holding an escape", components("CMP 0 10 5 90 N R1 RES\u001b0603\n"), "Component R1: Part number holds a control character (U+001B)"],
    ["a designator holding an escape, shown by its code", components("CMP 0 10 5 90 N R\u001b1 RES_0603\n"), "Component R\\u001B1: Reference designator holds a control character (U+001B)"],
    ["a package holding a NUL", components("CMP 0 10 5 90 N R1 RES_0603\nPRP PACKAGE_NAME 'SO\u0000IC'\n"), "Component R1: Package holds a control character (U+0000)"],
  ])("refuses an archive holding %s, naming it", (_what, files, problem) => {
    expect(() => previewFromEntries(entriesOf(files), "raw")).toThrow(`The archive is not read: ${problem}.`);
  });

  it("reads a product whose texts are at their bounds", () => {
    const preview = previewFromEntries(entriesOf(components(`CMP 0 10 5 90 N ${x(256)} ${x(256)}\n`)), "raw");
    expect(preview.components.map((c) => [c.refDes.length, c.partNumber.length])).toEqual([[256, 256]]);
  });
});

describe("withShownIssueTexts", () => {
  it("cuts a quoted line and a message longer than any text at that bound, and leaves others as they are", () => {
    const issue = { level: "warning" as const, code: "C", message: x(5000), line: x(10_000_000) };
    const shown = withShownIssueTexts(issue);
    expect([shown.message.length, shown.line?.length, shown.line?.endsWith("\u2026")]).toEqual([4097, 4097, true]);
    const short = { level: "info" as const, code: "C", message: "m", line: "l" };
    expect(withShownIssueTexts(short)).toBe(short);
  });
});
