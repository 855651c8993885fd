// Browser test of the component list in its own test page (never part of the program's
// build), in headless chromium, on a real IDF board (86 placements, 85 of one part): a click
// keeps the list where it is, so the Ctrl-click after it lands on the row under the pointer;
// a row selected elsewhere (as the 2D view does) scrolls into sight, and one already in
// sight leaves the list still. Run: npm run test:component-list-browser

import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createCheckList, launchChromium } from "../browserTest.mjs";
import { buildTestPage, serveFolder } from "../view2d/harness.mjs";

const pageRoot = fileURLToPath(new URL(".", import.meta.url));
const fixtures = resolve(pageRoot, "../../../tests/fixtures/idf");
const { check, expect, finish } = createCheckList();

const testPage = await buildTestPage(pageRoot);
const { server, origin } = await serveFolder(testPage.outDir);
const browser = await launchChromium();

try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(String(error)));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => window.__componentList);
  const emn = readFileSync(join(fixtures, "StickHub_mm.emn"), "utf8");
  const emp = readFileSync(join(fixtures, "StickHub_mm.emp"), "utf8");
  await page.evaluate(([a, b]) => window.__componentList.loadIdf(a, b, "StickHub_mm.emn"), [emn, emp]);

  const grid = page.getByRole("grid", { name: "Components" });
  const scrollTop = () => grid.evaluate((element) => element.scrollTop);
  const selection = () => page.evaluate(() => window.__componentList.store.getState().selectedRefDes);
  // Long enough for a smooth scroll to have run its course.
  const rested = () => page.waitForTimeout(600);
  /** The component row under a point of the page, by its reference designator. */
  const rowAt = (x, y) => page.evaluate(([px, py]) => document.elementFromPoint(px, py)?.closest("[data-refdes]")?.getAttribute("data-refdes") ?? null, [x, y]);

  let topRow = null;
  await check("a click on a row keeps the list still, and the Ctrl-click after it selects the row under the pointer", async () => {
    // Opening the large group selects its rows.
    await page.locator('[data-group^="W3.000"]').click();
    await rested();
    const top = await grid.boundingBox();
    topRow = await rowAt(top.x + 120, top.y + 32 + 16);
    await grid.evaluate((element) => {
      element.scrollTop = 40 * 32;
    });
    await rested();
    const box = await grid.boundingBox();
    const before = await scrollTop();
    const first = { x: box.x + 120, y: box.y + 4 * 32 + 16 };
    const second = { x: box.x + 120, y: box.y + 11 * 32 + 16 };
    const firstRow = await rowAt(first.x, first.y);
    await page.mouse.click(first.x, first.y);
    await rested();
    expect((await scrollTop()) === before, `the list moved from ${before} to ${await scrollTop()} px on a click`);
    const meant = await rowAt(second.x, second.y);
    await page.keyboard.down("Control");
    await page.mouse.click(second.x, second.y);
    await page.keyboard.up("Control");
    await rested();
    const selected = await selection();
    expect(JSON.stringify(selected) === JSON.stringify([firstRow, meant]), `meant ${firstRow} and ${meant}, selected ${JSON.stringify(selected)}`);
    expect((await scrollTop()) === before, "the Ctrl-click kept the list still");
  });

  await check("a row selected elsewhere scrolls into sight; one already in sight leaves the list still", async () => {
    const box = await grid.boundingBox();
    const inSight = await rowAt(box.x + 120, box.y + 6 * 32 + 16);
    const before = await scrollTop();
    await page.evaluate((refDes) => window.__componentList.store.getState().setSelectedRefDes([refDes]), inSight);
    await rested();
    expect((await scrollTop()) === before, `a row in sight moved the list from ${before} to ${await scrollTop()} px`);

    // The list's first component row: out of sight at this scroll.
    const far = topRow;
    expect(far !== null && (await page.locator(`[data-refdes="${far}"]`).count()) === 0, `${far} is drawn before it is selected`);
    await page.evaluate((refDes) => {
      const state = window.__componentList.store.getState();
      state.setSelectedRefDes([refDes]);
      state.setPrimaryRefDes(refDes);
    }, far);
    await rested();
    const row = page.locator(`[data-refdes="${far}"]`);
    const rowBox = await row.boundingBox();
    const gridBox = await grid.boundingBox();
    expect(
      rowBox !== null && rowBox.y >= gridBox.y && rowBox.y + rowBox.height <= gridBox.y + gridBox.height,
      `${far} is not in sight: ${JSON.stringify(rowBox)} in ${JSON.stringify(gridBox)}`,
    );
  });

  await check("no page errors", async () => {
    expect(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await browser.close();
  server.close();
  testPage.remove();
}
process.exit(finish());
