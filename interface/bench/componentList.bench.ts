// The component list over 50 000 instances of 2 000 parts: what a keystroke in its search
// field costs on the main thread (filter, group, sort, flat rows), and what a change of the
// project costs (items and their text ranks rebuilt). Aim: a keystroke under 50 ms.
// Run with `npm run bench:component-list`.

import { bench, describe } from "vitest";
import { buildComponentListItems, buildComponentRows, displayedRefDes, indexComponentItems, type ComponentListView } from "../lib/componentList";
import { createDefaultPartThermal } from "../lib/matching/partThermal";
import type { ProjectPayload } from "../lib/model/types";
import { createEmptyProject, setOwn } from "../lib/model/types";

const INSTANCE_COUNT = 50_000;
const PART_COUNT = 2_000;
const AIM_MS = 50;
const PREFIXES = ["C", "R", "U", "L", "D", "Q", "J", "TP"];

function boardProject(): ProjectPayload {
  const project = createEmptyProject();
  for (let p = 0; p < PART_COUNT; p++) {
    setOwn(project.parts, `PN-${p}::PKG`, {
      partNumber: p % 97 === 0 ? "" : `PN-${String(p).padStart(5, "0")}`,
      description: `Part ${p} ${p % 3 === 0 ? "capacitor" : "resistor"}`,
      packageType: `PKG${p % 40}`,
      thermal: createDefaultPartThermal(),
    });
  }
  for (let i = 0; i < INSTANCE_COUNT; i++) {
    const refDes = `${PREFIXES[i % PREFIXES.length]}${i + 1}`;
    setOwn(project.instances, refDes, {
      refDes,
      partId: `PN-${(i * 7) % PART_COUNT}::PKG`,
      x: i % 500,
      y: Math.floor(i / 500),
      rotation: 0,
      side: i % 2 ? "TOP" : "BOTTOM",
      powerDissipationW: i % 4 === 0 ? undefined : (i % 13) / 10,
      active: i % 5 !== 0,
      visible: true,
    });
  }
  return project;
}

const project = boardProject();
const collator = new Intl.Collator();
const index = indexComponentItems(buildComponentListItems(project), collator);
const someExpanded = new Set(["PN-00010", "PN-00500", "PN-01999"]);

function view(extra: Partial<ComponentListView>): ComponentListView {
  return { search: "", expanded: someExpanded, sortKey: "partNumber", sortDirection: "asc", activeOnly: false, ...extra };
}

function timeMs(run: () => unknown, rounds = 15): number {
  run(); // warm up
  const times: number[] = [];
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

function report(label: string, ms: number, aim: number | null = AIM_MS): void {
  const verdict = aim === null ? "" : ms < aim ? ` (within the ${aim} ms aim)` : ` (OVER the ${aim} ms aim)`;
  console.log(`[bench:component-list] ${label}: median ${ms.toFixed(1)} ms${verdict}`);
}

/** One keystroke: the rows for the new search text and the range list for Shift-clicks. */
function keystroke(extra: Partial<ComponentListView>) {
  const { rows } = buildComponentRows(index, view(extra));
  return displayedRefDes(rows).length;
}

const referenceMs = timeMs(() => {
  let sum = 0;
  for (let i = 0; i < 10_000_000; i++) sum += i;
  return sum;
}, 5);
console.log(`[bench:component-list] machine reference: 10^7 integer additions in ${referenceMs.toFixed(1)} ms`);
console.log(`[bench:component-list] ${INSTANCE_COUNT} instances of ${PART_COUNT} parts; hits: "1" ${keystroke({ search: "1" })} rows, "c12" ${keystroke({ search: "c12" })} rows`);

report('keystroke "1" (most items hit, every group expanded)', timeMs(() => keystroke({ search: "1" })));
report('keystroke "c12" (a few hundred hits)', timeMs(() => keystroke({ search: "c12" })));
report('keystroke "zzz" (no hit)', timeMs(() => keystroke({ search: "zzz" })));
report("search cleared (groups collapsed but three)", timeMs(() => keystroke({ search: "" })));
report('keystroke "1", sorted by power, active only', timeMs(() => keystroke({ search: "1", sortKey: "power", sortDirection: "desc", activeOnly: true })));
const edited = buildComponentListItems(project).map((item, i) => (i === 123 ? { ...item, active: !item.active } : item));
report(
  "an edit of power or flags: the index rebuilt, text ranks reused",
  timeMs(() => indexComponentItems(edited, collator, index)),
  null,
);
report(
  "rows after that edit (member order sorted anew)",
  timeMs(() => buildComponentRows(indexComponentItems(edited, collator, index), view({}))),
);
report("a new project: items and text ranks rebuilt", timeMs(() => indexComponentItems(buildComponentListItems(project), collator), 7), null);

describe(`component list over ${INSTANCE_COUNT} instances`, () => {
  bench('keystroke "1"', () => {
    keystroke({ search: "1" });
  });
  bench('keystroke "c12"', () => {
    keystroke({ search: "c12" });
  });
  bench("items and ranks rebuilt", () => {
    indexComponentItems(buildComponentListItems(project), collator);
  });
});
