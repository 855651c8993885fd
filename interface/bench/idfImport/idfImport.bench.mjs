// Benchmark of the IDF import on the page (not a test): made-up board and library files of
// 447 and 45 000 placements (40 package outlines, a drilled hole per 4 placements), built into
// a project and shown in the 2D view's test page in headless chromium. Measures building the
// project from the two texts, and the time from the texts to the end of the first drawn
// frame. Each run prints a machine reference measured in the same run.
// Run: npm run bench:idf-import   (COUNTS=447,45000 ROUNDS=5 to change the runs)

import { syntheticIdf } from "./syntheticIdf.mjs";
import { buildTestPage, launchChromium, serveFolder, waitForFrameAfter } from "../../e2e/view2d/harness.mjs";

const COUNTS = (process.env.COUNTS ?? "447,45000").split(",").map(Number);
const ROUNDS = Number(process.env.ROUNDS ?? 5);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function measure(browser, origin, count) {
  const { emn, emp } = syntheticIdf(count);
  const parse = [];
  const shown = [];
  let reference = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    const page = await (await browser.newContext({ viewport: { width: 1366, height: 768 } })).newPage();
    await page.goto(`${origin}/`);
    await page.waitForFunction(() => window.__view2d);
    await page.waitForTimeout(200);
    // A fixed loop, so that a figure from a busy machine can be read against a known workload.
    reference.push(
      await page.evaluate(() => {
        const start = performance.now();
        let sum = 0;
        for (let i = 0; i < 10_000_000; i += 1) sum += i;
        return sum > 0 ? performance.now() - start : 0;
      }),
    );
    parse.push(await page.evaluate(([e, p]) => window.__view2d.parseIdf(e, p, "bench.emn"), [emn, emp]));
    const start = await page.evaluate(([e, p]) => window.__view2d.loadIdf(e, p, "bench.emn"), [emn, emp]);
    const frame = await waitForFrameAfter(page, start, 120_000);
    shown.push(frame.end - start);
    await page.context().close();
  }
  return { count, kb: (emn.length + emp.length) / 1024, parse: median(parse), shown: median(shown), reference: median(reference) };
}

const testPage = await buildTestPage();
const { server, origin } = await serveFolder(testPage.outDir);
const browser = await launchChromium();
const rows = [];
try {
  for (const count of COUNTS) rows.push(await measure(browser, origin, count));
} finally {
  await browser.close();
  server.close();
  testPage.remove();
}

console.log(`IDF import on the page, headless chromium (--disable-gpu), medians of ${ROUNDS} runs; times in ms`);
console.log("");
console.log("| placements | files (kB) | build the project | texts to drawn board | machine reference (10^7 additions) |");
console.log("|---:|---:|---:|---:|---:|");
for (const row of rows) console.log(`| ${row.count} | ${row.kb.toFixed(0)} | ${row.parse.toFixed(1)} | ${row.shown.toFixed(1)} | ${row.reference.toFixed(1)} |`);
