// The page's half of a project save, step by step, for a board of COUNT placements (default
// 1,000,000, built from the made-up IDF pair of the import benchmarks), as the page does it
// now: the file's text written in turns with its digest, the structure check of what opening
// will read, the text's UTF-8 bytes for the upload, and the digest of the content last opened
// (what an autosave compares with). Each row gives the whole time and the longest turn the
// page waited for; a change itself costs nothing (the page learns of it by the object). One
// edit follows, one placement's power typed in (the edit alone, in one piece as the store
// runs it), and the autosave of the project it gives: its text, then its check. The one-call
// steps the page took before follow for comparison. The host's half (the upload
// taken and written on the disk worker) and the window's answers during both are
// bench/desktop/large_payloads.sh. Node's engine is not the web view's, so the figures show
// where the time goes, not the window's. Run with `npm run bench:project-save` (COUNT=200000
// for a quicker run).

import { afterAll, bench, describe } from "vitest";
import { encodeTextPieces } from "../lib/bridge/uploads";
import { updateInstances } from "../lib/componentList/instanceEdits";
import { buildIdfProject } from "../lib/idf/importProject";
import {
  findProjectStructureFault,
  findWrittenProjectFault,
  projectDigest,
  writeOvprojText,
  type OvprojText,
} from "../lib/model/projectFile";
import { serializeOvprojDocument } from "../testSupport/model/testOvprojText";
import { syntheticIdf } from "./idfImport/syntheticIdf.mjs";
import { machineReferenceMs } from "../testSupport/bench/machineReference";

const COUNT = Number(process.env.COUNT ?? 1_000_000);
const { emn, emp } = syntheticIdf(COUNT);
const { project } = buildIdfProject({ emnText: emn, emnFileName: "board.emn", empText: emp });

const rows: string[] = [];
const measured = new Set<string>();
let characters = 0;

/** A pause that gives the event loop its turn, as the page's does, and keeps the longest stretch between two. */
function turnMeter() {
  let resumed = performance.now();
  let longest = 0;
  let turns = 1;
  return {
    pause(): Promise<void> {
      longest = Math.max(longest, performance.now() - resumed);
      turns += 1;
      return new Promise<void>((resolve) => setImmediate(resolve)).then(() => {
        resumed = performance.now();
      });
    },
    end() {
      longest = Math.max(longest, performance.now() - resumed);
      return { longest, turns };
    },
  };
}

/** Times the first run under `label` (the bench may repeat it; repeats are not counted). */
async function measure(label: string, step: (pause?: () => Promise<void>) => unknown, inTurns: boolean) {
  if (measured.has(label)) return;
  measured.add(label);
  const meter = turnMeter();
  const start = performance.now();
  await step(inTurns ? meter.pause : undefined);
  const ms = performance.now() - start;
  const { longest, turns } = meter.end();
  rows.push(inTurns ? `| ${label} | ${ms.toFixed(0)} | ${longest.toFixed(0)} | ${turns} |` : `| ${label} | ${ms.toFixed(0)} | ${ms.toFixed(0)} | 1 |`);
}

let text: OvprojText | null = null;
let byteCount = 0;
let oneCall = "";
let opened: typeof project | null = null;
let edited: typeof project | null = null;

describe(`project save of ${COUNT.toLocaleString("en-US")} placements, page half`, () => {
  const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
  const now = new Date();
  bench("file text and digest, in turns", () =>
    measure("file text in pieces with its digest (`writeOvprojText`)", async (pause) => {
      text = await writeOvprojText(project, now, pause);
      characters = text.pieces.reduce((sum, piece) => sum + piece.length, 0);
    }, true), once);
  bench("structure check, in turns", () =>
    measure("structure check of what opening will read (`findWrittenProjectFault`)", (pause) => findWrittenProjectFault(project, pause), true), once);
  bench("UTF-8 bytes, in turns", () =>
    measure("UTF-8 bytes of the pieces for the upload (`encodeTextPieces`)", async (pause) => {
      byteCount = (await encodeTextPieces(text!.pieces, pause)).reduce((sum, piece) => sum + piece.byteLength, 0);
    }, true), once);
  bench("one placement's power, edited", () =>
    measure("one placement's power typed in (`updateInstances`)", () => {
      edited = updateInstances(project, [`U${Math.ceil(COUNT / 2)}`], { powerDissipationW: 2.5 });
    }, false), once);
  bench("autosave of the edited project, in turns", () =>
    measure("its autosave: file text with its digest, then the structure check", async (pause) => {
      await writeOvprojText(edited!, now, pause);
      await findWrittenProjectFault(edited!, pause);
      edited = null;
    }, true), once);
  bench("digest of the content last opened, in turns", () => {
    text = null;
    // An equal project as opening gives it: its check has listed the maps' keys.
    opened ??= structuredClone(project);
    findProjectStructureFault(opened);
    return measure("digest of the content last opened, an equal project (`projectDigest`)", (pause) => projectDigest(opened!, pause), true);
  }, once);
  bench("before: signature of every change", () =>
    measure("before, on every change: signature (compact JSON)", () => ((opened = null), JSON.stringify(project)), false), once);
  bench("before: file text", () =>
    measure("before: file text in one call (`serializeOvprojDocument`)", () => (oneCall = serializeOvprojDocument(project, now)), false), once);
  bench("before: structure check", () =>
    measure("before: structure check (JSON.parse of the text and the check)", () =>
      findProjectStructureFault((JSON.parse(oneCall) as { project: unknown }).project), false), once);
});

afterAll(() => {
  const reference = machineReferenceMs();
  console.log(`\n| step (${COUNT.toLocaleString("en-US")} placements, ${(characters / 1048576).toFixed(0)} M characters, ${(byteCount / 1e6).toFixed(0)} MB of file) | ms | longest turn (ms) | turns |\n|---|---:|---:|---:|`);
  console.log(rows.join("\n"));
  console.log(`\nmachine reference: 10^7 integer additions in ${reference.toFixed(1)} ms`);
});
