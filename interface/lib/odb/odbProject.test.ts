import { describe, expect, it } from "vitest";
import { matchProjectToLibrary } from "../matching/matchParts";
import { previewFromEntries } from "./preview";
import { buildOdbProject } from "./odbProject";
import { entriesOf } from "../../testSupport/odb/testEntries";
import { record } from "../../testSupport/matching/testFixtures";

// A product in the style of Allegro's (through the format owner's viewer): every CMP record
// names its part "???" and the real name follows as the property PART_NAME.
const ALLEGRO_STYLE = {
  "job/misc/info": "UNITS=INCH\nSAVE_APP=Hand-written in the Allegro style\n",
  "job/matrix/matrix": "LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=TOP\n}\n",
  "job/steps/pcb/profile": "UNITS=INCH\nOB 0 0 I\nOS 1 0\nOS 1 0.5\nOS 0 0.5\nOE\n",
  "job/steps/pcb/eda/data": [
    "UNITS=INCH",
    "# PKG 0",
    "PKG CAP0402 0.02 -0.02 -0.01 0.02 0.01",
    "# PKG 1",
    "PKG HDR46 0.1 -0.05 -1.2 0.05 1.2",
    "",
  ].join("\n"),
  "job/steps/pcb/layers/comp_+_top/components": [
    "UNITS=INCH",
    "CMP 0 0.1 0.1 0.0 N C1 ??? ;1=2",
    "PRP PART_NAME 'CAP_0.1UF_0402'",
    "CMP 0 0.2 0.1 0.0 N C2 ??? ;1=2",
    "PRP PART_NAME 'CAP_0.1UF_0402'",
    "CMP 0 0.3 0.1 0.0 N C3 ??? ;1=2",
    "PRP PART_NAME 'CAP_10UF_0402'",
    "CMP 1 0.775 0.075 0.0 N P9 ??? ;1=2",
    "PRP PART_NAME 'HDR_46_F_2_0.1_0.1'",
    "CMP 0 0.4 0.1 0.0 N C4 ?",
    "",
  ].join("\n"),
};

describe("buildOdbProject", () => {
  const { project } = buildOdbProject(previewFromEntries(entriesOf(ALLEGRO_STYLE), "raw"), "job.tgz");
  const partNumberOf = (ref: string) => project.parts[project.instances[ref].partId].partNumber;

  it("names each part by its PART_NAME where the record writes ???, and a part named by nothing after its designator", () => {
    expect(["C1", "C2", "C3", "P9", "C4"].map(partNumberOf)).toEqual(["CAP_0.1UF_0402", "CAP_0.1UF_0402", "CAP_10UF_0402", "HDR_46_F_2_0.1_0.1", "C4"]);
    expect(Object.keys(project.parts)).toHaveLength(4);
  });

  it("gives a library power to the instances of its part alone after a sync, not to the whole board", () => {
    const synced = matchProjectToLibrary(project, [record("CAP_0.1UF_0402", { power: 0.8 })]);
    const powers = Object.fromEntries(Object.entries(synced.instances).map(([ref, instance]) => [ref, instance.powerDissipationW]));
    expect(powers).toEqual({ C1: 0.8, C2: 0.8, C3: undefined, P9: undefined, C4: undefined });
  });
});

describe("buildOdbProject of a product without a profile", () => {
  const withoutProfile = Object.fromEntries(Object.entries(ALLEGRO_STYLE).filter(([path]) => path !== "job/steps/pcb/profile"));

  it("measures the board by its placements, however many there are", () => {
    const preview = previewFromEntries(entriesOf(withoutProfile), "raw");
    const [first] = preview.components;
    // As many placements as a large board has: more than one call may spread over the stack.
    const spread = Array.from({ length: 250_000 }, (_, i) => ({ ...first, refDes: `R${i}`, x: (i % 500) * 0.2, y: Math.floor(i / 500) * 0.1 }));
    const { project } = buildOdbProject({ ...preview, pcbStats: { ...preview.pcbStats, width: 0, height: 0 }, components: spread }, "job.tgz");
    expect(project.board.stats?.width).toBeCloseTo(99.8, 6);
    expect(project.board.stats?.height).toBeCloseTo(49.9, 6);
  });
});
