// Benchmark of the exports that read every drawn feature of an ODB++ product (not a test):
// the layer material map and Export ODB++ of a synthetic product of 10 copper layers and
// 200 000 features (bench/featureExports/syntheticProduct.ts), in headless chromium, each in
// a page of its own. Prints each run's time and the worst lateness of a 20 ms probe on the
// page's thread, and the machine reference (10^7 additions) measured in the page.
// Aims: each export under 1 s, the page answering meanwhile.
// Run: npm run bench:feature-exports   (RUNS=5 ONLY="layer" picks exports by parts of their names)

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { launchChromium, serveFolder } from "../../e2e/browserTest.mjs";

const RUNS = Number(process.env.RUNS ?? 5);
const ONLY = process.env.ONLY ?? "";
const AIM_MS = 1000;
const here = fileURLToPath(new URL(".", import.meta.url));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const outDir = mkdtempSync(join(tmpdir(), "ov-feature-exports-bench-"));
await build({ configFile: false, root: here, base: "/", logLevel: "warn", build: { outDir, emptyOutDir: true, assetsInlineLimit: 0 } });
const { server, origin } = await serveFolder(outDir);
const browser = await launchChromium();
try {
  const open = async () => {
    const page = await (await browser.newContext()).newPage();
    page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
    await page.goto(`${origin}/`);
    await page.waitForFunction(() => window.__featureExportsBench);
    return page;
  };
  const first = await open();
  const names = (await first.evaluate(() => window.__featureExportsBench.names())).filter(
    (name) => ONLY === "" || ONLY.split(",").some((part) => name.includes(part)),
  );
  await first.context().close();
  console.log(`Exports of a product of 10 copper layers and 200 000 features, ${RUNS} runs each, headless chromium; times in ms`);
  console.log("");
  console.log("| export | first run | median | max | worst page lateness | file | archive | reference |");
  console.log("|---|---:|---:|---:|---:|---:|---:|---:|");
  for (const name of names) {
    const page = await open();
    const row = await page.evaluate(([n, r]) => window.__featureExportsBench.run(n, r), [name, RUNS]);
    await page.context().close();
    const times = row.timings.map((t) => t.ms);
    const middle = median(times);
    const late = Math.max(...row.timings.map((t) => t.worstLate));
    console.log(
      `| ${name} | ${times[0].toFixed(0)} | ${middle.toFixed(0)}${middle < AIM_MS ? "" : " (OVER 1 s)"} | ${Math.max(...times).toFixed(0)} | ${late.toFixed(0)} | ${(row.timings[0].bytes / 1e6).toFixed(2)} MB | ${(row.archiveBytes / 1e6).toFixed(2)} MB | ${row.reference.toFixed(1)} |`,
    );
  }
} finally {
  await browser.close();
  server.close();
  rmSync(outDir, { recursive: true, force: true });
}
