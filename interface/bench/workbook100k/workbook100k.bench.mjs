// Benchmark (not a test) of the part-library page's workbook export and import of 100,000
// parts in headless chromium: the page's own work, the workbook written and read in its
// worker, and how late the page's thread answers meanwhile (a click waits that long). The
// native half (the library commands and the file write) is BM_PageWorkbook*100k of ov_bench;
// when build/ov_bench exists its figures are added for the whole path. Prints the machine
// reference (10^7 additions) measured in each page. Aims: each whole path under 10 s, the
// thread answering within 100 ms.
// Run: npm run bench:workbook-100k   (PARTS=100000 RUNS=3)

import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { launchChromium, serveFolder } from "../../e2e/browserTest.mjs";

const PARTS = Number(process.env.PARTS ?? 100_000);
const RUNS = Number(process.env.RUNS ?? 3);
const AIM_MS = 10_000;
const ANSWER_AIM_MS = 100;
const here = fileURLToPath(new URL(".", import.meta.url));
const NATIVE_BENCH = resolve(here, "../../../build/ov_bench");

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** The native halves' times in ms by benchmark name, or null when ov_bench is not built. */
function nativeHalves() {
  if (!existsSync(NATIVE_BENCH)) return null;
  const out = execFileSync(NATIVE_BENCH, ["--benchmark_filter=BM_PageWorkbook(Import|Export)100k/", "--benchmark_format=json"], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  });
  const runs = JSON.parse(out).benchmarks;
  return Object.fromEntries(runs.map((run) => [run.name.replace(/\/.*/, ""), run.time_unit === "ms" ? run.real_time : run.real_time / 1e6]));
}

const outDir = mkdtempSync(join(tmpdir(), "ov-workbook-bench-"));
await build({ configFile: false, root: here, base: "/", logLevel: "warn", build: { outDir, emptyOutDir: true, assetsInlineLimit: 0 } });
const { server, origin } = await serveFolder(outDir);
const browser = await launchChromium();
try {
  const results = [];
  for (let n = 0; n < RUNS; n += 1) {
    const page = await (await browser.newContext()).newPage();
    page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
    await page.goto(`${origin}/`);
    await page.waitForFunction(() => window.__workbookBench);
    results.push(await page.evaluate((parts) => window.__workbookBench.run(parts), PARTS));
    await page.context().close();
  }
  const native = nativeHalves();
  const references = results.map((r) => r.reference);
  console.log(`Part-library workbook of ${PARTS.toLocaleString("en-US")} parts (${(results[0].workbookBytes / 1e6).toFixed(1)} MB), ${RUNS} fresh pages, headless chromium; times in ms, medians`);
  console.log(`machine reference (10^7 additions) in the pages: ${Math.min(...references).toFixed(1)} to ${Math.max(...references).toFixed(1)}`);
  console.log("");
  console.log("| action | page half | page thread answers within (worst) | p95 | sent to the host | native half | whole path | reference |");
  console.log("|---|---:|---:|---:|---:|---:|---:|---:|");
  for (const [action, key, nativeName] of [
    ["export", "export", "BM_PageWorkbookExport100k"],
    ["import", "import", "BM_PageWorkbookImport100k"],
  ]) {
    const page = median(results.map((r) => r[key].ms));
    const worst = Math.max(...results.map((r) => r[key].worstLate));
    const p95 = median(results.map((r) => r[key].p95Late));
    const sent = results[0][key].messageBytes / 1e6;
    const nativeMs = native?.[nativeName];
    const whole = nativeMs === undefined ? null : page + nativeMs;
    const mark = whole === null ? "" : whole < AIM_MS ? "" : " (OVER 10 s)";
    const answerMark = worst < ANSWER_AIM_MS ? "" : " (OVER 100 ms)";
    console.log(
      `| ${action} | ${page.toFixed(0)} | ${worst.toFixed(0)}${answerMark} | ${p95.toFixed(0)} | ${sent.toFixed(1)} MB | ${nativeMs === undefined ? "not built" : nativeMs.toFixed(0)} | ${whole === null ? "" : whole.toFixed(0)}${mark} | ${median(references).toFixed(1)} |`,
    );
  }
  const largest = results[0].import.largestMessageBytes;
  if (largest !== undefined) {
    console.log("");
    console.log(`import rows sent in ${results[0].import.messages} messages, the largest ${(largest / 1e6).toFixed(2)} MB`);
  }
  console.log("");
  console.log("stages of the page half (medians, ms): " + Object.keys(results[0].stages).map((name) => `${name} ${median(results.map((r) => r.stages[name])).toFixed(0)}`).join("; "));
  console.log("page thread answers within, worst by stage (ms): " + Object.keys(results[0].worstLateByStage).filter(Boolean).map((name) => `${name} ${Math.max(...results.map((r) => r.worstLateByStage[name] ?? 0)).toFixed(0)}`).join("; "));
  if (native === null) console.log("\nbuild/ov_bench is not built (make bench builds it): native halves not measured");
} finally {
  await browser.close();
  server.close();
  rmSync(outDir, { recursive: true, force: true });
}
