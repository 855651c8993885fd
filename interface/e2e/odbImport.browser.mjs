// Browser test of the ODB++ import in the built interface (plain-browser mode): File >
// "Import ODB++..." hands the real Altium product to the preview worker, which must load
// under the page's content policy; the board appears and the ODB diagnostics open by
// themselves. A worker script that cannot load ends the import with an error, not a busy page.
// Run: npm run build && npm run test:odb-browser

import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createCheckList, launchChromium, serveFolder } from "./browserTest.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const dist = resolve(here, "../dist");
const fixture = resolve(here, "../../tests/fixtures/odb/altium_stage.tgz");
const artifacts = resolve(process.env.OV_TEST_ARTIFACTS ?? resolve(here, "../../test-artifacts"), "odb-import-browser");
const { check, expect, finish } = createCheckList();

if (!existsSync(join(dist, "index.html"))) {
  console.error("interface/dist is missing: build the interface first (flock .build.lock npm run build)");
  process.exit(1);
}
mkdirSync(artifacts, { recursive: true });

const { server, origin } = await serveFolder(dist);
const browser = await launchChromium();

async function openPage(prepare = async () => {}) {
  const page = await (await browser.newContext({ viewport: { width: 1366, height: 768 } })).newPage();
  const consoleLines = [];
  const problems = [];
  const workerScripts = [];
  page.on("worker", (worker) => workerScripts.push(worker.url()));
  await prepare(page);
  page.on("console", (message) => consoleLines.push(message.text()));
  page.on("pageerror", (error) => problems.push(String(error)));
  await page.goto(`${origin}/`);
  await page.getByRole("status").getByText("No project loaded").waitFor();
  return { page, consoleLines, problems, workerScripts };
}

async function importArchive(page, name = null) {
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menuitem", { name: "Import ODB++..." }).click();
  const files = name === null ? fixture : { name, mimeType: "application/gzip", buffer: readFileSync(fixture) };
  await (await chooser).setFiles(files);
}

try {
  await check("File > Import ODB++... imports the real product through the worker and shows its diagnostics", async () => {
    const { page, consoleLines, problems, workerScripts } = await openPage();
    await importArchive(page);
    const dialog = page.getByRole("dialog");
    await dialog.getByText("ODB Diagnostics").waitFor({ timeout: 30_000 });
    const text = await dialog.innerText();
    for (const wanted of ["altium_stage.tgz", "94 components", "DRILL_HOLES_MISSING", "auto:default->raw", "Altium Designer 24.8.2.39"]) {
      expect(text.includes(wanted), `the dialog shows ${wanted}: ${text}`);
    }
    expect(workerScripts.length === 1 && /\/assets\/odbPreview\.worker-[^/]+\.js$/.test(workerScripts[0]), `one bundled worker, got ${workerScripts}`);
    expect(consoleLines.some((line) => line.includes("ODB++ preview: 94 components loaded")), "the import's log line");
    expect(!consoleLines.some((line) => /Content Security Policy|Refused/.test(line)), `no policy refusal: ${consoleLines.filter((l) => /Refused/.test(l))}`);
    expect(problems.length === 0, `page errors: ${problems}`);
    await page.screenshot({ path: join(artifacts, "odb-diagnostics.png") });
    await page.keyboard.press("Escape");
    await page.getByRole("status").getByText("altium_stage.tgz").waitFor();
    await page.screenshot({ path: join(artifacts, "odb-board.png") });
  });

  await check("a very long archive name is cut with an ellipsis in the status bar, whole on hover, and the figures stay in view", async () => {
    const { page } = await openPage();
    const name = `${"rigid_flex_product_revision_C_with_a_very_long_name_".repeat(4)}altium_stage.tgz`;
    await page.setViewportSize({ width: 1024, height: 700 });
    await importArchive(page, name);
    await page.getByRole("dialog").getByText("ODB Diagnostics").waitFor({ timeout: 30_000 });
    await page.keyboard.press("Escape");
    const status = page.getByRole("status");
    await status.getByText("Total Heat:", { exact: false }).waitFor();
    const label = status.getByTestId("status-source");
    expect((await label.getAttribute("title")) === name, `the hover text is the whole name, got ${await label.getAttribute("title")}`);
    const cut = await label.evaluate((element) => {
      const box = element.parentElement;
      return { cut: box.scrollWidth > box.clientWidth, overflow: getComputedStyle(box).textOverflow };
    });
    expect(cut.cut && cut.overflow === "ellipsis", `the name is cut with an ellipsis: ${JSON.stringify(cut)}`);
    const bar = await status.boundingBox();
    for (const text of ["W: ", "H: ", "components", "Mapped", "Total Heat:"]) {
      const field = await status.getByText(text, { exact: false }).first().boundingBox();
      expect(field && field.x >= bar.x && field.x + field.width <= bar.x + bar.width && field.x + field.width <= 1024, `${text} stays inside the bar: ${JSON.stringify(field)}`);
    }
    expect(await status.evaluate((element) => element.scrollWidth <= element.clientWidth), "the bar does not need to scroll");
    await page.screenshot({ path: join(artifacts, "long-name-status-bar.png") });
  });

  await check("a worker script that cannot load ends the import with an error and the page goes on", async () => {
    let refused = true;
    const { page, consoleLines } = await openPage((opened) =>
      opened.route("**/assets/odbPreview.worker-*.js", (route) => (refused ? route.fulfill({ status: 404, body: "" }) : route.continue())),
    );
    await importArchive(page);
    const deadline = Date.now() + 15_000;
    while (!consoleLines.some((line) => line.includes("ODB++ process error:")) && Date.now() < deadline) await page.waitForTimeout(100);
    expect(consoleLines.some((line) => line.includes("ODB++ process error: ODB preview worker failed")), `error line, got ${consoleLines.filter((l) => l.includes("ODB"))}`);
    expect((await page.getByRole("progressbar").count()) === 0, "the page is not busy");
    // The failed worker was replaced by a fresh one, which loads now.
    refused = false;
    await importArchive(page);
    await page.getByRole("dialog").getByText("ODB Diagnostics").waitFor({ timeout: 30_000 });
  });
} finally {
  await browser.close();
  server.close();
}

process.exit(finish());
