// Benchmark of the 3D board view (not a test): synthetic boards of 10k and 50k components
// with 0, 10k and 50k drilled holes, mounted in the view's own test page in headless
// chromium with software WebGL. Measures the build (from handing the project to the store
// to the end of the first frame that shows it) and the time of each frame while orbiting
// (left-button drags across the view). A frame's time is its animation-frame callback with
// the GPU work forced out.
// Run: npm run bench:view3d   (COUNTS=10000 HOLES=0,10000 STEPS=30 to change the runs)

import { buildTestPage, serveFolder } from "../../e2e/view2d/harness.mjs";
import { launchWebGlChromium, pageRoot } from "../../e2e/view3d/webgl.mjs";

const COUNTS = (process.env.COUNTS ?? "10000,50000").split(",").map(Number);
const HOLES = (process.env.HOLES ?? "0,10000,50000").split(",").map(Number);
const STEPS = Number(process.env.STEPS ?? 30);
const VIEWPORT = { width: 1366, height: 768 };

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (share) => sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
  return { median: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1] };
}

async function measure(browser, origin, count, holes) {
  const page = await (await browser.newContext({ viewport: VIEWPORT })).newPage();
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => window.__view3d);
  // The view and its scene library load first, on an empty project.
  await page.evaluate(() => window.__view3d.store.getState().setViewMode("3d"));
  await page.locator("[data-testid=board-view-3d] canvas").waitFor();
  await page.waitForTimeout(300);
  // From the store's new project to the end of the first frame that shows it.
  const built = await page.evaluate(
    ([n, h]) =>
      new Promise((resolve) => {
        const wanted = `Components: ${n.toLocaleString("zh-CN")}`;
        const start = window.__view3d.loadSynthetic(n, h);
        const wait = () => {
          if (!document.body.innerText.includes(wanted)) return requestAnimationFrame(wait);
          const drawn = () => {
            const frame = window.__view3d.frames.find((entry) => entry.end > start && entry.draws > 0);
            if (frame) resolve(frame.end - start);
            else requestAnimationFrame(drawn);
          };
          requestAnimationFrame(drawn);
        };
        requestAnimationFrame(wait);
      }),
    [count, holes],
  );
  await page.keyboard.press("f");
  await page.waitForTimeout(300);

  const box = await page.locator("[data-testid=board-view-3d] canvas").boundingBox();
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  await page.mouse.move(cx, cy);
  await page.mouse.down();
  const since = await page.evaluate(() => performance.now());
  for (let step = 0; step < STEPS; step += 1) {
    await page.mouse.move(cx + 8 * (step + 1), cy + 3 * (step + 1));
    await page.waitForTimeout(20);
  }
  await page.waitForTimeout(200);
  // The frames that drew while the view turned.
  const frames = await page.evaluate((after) => window.__view3d.frames.filter((frame) => frame.end > after && frame.draws > 0).map((frame) => frame.ms), since);
  await page.mouse.up();
  await page.close();
  const orbit = summary(frames.length > 0 ? frames : [NaN]);
  return { count, holes, built, orbit };
}

const testPage = await buildTestPage(pageRoot);
const { server, origin } = await serveFolder(testPage.outDir);
const browser = await launchWebGlChromium();
try {
  console.log("components  holes  build ms  orbit frame ms (median / p95 / max)  fps at median");
  for (const count of COUNTS) {
    for (const holes of HOLES) {
      const { built, orbit } = await measure(browser, origin, count, holes);
      const fps = 1000 / Math.max(orbit.median, 1000 / 60);
      console.log(
        `${String(count).padStart(10)}  ${String(holes).padStart(5)}  ${built.toFixed(0).padStart(8)}  ${orbit.median.toFixed(1)} / ${orbit.p95.toFixed(1)} / ${orbit.max.toFixed(1)}`.padEnd(70) + fps.toFixed(0),
      );
    }
  }
} finally {
  await browser.close();
  server.close();
  testPage.remove();
}
