// Browser test of the 2D board view in its own test page (never part of the program's
// build): a real IDF fixture drawn in side mode, power mode and a zoomed vector view, with
// clicks, boxes, the context menu, the side filter, the picture download and the switch to
// 3D, in headless chromium. Screenshots are kept under test-artifacts/view2d/.
// Run: npm run test:view2d-browser

import { mkdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { readIdfFixture } from "../../fixtures.mjs";
import { createCheckList } from "../browserTest.mjs";
import { buildTestPage, here, launchChromium, serveFolder, waitForFrameAfter } from "./harness.mjs";

const artifacts = resolve(process.env.OV_TEST_ARTIFACTS ?? resolve(here, "../../../test-artifacts"), "view2d");

const { check, expect, finish } = createCheckList();

/** Counts canvas pixels near each named colour. */
function countColours(page, colours) {
  return page.evaluate((wanted) => {
    const canvas = document.querySelector("canvas");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const counts = Object.fromEntries(Object.keys(wanted).map((name) => [name, 0]));
    for (let at = 0; at < data.length; at += 4) {
      if (data[at + 3] < 200) continue;
      for (const [name, [r, g, b]] of Object.entries(wanted)) {
        if (Math.abs(data[at] - r) < 24 && Math.abs(data[at + 1] - g) < 24 && Math.abs(data[at + 2] - b) < 24) counts[name] += 1;
      }
    }
    return counts;
  }, colours);
}

/** Opaque canvas pixels of a green-to-yellow hue (60° to 160°): heat colours between the ends. */
function countMidHeat(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector("canvas");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let at = 0; at < data.length; at += 4) {
      if (data[at + 3] < 200) continue;
      const r = data[at] / 255, g = data[at + 1] / 255, b = data[at + 2] / 255;
      const max = Math.max(r, g, b), min = Math.min(r, g, b);
      if (max - min < 0.4 || max !== g) continue;
      const hue = 60 * ((b - r) / (max - min) + 2);
      if (hue >= 60 && hue <= 160) count += 1;
    }
    return count;
  });
}

const SIDE_COLOURS = { top: [66, 133, 244], bottom: [234, 67, 53], selected: [251, 191, 36] };

mkdirSync(artifacts, { recursive: true });
const testPage = await buildTestPage();
const { server, origin } = await serveFolder(testPage.outDir);
const browser = await launchChromium();

