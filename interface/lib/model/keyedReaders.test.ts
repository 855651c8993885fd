// The readers of a project's instance map that list it take the kept key list (`keyedKeys`,
// `keyedValues`) where an import or an edit handed one on. Each must answer for such a map
// what it answers for the same map built plainly, in the same order; integer-like
// designators ("1", "42") are the ones an order kept as put in would get wrong.
import { describe, expect, it } from "vitest";
import { buildComponentListItems } from "../componentList/items";
import { summarizeMatches } from "../matching/matchSummary";
import { powerToStore } from "../propertyEditor/writeBack";
import { selectSamePartNumber } from "../view2d/selectionEdits";
import { countCanvasInstances, selectCanvasInstances } from "./canvas";
import type { ComponentInstance, KeyedRecord, PartDefinition, ProjectPayload } from "./types";
import { createEmptyProject, mapKeyedValues, rememberBuiltEntries, setOwn } from "./types";

// Designators in the order a board file lists them; "1" comes after "R1" there but first in the map.
const PLACEMENTS: [refDes: string, partId: string, power: number | undefined, side: string, active: boolean][] = [
  ["R1", "res", 0.5, "TOP", true],
  ["42", "cap", undefined, "BOTTOM", true],
  ["C10", "cap", 0.1, "TOP", false],
  ["1", "res", 0.25, "BOTTOM", true],
  ["__proto__", "res", undefined, "TOP", true],
  ["7", "none", 1, "TOP", true],
];

const PARTS: KeyedRecord<PartDefinition> = {
  res: { partNumber: "RC0603", match: { status: "matched" } } as PartDefinition,
  cap: { partNumber: "GRM155" } as PartDefinition,
};

function instancesOf(): { record: KeyedRecord<ComponentInstance>; keys: string[]; values: ComponentInstance[] } {
  const record: KeyedRecord<ComponentInstance> = {};
  const keys = PLACEMENTS.map(([refDes]) => refDes);
  const values = PLACEMENTS.map(([refDes, partId, power, side, active]): ComponentInstance => ({
    refDes, partId, x: 0, y: 0, rotation: 0, side, active, visible: true, ...(power === undefined ? {} : { powerDissipationW: power }),
  }));
  keys.forEach((key, index) => setOwn(record, key, values[index]));
  return { record, keys, values };
}

function projectWith(instances: KeyedRecord<ComponentInstance>): ProjectPayload {
  return { ...createEmptyProject(), parts: PARTS, instances };
}

/** The same placements as a plain map, as the import remembered them, and as an edit of one power handed them on. */
function projects(): [string, ProjectPayload][] {
  const plain = instancesOf().record;
  const remembered = instancesOf();
  rememberBuiltEntries(remembered.record, remembered.keys, remembered.values);
  const edited = mapKeyedValues(instancesOf().record, (instance) => (instance.refDes === "C10" ? { ...instance, powerDissipationW: 0.1 } : instance));
  return [["plain", projectWith(plain)], ["remembered", projectWith(remembered.record)], ["edited", projectWith(edited)]];
}

describe("readers of a kept instance map", () => {
  it.each<[string, (project: ProjectPayload) => unknown]>([
    ["the component list's items", (project) => buildComponentListItems(project)],
    ["the same-part-number selection", (project) => selectSamePartNumber(project, "R1", [], null)],
    ["the power written back to the library", (project) => powerToStore(project, "res", PARTS.res)],
    ["the canvas instances, in their order", (project) => Object.entries(selectCanvasInstances(project, { showActiveOnly: true, viewMode: "2d", sideFilter: "top" }))],
    ["the canvas count", (project) => countCanvasInstances(project, { showActiveOnly: false, viewMode: "3d", sideFilter: null })],
    ["the match summary", (project) => summarizeMatches(project)],
  ])("%s come out as for a plain map", (_name, read) => {
    const [[, plain], ...kept] = projects();
    const expected = read(plain);
    for (const [, project] of kept) expect(read(project)).toEqual(expected);
  });

  it("take the first power in the map's order, an integer-like designator's first", () => {
    for (const [, project] of projects()) expect(powerToStore(project, "res", PARTS.res)).toBe(0.25);
  });
});
