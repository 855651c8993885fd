// Browser test of the 3D board view in its own test page (never part of the program's
// build), in headless chromium with software WebGL: a real IDF board in the default view, a
// side view, the reset view, picking, a drag that keeps the selection, the keys, and the STL
// and OBJ downloads read back. Screenshots are kept under test-artifacts/view3d/.
// Run: npm run test:view3d-browser

import { mkdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { createCheckList } from "../browserTest.mjs";
import { buildTestPage, serveFolder } from "../view2d/harness.mjs";
import { launchWebGlChromium, modelSummary, pageRoot } from "./webgl.mjs";

const artifacts = resolve(process.env.OV_TEST_ARTIFACTS ?? resolve(pageRoot, "../../../test-artifacts"), "view3d");
const fixtures = resolve(pageRoot, "../../../tests/fixtures/idf");
const { check, expect, finish } = createCheckList();

mkdirSync(artifacts, { recursive: true });
const testPage = await buildTestPage(pageRoot);
const { server, origin } = await serveFolder(testPage.outDir);
const browser = await launchWebGlChromium();

try {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 }, acceptDownloads: true });
  const page = await context.newPage();
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(String(error)));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => window.__view3d);

  const state = () => page.evaluate(() => {
    const s = window.__view3d.store.getState();
    return { selected: s.selectedRefDes, primary: s.primaryRefDes };
  });
  const colours = () => page.evaluate(() => window.__view3d.countColours());
  const rested = () => page.waitForTimeout(250);
  const canvasBox = () => page.locator("[data-testid=board-view-3d] canvas").boundingBox();
  /** The model's pixels lie inside the view, clear of its overlay and its export panel. */
  const modelInClearView = async (what) => {
    const model = await page.evaluate(() => window.__view3d.modelPixelBox());
    expect(model !== null, `${what}: no model drawn`);
    const edge = model.x > 1 && model.y > 1 && model.right < model.width - 1 && model.bottom < model.height - 1;
    expect(edge, `${what}: the model reaches the view's edge, so some of it is cut off: ${JSON.stringify(model)}`);
    const canvas = await canvasBox();
    for (const label of ["3D view overlay", "Export 3D Model"]) {
      const over = await page.getByLabel(label).boundingBox();
      const x = over.x - canvas.x;
      const y = over.y - canvas.y;
      const apart = model.right <= x || x + over.width <= model.x || model.bottom <= y || y + over.height <= model.y;
      expect(apart, `${what}: part of the model lies under the ${label}: model ${JSON.stringify(model)}, ${label} ${JSON.stringify({ x, y, width: over.width, height: over.height })}`);
    }
  };

  await check("the 3D tab loads the view on first show and draws a real board: green board and blue top parts", async () => {
    const emn = readFileSync(join(fixtures, "StickHub_mm.emn"), "utf8");
    const emp = readFileSync(join(fixtures, "StickHub_mm.emp"), "utf8");
    await page.evaluate(([a, b]) => window.__view3d.loadIdf(a, b, "StickHub_mm.emn"), [emn, emp]);
    expect((await page.locator("canvas").count()) === 0, "no 3D canvas before the 3D view is shown");
    await page.getByRole("tab", { name: "3D" }).click();
    await page.locator("[data-testid=board-view-3d] canvas").waitFor();
    await rested();
    // The first picture comes when the scene is ready, with no input, and is drawn twice.
    const drawn = await page.evaluate(() => window.__view3d.frames.filter((frame) => frame.draws > 0).length);
    expect(drawn >= 2, `frames drawn before any input: ${drawn}`);
    const counts = await colours();
    expect(counts.board.count > 2000 && counts.top.count > 500, `pixels ${JSON.stringify(counts)}`);
    expect(await page.getByText("Components: 86").isVisible(), "overlay counts the components");
    await modelInClearView("the first view");
    await page.screenshot({ path: join(artifacts, "default-view.png") });
  });

  await check("key x turns the camera to a side view: the board becomes a thin strip", async () => {
    const before = (await colours()).board.count;
    await page.keyboard.press("x");
    await rested();
    const side = (await colours()).board.count;
    expect(side > 0 && side < before / 2, `board pixels ${before} then ${side}`);
    await page.screenshot({ path: join(artifacts, "side-view.png") });
  });

  await check("each camera key is drawn at once, on two frames in a row, and then the view rests", async () => {
    const drawnAfter = (since) =>
      page.evaluate((after) => window.__view3d.frames.filter((frame) => frame.end > after).map((frame) => frame.draws), since);
    for (const key of ["z", "Shift+Z", "y"]) {
      const since = await page.evaluate(() => performance.now());
      await page.keyboard.press(key);
      await rested();
      const draws = await drawnAfter(since);
      const first = draws.findIndex((count) => count > 0);
      // WebKitGTK shows a WebGL frame only once the next one is drawn: the same picture is drawn again.
      expect(first >= 0 && draws[first + 1] > 0, `${key}: draws per frame ${JSON.stringify(draws)}`);
      expect(draws.slice(first + 2).every((count) => count === 0), `${key}: the view kept drawing ${JSON.stringify(draws)}`);
    }
  });

  await check("key f looks straight down on the whole board; a click selects a part, which turns amber with its label", async () => {
    await page.keyboard.press("f");
    await rested();
    await modelInClearView("the view after F");
    const counts = await colours();
    expect(counts.top.count > 20000, `top pixels ${counts.top.count}`);
    const box = await canvasBox();
    await page.mouse.click(box.x + counts.top.x, box.y + counts.top.y);
    await rested();
    const { selected, primary } = await state();
    expect(selected.length === 1 && primary === selected[0], `selected ${JSON.stringify(selected)}`);
    const label = page.getByTestId("selection-label");
    expect((await label.innerText()) === primary, "the label names the selection");
    expect(await page.getByText(`Focus: ${primary} (`).isVisible(), "the overlay names the focus");
    const amber = (await colours()).selected;
    // The part picked (the longest run of blue pixels) is a small one, partly behind its neighbours.
    expect(amber.count > 200, `the selected part is drawn amber: ${amber.count} pixels`);
    // The label floats over its part.
    const place = await label.boundingBox();
    const distance = Math.hypot(place.x + place.width / 2 - (box.x + amber.x), place.y + place.height / 2 - (box.y + amber.y));
    expect(distance < 60, `label ${JSON.stringify(place)} is ${distance.toFixed(0)} px from its part`);
    await page.screenshot({ path: join(artifacts, "selection.png") });
  });

  await check("a drag turns the view and keeps the selection; a click on empty space clears it", async () => {
    const box = await canvasBox();
    const before = (await state()).selected;
    await page.mouse.move(box.x + 200, box.y + 200);
    await page.mouse.down();
    await page.mouse.move(box.x + 260, box.y + 230, { steps: 5 });
    await page.mouse.up();
    await rested();
    expect(JSON.stringify((await state()).selected) === JSON.stringify(before), "the drag kept the selection");
    await page.screenshot({ path: join(artifacts, "turned.png") });
    await page.keyboard.press("f");
    await rested();
    await page.mouse.click(box.x + 30, box.y + 30);
    await rested();
    expect((await state()).selected.length === 0, "cleared");
  });

  await check("keys v and Escape: the front view of the selection fills the view with it; Escape clears", async () => {
    await page.evaluate(() => window.__view3d.store.getState().setSelectedRefDes(["J6"]));
    await rested();
    await page.keyboard.press("v");
    await rested();
    expect((await colours()).selected.count > 100000, "the selected part fills much of the view");
    await page.screenshot({ path: join(artifacts, "front-view.png") });
    await page.keyboard.press("Escape");
    await rested();
    expect((await state()).selected.length === 0, "Escape cleared the selection");
    await page.keyboard.press("f");
  });

  await check("Shift+Z looks up from below: the bottom parts come in front of the board", async () => {
    await page.keyboard.press("Shift+Z");
    await rested();
    const below = await colours();
    await page.keyboard.press("z");
    await rested();
    const above = await colours();
    expect(below.bottom.count > above.bottom.count * 2, `bottom pixels from below ${below.bottom.count}, from above ${above.bottom.count}`);
  });

  for (const format of ["STL", "OBJ"]) {
    await check(`Export ${format} downloads the model, which reads back closed and facing outwards`, async () => {
      const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: `Export ${format}` }).click()]);
      const name = download.suggestedFilename();
      expect(name === `pcb_model.${format.toLowerCase()}`, `file ${name}`);
      const path = join(artifacts, name);
      await download.saveAs(path);
      const summary = modelSummary(readFileSync(path, "utf8"), format);
      // 86 bodies of 12 triangles (boxes) or their outlines, plus the board.
      expect(summary.triangles > 86 * 12, `triangles ${summary.triangles}`);
      expect(summary.volume > 0 && summary.negativeBodies === 0, `volume ${summary.volume}, inside-out bodies ${summary.negativeBodies}`);
      expect(summary.min[2] < -0.8 && summary.max[2] > 0.8, `height range ${summary.min[2]}..${summary.max[2]}`);
      await page.getByText("3D model export complete").first().waitFor();
    });
  }

  await check("a toast does not cover the Export STL and OBJ buttons", async () => {
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Export OBJ" }).click()]);
    await download.cancel();
    const toast = page.locator("[data-sonner-toast]").first();
    await toast.waitFor();
    await rested();
    const shown = await toast.boundingBox();
    for (const name of ["Export STL", "Export OBJ"]) {
      const button = await page.getByRole("button", { name }).boundingBox();
      const apart = shown.x + shown.width <= button.x || button.x + button.width <= shown.x || shown.y + shown.height <= button.y || button.y + button.height <= shown.y;
      expect(apart, `the toast ${JSON.stringify(shown)} covers ${name} ${JSON.stringify(button)}`);
    }
    await page.screenshot({ path: join(artifacts, "toast.png") });
  });

  await check("a rigid-flex board is first shown whole, its tail and tall parts clear of the overlay; so is F", async () => {
    await page.evaluate(() => window.__view3d.loadRigidFlex());
    await rested();
    await modelInClearView("the rigid-flex board's first view");
    await page.screenshot({ path: join(artifacts, "rigid-flex-first-view.png") });
    await page.keyboard.press("x");
    await rested();
    await page.keyboard.press("f");
    await rested();
    await modelInClearView("the rigid-flex board after F");
    await page.screenshot({ path: join(artifacts, "rigid-flex-reset-view.png") });
  });

  await check("switching to 2D removes the view and its keys", async () => {
    await page.getByRole("tab", { name: "2D" }).click();
    expect((await page.locator("canvas").count()) === 0, "canvas removed");
    await page.evaluate(() => window.__view3d.store.getState().setSelectedRefDes(["J6"]));
    await page.keyboard.press("Escape");
    expect((await state()).selected.length === 1, "Escape no longer reaches the 3D view");
  });

  await check("switching to 3D on a large product draws its first picture when the scene is ready, with no input", async () => {
    await page.evaluate(() => window.__view3d.loadSynthetic(700, 2000, "odb"));
    const since = await page.evaluate(() => performance.now());
    await page.getByRole("tab", { name: "3D" }).click();
    await page.waitForFunction((after) => window.__view3d.frames.filter((frame) => frame.end > after && frame.draws > 0).length >= 2, since, {
      timeout: 60_000,
    });
    await rested();
    const counts = await colours();
    expect(counts.board.count > 2000, `board pixels ${counts.board.count}`);
    expect(await page.getByText("Components: 700").isVisible(), "overlay counts the components");
    await page.screenshot({ path: join(artifacts, "large-first-frame.png") });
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
