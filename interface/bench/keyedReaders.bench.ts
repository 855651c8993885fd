// The page's readers of the instance map after one edit of a large project: the status bar
// and its texts, the STEP dialog's counts, the export menu's "is there a board", the
// component list's items, the 2D view's same-part-number selection, the power written back
// to the library, the canvas selectors and the library sync's key. One placement's power is
// typed in (`updateInstances`), then each reader runs once on the project it gives, as the
// page runs them when the store changes. Node's engine is not the web view's, so the figures
// show where the time goes, not the window's. Run with `npm run bench:keyed-readers`
// (COUNT=200000 for a smaller board).

import { afterAll, bench, describe } from "vitest";
import { mappingCounts, mappingTexts, sourceLabel, totalHeatText } from "../components/shell/statusBarText";
import { updateInstances } from "../lib/componentList/instanceEdits";
import { buildComponentListItems } from "../lib/componentList/items";
import { buildIdfProject } from "../lib/idf/importProject";
import { librarySyncKey } from "../lib/matching/librarySync";
import { summarizeMatches } from "../lib/matching/matchSummary";
import { countCanvasInstances, selectCanvasInstances, type CanvasFilter } from "../lib/model/canvas";
import { keyedKeys, keyedValues } from "../lib/model/types";
import { powerToStore } from "../lib/propertyEditor/writeBack";
import { selectSamePartNumber } from "../lib/view2d/selectionEdits";
import { syntheticIdf } from "./idfImport/syntheticIdf.mjs";
import { machineReferenceMs } from "../testSupport/bench/machineReference";

const COUNT = Number(process.env.COUNT ?? 1_000_000);
const { emn, emp } = syntheticIdf(COUNT);
const { project } = buildIdfProject({ emnText: emn, emnFileName: "board.emn", empText: emp });
let edited = project;
const picked = `U${Math.ceil(COUNT / 3)}`;
const partKey = project.instances[picked].partId;
const canvas: CanvasFilter = { showActiveOnly: false, viewMode: "2d", sideFilter: null };

// The components' own readers (the status bar's list, the STEP dialog's and the export menu's
// counts) are timed as they read now and, beside, as they read before: the engine's listing.
const READERS: [string, () => unknown][] = [
  ["the edit: one placement's power typed in (`updateInstances`)", () => (edited = updateInstances(project, [`U${Math.ceil(COUNT / 2)}`], { powerDissipationW: 2.5 }))],
  ["status bar: its instance list, mapping and heat texts", () => {
    const instances = keyedValues(edited.instances);
    return [mappingTexts(mappingCounts(edited)), totalHeatText(instances), instances.length];
  }],
  ["before, status bar: `Object.values` of the map, mapping and heat texts", () => {
    const instances = Object.values(edited.instances);
    return [mappingTexts(mappingCounts(edited)), totalHeatText(instances), instances.length];
  }],
  ["status bar: source label (`sourceLabel`, no file name)", () => sourceLabel({ ...edited, metadata: {} }, null)],
  ["STEP dialog: all placements' count; the export menu's \"is there a board\"", () => keyedKeys(edited.instances).length > 0],
  ["before, the count: `Object.keys(...).length`", () => Object.keys(edited.instances).length > 0],
  ["STEP dialog: canvas count (`countCanvasInstances`)", () => countCanvasInstances(edited, canvas)],
  ["component list items (`buildComponentListItems`)", () => buildComponentListItems(edited)],
  ["2D view: same part number (`selectSamePartNumber`)", () => selectSamePartNumber(edited, picked, [], null)],
  ["Update Part Library: power (`powerToStore`)", () => powerToStore(edited, partKey, { ...project.parts[partKey], defaultPowerW: undefined })],
  ["STEP export: canvas instances (`selectCanvasInstances`)", () => selectCanvasInstances(edited, canvas)],
  ["match summary (`summarizeMatches`)", () => summarizeMatches(edited)],
  ["library sync key (`librarySyncKey`)", () => librarySyncKey("board.emn", edited)],
];

const rows: string[] = [];

describe(`readers of ${COUNT.toLocaleString("en-US")} placements after one edit`, () => {
  const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
  for (const [label, read] of READERS) {
    let done = false;
    bench(label, () => {
      if (done) return;
      done = true;
      const start = performance.now();
      read();
      rows.push(`| ${label} | ${(performance.now() - start).toFixed(0)} |`);
    }, once);
  }
});

afterAll(() => {
  const reference = machineReferenceMs();
  console.log(
    [
      "",
      `| reader, after one edit (${COUNT.toLocaleString("en-US")} placements) | ms |`,
      "|---|---:|",
      ...rows,
      "",
      `machine reference: 10^7 integer additions in ${reference.toFixed(1)} ms`,
    ].join("\n"),
  );
});
