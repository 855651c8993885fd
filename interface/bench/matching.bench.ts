// Matching 50 000 instances against 100 000 library records: the work an import and the
// library sync do after `db_get_parts` answers (reading the answer, matching, active flags).
// Aim: a first match under 100 ms. Run with `npm run bench:matching`.

import { bench, describe } from "vitest";
import type { PartRecord } from "../lib/bridge/types";
import type { IdfImportBuild } from "../lib/idf";
import { createIdfBuildReplyJoiner, idfBuildMessages, type IdfBuildReply } from "../lib/idf/idfBuildWorkerProtocol";
import { readLibraryAnswer } from "../lib/matching/libraryRecord";
import { matchFreshProjectToLibrary, matchProjectToLibrary } from "../lib/matching/matchParts";
import { createDefaultPartThermal } from "../lib/matching/partThermal";
import type { ProjectPayload } from "../lib/model/types";
import { createEmptyProject, setOwn } from "../lib/model/types";

const INSTANCE_COUNT = 50_000;
const RECORD_COUNT = 100_000;
const AIM_MS = 100;
const ROUNDS = 15;

function libraryRow(i: number): PartRecord {
  return {
    id: i + 1,
    partNumber: `PN-${String(i).padStart(6, "0")}`,
    vendorCode: `MPN${i}`,
    description: `Part ${i}`,
    power: i % 3 === 0 ? null : (i % 50) / 10,
    rja: null,
    rjb: 12,
    rjc: 4,
    tjLimit: 125,
    tcLimit: null,
    packageType: i % 2 === 0 ? "QFN-32" : "SOIC-8",
    footprint: null,
    height: i % 5 === 0 ? 0 : 1.2,
    thermalModelPath: null,
    materialName: "Epoxy",
    createdAt: "2026-01-01 00:00:00",
    updatedAt: "2026-01-01 00:00:00",
  };
}

/**
 * A board of `INSTANCE_COUNT` instances over `partCount` parts; two parts in three are in the
 * library, and some part numbers carry quotes or another case, as IDF files do.
 */
function boardProject(partCount: number): ProjectPayload {
  const project = createEmptyProject();
  for (let i = 0; i < INSTANCE_COUNT; i++) {
    const p = i % partCount;
    const pn = `PN-${String(p * 3).padStart(6, "0")}`;
    const partNumber = p % 7 === 0 ? `"${pn.toLowerCase()}"` : pn;
    const key = `${partNumber}::PKG${p % 40}`;
    if (i < partCount) {
      setOwn(project.parts, key, {
        partNumber,
        packageType: `PKG${p % 40}`,
        lengthMm: 2,
        widthMm: 1,
        materialName: "Typical Plastic Package",
        thermal: createDefaultPartThermal(),
      });
    }
    setOwn(project.instances, `U${i + 1}`, {
      refDes: `U${i + 1}`,
      partId: key,
      x: i % 500,
      y: Math.floor(i / 500),
      rotation: 0,
      side: i % 2 ? "TOP" : "BOTTOM",
      active: true,
      visible: true,
    });
  }
  return project;
}

const answer = Array.from({ length: RECORD_COUNT }, (_, i) => libraryRow(i));
const fresh = boardProject(INSTANCE_COUNT);
const shared = boardProject(2_000);
const records = (() => {
  const read = readLibraryAnswer(answer);
  if (!read.ok) throw new Error(read.error);
  return read.records;
})();
const matchedOnce = matchProjectToLibrary(fresh, records);

/**
 * Copies of a project with maps matching has never seen, one per round: what matching keeps
 * of the maps it has read must not make a first match look cheaper than it is. Each figure
 * takes its own copies, enough for its warm-up and rounds.
 */
function unseenCopies(project: ProjectPayload, count = ROUNDS + 1): () => ProjectPayload {
  const copies = Array.from({ length: count }, () => ({ ...project, parts: { ...project.parts }, instances: { ...project.instances } }));
  let next = 0;
  return () => copies[next++ % copies.length];
}

