// Benchmark of the 2D board view (not a test): synthetic boards of 1k, 10k and 50k
// components with 10k holes each, mounted in the view's own test page in headless
// chromium. Measures the time from handing the project to the store to the end of the first
// drawn frame, the time of a full redraw at fit, and the time of each frame while zooming
// (wheel steps about the centre, in and out around fit) and panning (middle-button drags)
// with the whole board in view. A frame's time is its animation-frame callback with the
// canvas's drawing forced out.
// The first frame is a one-off on a fresh page (nothing compiled or cached yet), so it is
// measured FIRST_RUNS times, each on a page of its own, and the median is shown.
// Run: npm run bench:view2d   (COUNTS=1000,50000 STEPS=40 FIRST_RUNS=5 to change the runs)

import { buildTestPage, launchChromium, serveFolder, waitForFrameAfter } from "../../e2e/view2d/harness.mjs";

const COUNTS = (process.env.COUNTS ?? "1000,10000,50000").split(",").map(Number);
const HOLES = Number(process.env.HOLES ?? 10000);
const STEPS = Number(process.env.STEPS ?? 40);
const FIRST_RUNS = Math.max(1, Number(process.env.FIRST_RUNS ?? 5));
const VIEWPORT = { width: 1366, height: 768 };

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (share) => sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
  return { median: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1] };
}

async function nextFrame(page, action) {
  const since = await page.evaluate(() => performance.now());
  await action();
  return waitForFrameAfter(page, since);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** A fresh page with the board of `count` components loaded and drawn once; answers the page and its figures. */
async function loadedPage(browser, origin, count) {
  const page = await (await browser.newContext({ viewport: VIEWPORT })).newPage();
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => window.__view2d);
  await page.waitForTimeout(200);
  // A fixed loop, so that a figure from a busy machine can be read against a known workload.
  const reference = await page.evaluate(() => {
    const begin = performance.now();
    let sum = 0;
    for (let i = 0; i < 10_000_000; i += 1) sum += i;
    return sum > 0 ? performance.now() - begin : 0;
  });
  const start = await page.evaluate(([n, holes]) => window.__view2d.loadSynthetic(n, holes), [count, HOLES]);
  const first = await waitForFrameAfter(page, start, 120_000);
  return { page, reference, firstFrame: first.end - start, firstDraw: first.ms };
}

async function measure(browser, origin, count) {
  const firsts = [];
  for (let run = 1; run < FIRST_RUNS; run += 1) {
    const loaded = await loadedPage(browser, origin, count);
    firsts.push(loaded);
    await loaded.page.context().close();
  }
  const loaded = await loadedPage(browser, origin, count);
  firsts.push(loaded);
  const { page } = loaded;
  const canvas = await page.locator("canvas").boundingBox();
  const cx = canvas.x + canvas.width / 2;
  const cy = canvas.y + canvas.height / 2;
  await page.mouse.move(cx, cy);
  await page.waitForTimeout(100);

  const zoom = [];
  for (let step = 0; step < STEPS; step += 1) {
    const frame = await nextFrame(page, () => page.mouse.wheel(0, step % 2 === 0 ? 100 : -100));
    zoom.push(frame.ms);
  }
  // Full redraws at fit: the frame after a zoom step once the view has rested (on boards
  // whose full redraw is quick, the zoom step's own frame is already one).
  const full = [];
  for (let step = 0; step < Math.min(STEPS, 10); step += 1) {
    const since = await page.evaluate(() => performance.now());
    await page.mouse.wheel(0, step % 2 === 0 ? 100 : -100);
    await page.waitForTimeout(400);
    const frames = await page.evaluate((after) => window.__view2d.frames.filter((frame) => frame.end > after), since);
    full.push(frames[frames.length - 1].ms);
  }
  const pan = [];
  await page.mouse.down({ button: "middle" });
  for (let step = 0; step < STEPS; step += 1) {
    const dx = step % 2 === 0 ? 6 : -6;
    const frame = await nextFrame(page, () => page.mouse.move(cx + dx, cy + (step % 4) - 2));
    pan.push(frame.ms);
  }
  await page.mouse.up({ button: "middle" });
  await page.context().close();
  return {
    count,
    reference: median(firsts.map((run) => run.reference)),
    firstFrame: median(firsts.map((run) => run.firstFrame)),
    firstDraw: median(firsts.map((run) => run.firstDraw)),
    full: summary(full),
    zoom: summary(zoom),
    pan: summary(pan),
  };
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

const f = (value) => value.toFixed(1);
console.log(`2D board view, ${HOLES} holes, ${VIEWPORT.width}×${VIEWPORT.height}, ${STEPS} steps each, headless chromium (--disable-gpu); times in ms`);
console.log(`first frame, its draw and the machine reference: medians of ${FIRST_RUNS} fresh pages`);
console.log("");
console.log("| components | first frame | its draw | full redraw median | full redraw max | zoom median | zoom p95 | zoom max | pan median | pan p95 | pan max | machine reference (10^7 additions) |");
console.log("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
for (const row of rows) {
  console.log(
    `| ${row.count} | ${f(row.firstFrame)} | ${f(row.firstDraw)} | ${f(row.full.median)} | ${f(row.full.max)} | ${f(row.zoom.median)} | ${f(row.zoom.p95)} | ${f(row.zoom.max)} | ${f(row.pan.median)} | ${f(row.pan.p95)} | ${f(row.pan.max)} | ${f(row.reference)} |`,
  );
}