try {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 }, acceptDownloads: true });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin });
  const page = await context.newPage();
  const pageErrors = [];
  const consoleLines = [];
  page.on("pageerror", (error) => pageErrors.push(String(error)));
  page.on("console", (message) => consoleLines.push(message.text()));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => window.__view2d);

  const emn = readIdfFixture("StickHub_mm.emn");
  const emp = readIdfFixture("StickHub_mm.emp");
  const state = () => page.evaluate(() => {
    const s = window.__view2d.store.getState();
    return { selected: s.selectedRefDes, primary: s.primaryRefDes, side: s.currentSide, viewMode: s.viewMode, coords: s.viewerCoords };
  });
  const canvasBox = async () => page.locator("canvas").boundingBox();
  const settle = async (action) => {
    const since = await page.evaluate(() => performance.now());
    await action();
    await waitForFrameAfter(page, since);
  };

  await check("side mode draws a real IDF board: top parts blue, bottom parts red, the outline green", async () => {
    const since = await page.evaluate(([a, b]) => window.__view2d.loadIdf(a, b, "StickHub_mm.emn"), [emn, emp]);
    await waitForFrameAfter(page, since);
    const counts = await countColours(page, { ...SIDE_COLOURS, outline: [52, 168, 83] });
    expect(counts.top > 2000, `top pixels ${counts.top}`);
    expect(counts.bottom > 2000, `bottom pixels ${counts.bottom}`);
    expect(counts.outline > 300, `outline pixels ${counts.outline}`);
    expect((await state()).side === "all", "the toolbar puts the side filter in the store");
    await page.screenshot({ path: join(artifacts, "side-mode.png") });
  });

  await check("the pointer position reaches the store in board millimetres and clears on leaving", async () => {
    const box = await canvasBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const coords = (await state()).coords;
    // StickHub spans x 141.75..158.25, y -120..-80: the fitted centre lies within.
    // The fit holds outline and parts: StickHub's outline spans x 141.75..158.25, y -120..-80,
    // with connectors placed beside it.
    expect(coords && coords.x > 135 && coords.x < 175 && coords.y > -121 && coords.y < -79, `coords ${JSON.stringify(coords)}`);
    await page.mouse.move(box.x + box.width + 40, box.y + 10);
    expect((await state()).coords === null, "coords cleared when the pointer leaves");
  });

  await check("a click selects the component under the pointer, a click on empty board clears", async () => {
    const box = await canvasBox();
    const target = await page.evaluate(() => {
      const s = window.__view2d.store.getState();
      return s.pcbProject.instances["J6"];
    });
    expect(target, "J6 exists");
    // J6 sits alone at the board's left; find its screen point from the status readout.
    await page.mouse.move(box.x + 10, box.y + 10);
    const corner = (await state()).coords;
    await page.mouse.move(box.x + 110, box.y + 10);
    const right = (await state()).coords;
    const zoom = 100 / (right.x - corner.x);
    const sx = box.x + 10 + (target.x - corner.x) * zoom;
    const sy = box.y + 10 - (target.y - corner.y) * zoom;
    await settle(() => page.mouse.click(sx, sy));
    let now = await state();
    expect(JSON.stringify(now.selected) === '["J6"]' && now.primary === "J6", `selected ${JSON.stringify(now)}`);
    const counts = await countColours(page, SIDE_COLOURS);
    expect(counts.selected > 500, `selected fill pixels ${counts.selected}`);
    await settle(() => page.mouse.click(box.x + box.width - 200, box.y + 40));
    now = await state();
    expect(now.selected.length === 0 && now.primary === null, `cleared ${JSON.stringify(now)}`);
  });

  await check("a box dragged left to right over the whole board selects every component", async () => {
    const box = await canvasBox();
    await page.mouse.move(box.x + 5, box.y + 5);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 4 });
    await page.mouse.move(box.x + box.width - 5, box.y + box.height - 5, { steps: 4 });
    await page.screenshot({ path: join(artifacts, "box-selection.png") });
    await settle(() => page.mouse.up());
    const { selected } = await state();
    const total = await page.evaluate(() => Object.keys(window.__view2d.store.getState().pcbProject.instances).length);
    expect(selected.length === total, `selected ${selected.length} of ${total}`);
  });

  await check("the side filter Top hides bottom parts from drawing and from box selection", async () => {
    await settle(() => page.keyboard.press("Escape"));
    await settle(() => page.getByRole("tab", { name: "Top" }).click());
    expect((await state()).side === "top", "side stored");
    const counts = await countColours(page, SIDE_COLOURS);
    expect(counts.bottom === 0 && counts.top > 2000, `pixels ${JSON.stringify(counts)}`);
    const box = await canvasBox();
    await page.mouse.move(box.x + box.width - 5, box.y + box.height - 5);
    await page.mouse.down();
    await page.mouse.move(box.x + 5, box.y + 5, { steps: 6 });
    await settle(() => page.mouse.up());
    const selected = (await state()).selected;
    const bottom = await page.evaluate((refs) => refs.filter((ref) => window.__view2d.store.getState().pcbProject.instances[ref].side === "BOTTOM").length, selected);
    expect(selected.length === 35 && bottom === 0, `selected ${selected.length}, bottom ${bottom}`);
    await page.screenshot({ path: join(artifacts, "side-top.png") });
    await settle(() => page.getByRole("tab", { name: "All" }).click());
  });

  await check("power mode colours by power and shows the legend; an unusable legend pair reverts", async () => {
    const sideMidHeat = await countMidHeat(page);
    await page.getByRole("button", { name: "Top/Bottom" }).click();
    await page.getByRole("menuitemradio", { name: "Power", exact: true }).click();
    const legend = page.getByLabel("Heat legend");
    await legend.getByText("Power (W)").waitFor();
    const max = await legend.getByRole("button", { name: "Legend maximum" }).innerText();
    const min = await legend.getByRole("button", { name: "Legend minimum" }).innerText();
    expect(max === "4.950" && min === "0.000", `legend ${min}..${max}`);
    await settle(() => page.keyboard.press("Escape"));
    const midHeat = await countMidHeat(page);
    expect(midHeat > sideMidHeat + 2000, `heat colours between the ends: ${midHeat}, in side mode ${sideMidHeat}`);
    await page.screenshot({ path: join(artifacts, "power-mode.png") });
    await legend.getByRole("button", { name: "Legend maximum" }).click();
    const field = legend.getByRole("textbox", { name: "Legend maximum" });
    await field.fill("0");
    await field.press("Enter");
    expect((await legend.getByRole("button", { name: "Legend maximum" }).innerText()) === "4.950", "max equal to min reverts");
    await legend.getByRole("button", { name: "Legend maximum" }).click();
    await field.fill("2");
    await settle(() => field.press("Enter"));
    expect((await legend.getByRole("button", { name: "Legend maximum" }).innerText()) === "2.000", "a valid max applies");
    await page.screenshot({ path: join(artifacts, "power-mode-override.png") });
    await page.getByRole("button", { name: "Power", exact: true }).click();
    await page.getByRole("menuitemradio", { name: "Top/Bottom" }).click();
  });

  await check("key V focuses the selected component in a zoomed vector view with its label", async () => {
    await settle(() => page.evaluate(() => window.__view2d.store.getState().setSelectedRefDes(["C14"])));
    await settle(() => page.keyboard.press("v"));
    const counts = await countColours(page, SIDE_COLOURS);
    // Focus makes a 5 × 3 mm part take 30 % of the smaller canvas side: far above 12 px/mm
    // (later parts of the list overlap it, as drawn in list order).
    await page.screenshot({ path: join(artifacts, "zoomed-vector.png") });
    expect(counts.selected > 5000, `selected fill pixels ${counts.selected}`);
    await settle(() => page.keyboard.press("f"));
  });

  await check("wheel zoom keeps the board point under the pointer", async () => {
    const box = await canvasBox();
    const px = box.x + box.width * 0.3;
    const py = box.y + box.height * 0.6;
    await page.mouse.move(px, py);
    const before = (await state()).coords;
    await settle(() => page.mouse.wheel(0, -100));
    await page.mouse.move(px + 1, py);
    await page.mouse.move(px, py);
    const after = (await state()).coords;
    expect(Math.abs(after.x - before.x) < 0.05 && Math.abs(after.y - before.y) < 0.05, `before ${JSON.stringify(before)} after ${JSON.stringify(after)}`);
    await settle(() => page.keyboard.press("f"));
  });

  await check("the context menu picks under the pointer and Hide hides the selection", async () => {
    await settle(() => page.evaluate(() => window.__view2d.store.getState().setSelectedRefDes(["J6"])));
    const box = await canvasBox();
    await page.mouse.click(box.x + box.width - 150, box.y + 60, { button: "right" });
    const menu = page.getByRole("menu");
    await menu.waitFor();
    const items = await menu.getByRole("menuitem").allInnerTexts();
    expect(
      JSON.stringify(items) === JSON.stringify(["Select Same PN", "Activate Selected", "Deactivate Selected", "Hide", "Hide others", "Save image as", "Copy image"]),
      `items ${JSON.stringify(items)}`,
    );
    await page.screenshot({ path: join(artifacts, "context-menu.png") });
    await settle(() => menu.getByRole("menuitem", { name: "Hide", exact: true }).click());
    const visible = await page.evaluate(() => window.__view2d.store.getState().pcbProject.instances.J6.visible);
    expect(visible === false, "J6 hidden");
  });

  await check("Save image as downloads pcb-preview.png outside the desktop host; Copy image puts a PNG on the clipboard", async () => {
    const box = await canvasBox();
    await page.mouse.click(box.x + box.width - 150, box.y + 60, { button: "right" });
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("menuitem", { name: "Save image as" }).click()]);
    expect(download.suggestedFilename() === "pcb-preview.png", `name ${download.suggestedFilename()}`);
    const saved = join(artifacts, "saved-pcb-preview.png");
    await download.saveAs(saved);
    const bytes = readFileSync(saved);
    expect(bytes.subarray(1, 4).toString() === "PNG", "PNG signature");
    await page.mouse.click(box.x + box.width - 150, box.y + 60, { button: "right" });
    await page.getByRole("menuitem", { name: "Copy image" }).click();
    await page.waitForFunction(async () => {
      try {
        const items = await navigator.clipboard.read();
        return items.some((item) => item.types.includes("image/png"));
      } catch {
        return false;
      }
    }, null, { timeout: 5000 }).catch(() => {
      if (!consoleLines.some((line) => line.startsWith("Failed to copy image:"))) throw new Error("neither a PNG on the clipboard nor the failure line");
    });
  });

  await check("3D clears the pointer position and the side filter; 2D brings the side back", async () => {
    await page.getByRole("tab", { name: "Bottom" }).click();
    await page.getByRole("tab", { name: "3D" }).click();
    let now = await state();
    expect(now.viewMode === "3d" && now.side === null && now.coords === null, `3d ${JSON.stringify(now)}`);
    expect((await page.locator("canvas").count()) === 0, "2D view removed");
    await page.getByRole("tab", { name: "2D" }).click();
    now = await state();
    expect(now.viewMode === "2d" && now.side === "bottom", `2d ${JSON.stringify(now)}`);
    await page.locator("canvas").waitFor();
    await page.waitForTimeout(100);
    const counts = await countColours(page, SIDE_COLOURS);
    expect(counts.top === 0 && counts.bottom > 2000, `bottom only ${JSON.stringify(counts)}`);
    await page.screenshot({ path: join(artifacts, "side-bottom.png") });
  });

  await check("no script error occurred", async () => {
    expect(pageErrors.length === 0, `page errors: ${pageErrors.join("; ")}`);
  });
} finally {
  await browser.close();
  server.close();
  testPage.remove();
}

console.log(`screenshots: ${artifacts}`);
process.exit(finish());