/**
 * A project as the IDF import hands it to matching: carried from the build worker in its
 * messages (each a structured copy) and joined on the page, so every part and instance is an
 * object of its own that no one else holds.
 */
function importedCopy(project: ProjectPayload): ProjectPayload {
  const built = { project, emn: { components: [] }, emp: null, outlineCount: 0 } as unknown as IdfImportBuild;
  const join = createIdfBuildReplyJoiner();
  let joined: IdfBuildReply | null = null;
  for (const message of idfBuildMessages({ id: 1, ok: true, built })) joined = join(structuredClone(message));
  if (!joined?.ok) throw new Error("the copy did not join");
  return joined.built.project;
}

/** The median of `rounds` runs after one to warm up; `prepare` makes each run's input, untimed. */
function timeEachMs<T>(prepare: () => T, run: (input: T) => unknown, rounds = ROUNDS): number {
  run(prepare()); // warm up
  const times: number[] = [];
  for (let i = 0; i < rounds; i++) {
    const input = prepare();
    const start = performance.now();
    run(input);
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

function timeMs(run: () => unknown, rounds = ROUNDS): number {
  return timeEachMs(() => undefined, run, rounds);
}

function report(label: string, ms: number): void {
  const verdict = ms < AIM_MS ? "within" : "OVER";
  console.log(`[bench:matching] ${label}: median ${ms.toFixed(1)} ms (${verdict} the ${AIM_MS} ms aim)`);
}

// A fixed loop, so a figure from a slow or busy machine can be read against a known workload.
const referenceMs = timeMs(() => {
  let sum = 0;
  for (let i = 0; i < 10_000_000; i++) sum += i;
  return sum;
}, 5);
console.log(`[bench:matching] machine reference: 10^7 integer additions in ${referenceMs.toFixed(1)} ms`);

// A first match builds new maps, parts and instances of tens of megabytes, so on a machine
// where the system is slow to hand out fresh memory that cost dominates: this second
// reference shows it.
const freshMemoryMs = timeMs(() => {
  const bytes = new Uint8Array(16 * 1024 * 1024);
  for (let i = 0; i < bytes.length; i += 4096) bytes[i] = 1;
  return bytes;
}, 5);
console.log(`[bench:matching] machine reference: 16 MB of fresh memory first written in ${freshMemoryMs.toFixed(1)} ms`);

// An import matches its own fresh project in place; the library sync matches the store's
// project, whose maps the views hold, into copies.
report(
  `first match of an import, ${INSTANCE_COUNT} instances x ${RECORD_COUNT} records`,
  timeEachMs(() => importedCopy(fresh), (project) => matchFreshProjectToLibrary(project, records)),
);
report(
  "read answer + first match of an import",
  timeEachMs(
    () => importedCopy(fresh),
    (project) => {
      const read = readLibraryAnswer(answer);
      if (read.ok) matchFreshProjectToLibrary(project, read.records);
    },
  ),
);
report(
  "first match of an import, the instances sharing 2 000 parts",
  timeEachMs(() => importedCopy(shared), (project) => matchFreshProjectToLibrary(project, records)),
);
{
  const copy = unseenCopies(fresh);
  report("first match of a project in the store (copies, as a sync of an opened file)", timeMs(() => matchProjectToLibrary(copy(), records)));
}
report("re-sync of a matched project (nothing changes)", timeMs(() => matchProjectToLibrary(matchedOnce, records)));

describe(`matching ${INSTANCE_COUNT} instances against ${RECORD_COUNT} records`, () => {
  const freshCopy = unseenCopies(fresh, 20);
  bench("read the answer and match a project in the store", () => {
    const read = readLibraryAnswer(answer);
    if (read.ok) matchProjectToLibrary(freshCopy(), read.records);
  });
  bench("match again with nothing to change", () => {
    matchProjectToLibrary(matchedOnce, records);
  });
});
