// Browser test of the ODB++ import in the built interface (plain-browser mode): File >
// "Import ODB++..." hands the real Altium product to the preview worker, which must load
// under the page's content policy; the board appears and the ODB diagnostics open by
// themselves. A worker script that cannot load ends the import with an error, not a busy page;
// a worker held by one archive is ended by the next import, which a fresh worker reads.
// Run: npm run build && npm run test:odb-browser

import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gunzipSync, gzipSync } from "node:zlib";
import { createCheckList, launchChromium, serveFolder } from "./browserTest.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const dist = resolve(here, "../dist");
const fixture = resolve(here, "../../tests/fixtures/odb/altium_stage.tgz");
const zipFixture = resolve(here, "../../tests/fixtures/odb/altium_stage.zip");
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

/** The real product's zip with the CRC-32 of entry `name` changed in its local header and in its central record. */
function zipWithWrongCrc(name) {
  const zip = readFileSync(zipFixture);
  const encoded = Buffer.from(name);
  for (let at = zip.indexOf(encoded); at >= 46; at = zip.indexOf(encoded, at + 1)) {
    if (zip.readUInt32LE(at - 30) === 0x04034b50) zip[at - 30 + 14] ^= 0x01;
    if (zip.readUInt32LE(at - 46) === 0x02014b50) zip[at - 46 + 16] ^= 0x01;
  }
  return zip;
}

async function importArchive(page, name = null, buffer = readFileSync(fixture)) {
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menuitem", { name: "Import ODB++..." }).click();
  const files = name === null ? fixture : { name, mimeType: "application/gzip", buffer };
  await (await chooser).setFiles(files);
}

try {
  await check("File > Import ODB++... imports the real product through the worker and shows its diagnostics", async () => {
    const { page, consoleLines, problems, workerScripts } = await openPage();
    await importArchive(page);
    const dialog = page.getByRole("dialog");
    await dialog.getByText("ODB Diagnostics").waitFor({ timeout: 30_000 });
    const text = await dialog.innerText();
    for (const wanted of ["altium_stage.tgz", "94 components", "DRILL_HOLES_MISSING", "TEXT_ENCODING_WINDOWS_1252", "auto:default->raw", "Altium Designer 24.8.2.39"]) {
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

  const damaged = [
    {
      what: "a product whose tar is cut short",
      name: "altium_stage_cut.tgz",
      bytes: () => {
        const tar = gunzipSync(readFileSync(fixture));
        return gzipSync(tar.subarray(0, Math.floor(tar.length * 0.9)));
      },
      reason: /The archive is cut short: \S+ holds [\d,]+ of [\d,]+ bytes\./,
      screenshot: "odb-cut-refused.png",
    },
    {
      what: "a product whose zip entry does not hold its CRC-32",
      name: "altium_stage_crc.zip",
      bytes: () => zipWithWrongCrc("altium_stage/steps/pcb/eda/data"),
      reason: /The archive's zip entry altium_stage\/steps\/pcb\/eda\/data is damaged \(CRC\)\./,
      screenshot: "odb-crc-refused.png",
    },
  ];
  for (const { what, name, bytes, reason, screenshot } of damaged) {
    await check(`${what} is refused with the reason, and the open project stays`, async () => {
      const { page, consoleLines } = await openPage();
      await importArchive(page);
      await page.getByRole("dialog").getByText("ODB Diagnostics").waitFor({ timeout: 30_000 });
      await page.keyboard.press("Escape");
      const before = consoleLines.length;
      await importArchive(page, name, bytes());
      const toast = page.locator("[data-sonner-toast]").filter({ hasText: "ODB++ import failed" });
      await toast.waitFor({ timeout: 30_000 });
      const text = await toast.innerText();
      expect(new RegExp(`${name.replace(".", "\\.")}: ${reason.source}`).test(text), `the notice gives the reason: ${text}`);
      const lines = consoleLines.slice(before);
      expect(lines.some((line) => line.includes("ODB++ process error:") && reason.test(line)), `the log line, got ${lines}`);
      expect(!lines.some((line) => line.includes("ODB++ loaded")), `no success line: ${lines}`);
      const status = page.getByRole("status");
      await status.getByText("altium_stage.tgz").waitFor();
      expect((await status.innerText()).includes("94 components"), `the open project stays: ${await status.innerText()}`);
      await page.screenshot({ path: join(artifacts, screenshot) });
    });
  }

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

  await check("a new import stops one that holds the worker: the notice says so and a fresh worker reads the new archive", async () => {
    // The page's first worker takes its request and never answers, as a worker held by an
    // archive its readers cannot get through; every later worker is the real one.
    let held = true;
    const ended = [];
    const { page, consoleLines, problems, workerScripts } = await openPage(async (opened) => {
      await opened.route("**/assets/odbPreview.worker-*.js", (route) => {
        if (!held) return route.continue();
        held = false;
        return route.fulfill({ status: 200, contentType: "text/javascript", body: "self.onmessage = () => { for (;;) {} };" });
      });
      opened.on("worker", (worker) => worker.on("close", () => ended.push(worker.url())));
    });
    await importArchive(page, "held.tgz");
    await page.getByRole("progressbar").waitFor();
    await page.waitForTimeout(500);
    expect(consoleLines.some((line) => line.includes("Loading ODB++ archive: held.tgz")), "the first import started");
    await importArchive(page);
    const said = "held.tgz was not imported: altium_stage.tgz was chosen while it was still being imported.";
    const toast = page.locator("[data-sonner-toast]").filter({ hasText: "ODB++ import stopped" });
    await toast.waitFor();
    await page.screenshot({ path: join(artifacts, "odb-import-stopped.png"), animations: "disabled" });
    expect((await toast.innerText()).includes(said), `the notice says the earlier import was stopped: ${await toast.innerText()}`);
    await page.getByRole("dialog").getByText("ODB Diagnostics").waitFor({ timeout: 30_000 });
    expect(consoleLines.some((line) => line.includes(`ODB++ import stopped: ${said}`)), `the log line, got ${consoleLines.filter((l) => l.includes("ODB"))}`);
    expect(workerScripts.length === 2, `a second worker was started, got ${workerScripts}`);
    const deadline = Date.now() + 10_000;
    while (ended.length === 0 && Date.now() < deadline) await page.waitForTimeout(100);
    expect(ended.length === 1 && page.workers().length === 1, `the held worker was ended, got ${ended}, ${page.workers().length} running`);
    await page.keyboard.press("Escape");
    const status = page.getByRole("status");
    await status.getByText("altium_stage.tgz").waitFor();
    expect((await status.innerText()).includes("94 components"), `the new archive is the project: ${await status.innerText()}`);
    expect(problems.length === 0, `page errors: ${problems}`);
  });
} finally {
  await browser.close();
  server.close();
}

process.exit(finish());
