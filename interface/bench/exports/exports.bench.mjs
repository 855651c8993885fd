// Benchmark of the model exports (not a test): every export of the export engine on a
// synthetic 5k-component board with a 20-layer ODB++ product, in headless chromium. Each
// export runs in a page of its own, as after opening the program, so that no export pays
// for collecting what an earlier one left. Prints each export's first run and median, and
// the machine reference (10^7 additions) measured in its page. Aim: each export under 2 s.
// Run: npm run bench:exports   (COMPONENTS=5000 RUNS=5 ONLY="layer material,DAR" picks exports by parts of their names)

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
  const open = async () => {
    const page = await (await browser.newContext()).newPage();
    page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
    await page.goto(`${origin}/`);
    await page.waitForFunction(() => window.__exportsBench);
    return page;
  };
  const first = await open();
  const names = (await first.evaluate(() => window.__exportsBench.names())).filter(
    (name) => ONLY === "" || ONLY.split(",").some((part) => name.includes(part)),
  );
  await first.context().close();
  const rows = [];
  for (const name of names) {
    const page = await open();
    rows.push(await page.evaluate(([c, r, n]) => window.__exportsBench.run(c, r, n), [COMPONENTS, RUNS, name]));
    await page.context().close();
  }
  const references = rows.map((row) => row.reference);
  console.log(`Model exports, ${COMPONENTS} components, ${RUNS} runs each, headless chromium; times in ms`);
  console.log(`machine reference (10^7 additions) in the pages: ${Math.min(...references).toFixed(1)} to ${Math.max(...references).toFixed(1)}`);
  console.log("");
  console.log("| export | first run | median | max | file | reference |");
  console.log("|---|---:|---:|---:|---:|---:|");
  for (const { timing, reference } of rows) {
    const middle = median(timing.runs);
    if (middle >= AIM_MS) over += 1;
    const mark = middle < AIM_MS ? "" : " (OVER 2 s)";
    console.log(
      `| ${timing.name} | ${timing.runs[0].toFixed(0)} | ${middle.toFixed(0)}${mark} | ${Math.max(...timing.runs).toFixed(0)} | ${(timing.bytes / 1e6).toFixed(2)} MB | ${reference.toFixed(1)} |`,
    );
  }
  console.log("");
  console.log(over === 0 ? "every export's median is under 2 s" : `${over} export(s) over 2 s`);
} finally {
  await browser.close();
  server.close();
  rmSync(outDir, { recursive: true, force: true });
}
