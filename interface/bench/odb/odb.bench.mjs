// Benchmark of the ODB++ import (not a test): a synthetic product of 20k components and 50k
// drill holes, packed as a gzip tar, read by the program's own preview worker in headless
// chromium and built into a project on the page. Prints the time of each stage (from the
// previous stage report to this one) and the total, with a machine reference (10^7 integer
// additions) measured in the same page. Aim: under 3 s in all.
// Run: npm run bench:odb   (COMPONENTS=20000 HOLES=50000 RUNS=3 to change the runs)

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { launchChromium, serveFolder } from "../../e2e/browserTest.mjs";

const COMPONENTS = Number(process.env.COMPONENTS ?? 20000);
const HOLES = Number(process.env.HOLES ?? 50000);
const RUNS = Number(process.env.RUNS ?? 3);
const here = fileURLToPath(new URL(".", import.meta.url));

const outDir = mkdtempSync(join(tmpdir(), "ov-odb-bench-"));
await build({ configFile: false, root: here, base: "/", logLevel: "warn", build: { outDir, emptyOutDir: true, assetsInlineLimit: 0 } });
const { server, origin } = await serveFolder(outDir);
const browser = await launchChromium();
try {
  for (let run = 1; run <= RUNS; run += 1) {
    const page = await (await browser.newContext()).newPage();
    await page.goto(`${origin}/`);
    await page.waitForFunction(() => window.__odbBench);
    const result = await page.evaluate(([c, h]) => window.__odbBench(c, h), [COMPONENTS, HOLES]);
    console.log(
      `run ${run}: ${result.components} components, ${result.holes} mechanical holes, archive ${(result.archiveBytes / 1e6).toFixed(1)} MB, machine reference (10^7 additions) ${result.reference.toFixed(1)} ms`,
    );
    let previous = 0;
    for (const step of result.steps) {
      console.log(`  ${step.stage.padEnd(20)} ${(step.at - previous).toFixed(0).padStart(6)} ms`);
      previous = step.at;
    }
    const total = result.steps[result.steps.length - 1].at;
    console.log(`  ${"total".padEnd(20)} ${total.toFixed(0).padStart(6)} ms ${total < 3000 ? "(within 3 s)" : "(OVER 3 s)"}`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
  rmSync(outDir, { recursive: true, force: true });
}
