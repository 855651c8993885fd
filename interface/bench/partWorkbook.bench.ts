// The part-library page's import of a 10k-row workbook, from the file's bytes to the refreshed
// first page. This half is the page's own work: reading and mapping the workbook and writing
// the command's arguments. The native half (db_import_rows through the dispatcher, then
// db_get_parts answered as JSON) is BM_PageWorkbookImport10k of bench/db_library_bench.cpp;
// when build/ov_bench exists its median is added for the whole path. Aim: under 2 s.
// Run with `npm run bench:workbook` (make bench runs both).

import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { resolve } from "node:path";
import { bench, describe } from "vitest";
import type { PartRecord } from "../lib/bridge/types";
import { buildPartLibraryWorkbook, readPartWorkbook } from "../lib/library/partWorkbook";
import { partRecordToWorkbookRow } from "../lib/library/partWorkbookColumns";
import { benchPartRecord } from "./benchParts";

const ROW_COUNT = 10_000;
const AIM_MS = 2000;
const NATIVE_BENCH = resolve(import.meta.dirname, "../../build/ov_bench");

function libraryRow(i: number): PartRecord {
  return benchPartRecord(i);
}

const workbook = buildPartLibraryWorkbook(Array.from({ length: ROW_COUNT }, (_, i) => partRecordToWorkbookRow(libraryRow(i))));

/** What the page does with the chosen file before the import command answers. */
function pageHalf(): string {
  const reading = readPartWorkbook(workbook);
  if (!reading.ok || reading.rows.length !== ROW_COUNT) throw new Error("the workbook did not read back whole");
  return JSON.stringify({ rows: reading.rows });
}

function timeMs(run: () => unknown, rounds = 7): number {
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

/** The native half's median in ms, or null when the benchmark binary is not built. */
function nativeHalfMs(): number | null {
  if (!existsSync(NATIVE_BENCH)) return null;
  const out = execFileSync(NATIVE_BENCH, ["--benchmark_filter=BM_PageWorkbookImport10k$", "--benchmark_format=json"], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  });
  const run = (JSON.parse(out) as { benchmarks: { real_time: number; time_unit: string }[] }).benchmarks[0];
  return run.time_unit === "ms" ? run.real_time : run.real_time / 1e6;
}

const pageMs = timeMs(pageHalf);
console.log(`[bench:workbook] ${ROW_COUNT}-row workbook (${(workbook.byteLength / 1024).toFixed(0)} KiB) read, mapped and sent: median ${pageMs.toFixed(1)} ms`);
const nativeMs = nativeHalfMs();
if (nativeMs === null) {
  console.log("[bench:workbook] build/ov_bench is not built (make bench builds it): native half not measured");
} else {
  const total = pageMs + nativeMs;
  console.log(`[bench:workbook] native import and refreshed list: ${nativeMs.toFixed(1)} ms`);
  console.log(`[bench:workbook] file to refreshed first page: ${total.toFixed(1)} ms (${total < AIM_MS ? "within" : "OVER"} the ${AIM_MS} ms aim)`);
}

describe(`part-library workbook of ${ROW_COUNT} rows`, () => {
  bench("read, map and write the import command's arguments", () => {
    pageHalf();
  });
});
