// Benchmark of the model exports (not a test): every export of the export engine on a
// synthetic 5k-component board with a 20-layer ODB++ product, in headless chromium. Prints
// each export's first run and median, and a machine reference (10^7 additions) taken
// before and after the runs in the same page. Aim: each export under 2 s.
// Run: npm run bench:exports   (COMPONENTS=5000 RUNS=5 ONLY="layer material" to change the runs)

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { launchChromium, serveFolder } from "../../e2e/browserTest.mjs";

const COMPONENTS = Number(process.env.COMPONENTS ?? 5000);
const RUNS = Number(process.env.RUNS ?? 5);
const ONLY = process.env.ONLY ?? "";
const AIM_MS = 2000;
const here = fileURLToPath(new URL(".", import.meta.url));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const outDir = mkdtempSync(join(tmpdir(), "ov-exports-bench-"));
await build({ configFile: false, root: here, base: "/", logLevel: "warn", build: { outDir, emptyOutDir: true, assetsInlineLimit: 0 } });
const { server, origin } = await serveFolder(outDir);
const browser = await launchChromium();
let over = 0;
try {
  const page = await (await browser.newContext()).newPage();
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => window.__exportsBench);
  const result = await page.evaluate(([c, r, o]) => window.__exportsBench(c, r, o), [COMPONENTS, RUNS, ONLY]);
  const [before, after] = result.references.map((ms) => ms.toFixed(1));
  console.log(`Model exports, ${result.components} components, ${RUNS} runs each, headless chromium; times in ms`);
  console.log(`machine reference (10^7 additions): ${before} before, ${after} after`);
  console.log("");
  console.log("| export | first run | median | max | file |");
  console.log("|---|---:|---:|---:|---:|");
  for (const timing of result.timings) {
    const middle = median(timing.runs);
    if (middle >= AIM_MS) over += 1;
    const mark = middle < AIM_MS ? "" : " (OVER 2 s)";
    console.log(
      `| ${timing.name} | ${timing.runs[0].toFixed(0)} | ${middle.toFixed(0)}${mark} | ${Math.max(...timing.runs).toFixed(0)} | ${(timing.bytes / 1e6).toFixed(2)} MB |`,
    );
  }
  console.log("");
  console.log(over === 0 ? "every export's median is under 2 s" : `${over} export(s) over 2 s`);
} finally {
  await browser.close();
  server.close();
  rmSync(outDir, { recursive: true, force: true });
}
