// The page's half of a project save, step by step, for a board of COUNT placements (default
// 1,000,000, built from the made-up IDF pair of the import benchmarks): the signature every
// change computes, the file's text, the structure check of what opening would read, and the
// text's UTF-8 bytes for the upload. The host's half (the upload taken and written on the disk
// worker) and the window's answers during both are bench/desktop/large_payloads.sh. Node's
// engine is not the web view's, so the figures show where the time goes, not the window's.
// Run with `npm run bench:project-save` (COUNT=200000 for a quicker run).

import { afterAll, bench, describe } from "vitest";
import { encodeTextPieces } from "../lib/bridge/uploads";
import { buildIdfProject } from "../lib/idf/importProject";
import { findProjectStructureFault, projectSignature, serializeOvprojDocument } from "../lib/model/projectFile";
import { syntheticIdf } from "./idfImport/syntheticIdf.mjs";

const COUNT = Number(process.env.COUNT ?? 1_000_000);
const { emn, emp } = syntheticIdf(COUNT);
const { project } = buildIdfProject({ emnText: emn, emnFileName: "board.emn", empText: emp });
const noPause = () => Promise.resolve();

const rows: string[] = [];
const measured = new Set<string>();
let text = "";

/** Times the first run under `label` (the bench may repeat it; repeats are not counted). */
async function measure(label: string, step: () => unknown) {
  if (measured.has(label)) return;
  measured.add(label);
  const start = performance.now();
  const result = await step();
  const ms = performance.now() - start;
  const size = typeof result === "string" ? `${(result.length / 1048576).toFixed(0)} M characters` : "";
  rows.push(`| ${label} | ${ms.toFixed(0)} | ${size} |`);
}

describe(`project save of ${COUNT.toLocaleString("en-US")} placements, page half`, () => {
  const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
  bench("signature of a change (compact JSON)", () => measure("signature of a change (compact JSON)", () => projectSignature(project)), once);
  bench("file text (2-space JSON)", () => measure("file text (2-space JSON)", () => (text = serializeOvprojDocument(project, new Date()))), once);
  bench("structure check of what opening reads", () =>
    measure("structure check of what opening reads (JSON.parse and the check)", () =>
      findProjectStructureFault((JSON.parse(text) as { project: unknown }).project)), once);
  bench("UTF-8 bytes for the upload", () =>
    measure("UTF-8 bytes for the upload, 4 M characters a slice", () => encodeTextPieces(text, noPause)), once);
  bench("signature of what was saved", () => measure("signature of what was saved (compact JSON)", () => projectSignature(project)), once);
});

afterAll(() => {
  const start = performance.now();
  let sum = 0;
  for (let i = 0; i < 1e7; i += 1) sum += i;
  const reference = performance.now() - start;
  console.log(`\n| step (${COUNT.toLocaleString("en-US")} placements, ${(text.length / 1048576).toFixed(0)} M characters of file) | ms | text |\n|---|---:|---|`);
  console.log(rows.join("\n"));
  console.log(`\nmachine reference: 10^7 integer additions in ${reference.toFixed(1)} ms${sum > 0 ? "" : ""}`);
});
