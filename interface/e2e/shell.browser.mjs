// Browser test of the built interface in plain-browser mode: serves dist/ from
// a loopback server (any unknown path answers index.html, as the desktop host
// does), drives Debian's chromium and keeps screenshots as test artefacts.
// Run: npm run build && npm run test:browser

import { existsSync, mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createCheckList, launchChromium, serveFolder } from "./browserTest.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const dist = resolve(here, "../dist");
const artifacts = resolve(process.env.OV_TEST_ARTIFACTS ?? resolve(here, "../../test-artifacts"), "interface-browser");
const { check, expect, finish } = createCheckList();

if (!existsSync(join(dist, "index.html"))) {
  console.error("interface/dist is missing: build the interface first (flock .build.lock npm run build)");
  process.exit(1);
}
mkdirSync(artifacts, { recursive: true });

const { server, origin } = await serveFolder(dist);
const browser = await launchChromium();

try {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const page = await context.newPage();
  const outside = [];
  const pageErrors = [];
  page.on("request", (request) => {
    const url = request.url();
    if (!url.startsWith(origin) && !url.startsWith("data:") && !url.startsWith("blob:")) outside.push(url);
  });
  page.on("pageerror", (error) => pageErrors.push(String(error)));

  await check("the editor route shows the shell with the status bar and no project", async () => {
    await page.goto(`${origin}/`);
    const status = page.getByRole("status");
    await status.getByText("No project loaded").waitFor();
    const text = await status.innerText();
    expect(!text.includes("Library"), `no library field expected outside the host, got ${JSON.stringify(text)}`);
    expect((await page.getByRole("button", { name: "Minimize" }).count()) === 0, "no window buttons in a plain browser");
    expect((await page.title()) === "Ostravane", "page title");
    expect((await page.locator("html").getAttribute("lang")) === "zh-CN", "page language");
    const policy = await page.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute("content");
    expect(policy?.includes("script-src 'self'"), `content policy, got ${policy}`);
    await page.screenshot({ path: join(artifacts, "editor-no-project.png") });
  });

  await check("the first script draws the editor; the other pages' chunks are fetched after it has drawn", async () => {
    const fresh = await context.newPage();
    fresh.on("pageerror", (error) => pageErrors.push(String(error)));
    await fresh.goto(`${origin}/`);
    await fresh.getByRole("status").getByText("No project loaded").waitFor();
    const pages = ["PartLibraryPage", "MaterialLibraryPage", "WorkspacePage", "SettingsPage", "HelpLayout", "HelpHomePage", "HelpSettingsPage"];
    const fetched = () =>
      fresh.evaluate((names) => {
        const paint = performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? null;
        const chunks = performance
          .getEntriesByType("resource")
          .map((entry) => ({ name: entry.name.slice(entry.name.lastIndexOf("/") + 1), start: entry.startTime }))
          .filter((entry) => entry.name.endsWith(".js") && names.some((name) => entry.name.startsWith(`${name}-`)));
        return { paint, chunks };
      }, pages);
    let seen = await fetched();
    for (let wait = 0; wait < 50 && seen.chunks.length < pages.length; wait += 1) {
      await fresh.waitForTimeout(100);
      seen = await fetched();
    }
    expect(seen.chunks.length === pages.length, `page chunks fetched: ${JSON.stringify(seen.chunks.map((c) => c.name))}`);
    expect(seen.paint !== null, "a first paint");
    for (const chunk of seen.chunks) expect(chunk.start > seen.paint, `${chunk.name} fetched at ${chunk.start} ms, before the first paint at ${seen.paint} ms`);
    await fresh.close();
  });

  await check("the File menu lists its items with the editor's enabling rules", async () => {
    await page.getByRole("menuitem", { name: "File" }).click();
    const menu = page.getByRole("menu");
    await menu.waitFor();
    const items = await menu.getByRole("menuitem").allInnerTexts();
    expect(
      JSON.stringify(items) ===
        JSON.stringify(["Home", "Workspace", "Clear", "Import IDF...", "Import ODB++...", "Open Project...", "Save Project...", "Save Project As..."]),
      `items ${JSON.stringify(items)}`,
    );
    // Before any import: the imports, Open and Clear are enabled, the saves are not.
    for (const name of ["Clear", "Import IDF...", "Open Project..."]) {
      expect((await menu.getByRole("menuitem", { name }).getAttribute("data-disabled")) === null, `${name} enabled on the editor`);
    }
    for (const name of ["Save Project...", "Save Project As..."]) {
      expect((await menu.getByRole("menuitem", { name }).getAttribute("data-disabled")) !== null, `${name} disabled before any import`);
    }
    await page.screenshot({ path: join(artifacts, "menu-file.png") });
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.getByRole("menuitem", { name: "Export STEP Solid" }).waitFor();
    await page.screenshot({ path: join(artifacts, "menu-tool.png") });
    await page.keyboard.press("Escape");
  });

  await check("the built-in STEP export without a project logs and opens nothing", async () => {
    const lines = [];
    const listener = (message) => lines.push(message.text());
    page.on("console", listener);
    await page.getByRole("menuitem", { name: "Tool" }).click();
    await page.getByRole("menuitem", { name: "Export STEP Solid" }).click();
    await page.waitForTimeout(200);
    page.off("console", listener);
    expect(lines.some((line) => line === "[error] No project data available for STEP export."), `console ${JSON.stringify(lines)}`);
  });

  await check("Help > 关于 opens the About dialog", async () => {
    await page.getByRole("menuitem", { name: "Help" }).click();
    await page.getByRole("menuitem", { name: "关于" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("About Ostravane").waitFor();
    expect((await dialog.innerText()).includes("v0.1.0"), "version badge");
    await page.screenshot({ path: join(artifacts, "about-dialog.png") });
    await dialog.getByRole("button", { name: "关闭" }).click();
  });

  await check("Help > 检查更新 says at once that checking needs the desktop program", async () => {
    await page.getByRole("menuitem", { name: "Help" }).click();
    await page.getByRole("menuitem", { name: "检查更新" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("检查更新仅在 Ostravane 桌面版中可用。").waitFor();
    expect((await dialog.innerText()).includes("当前版本 v0.1.0"), "current version");
    expect((await dialog.getByRole("button", { name: "前往下载" }).count()) === 0, "no download button");
    await page.screenshot({ path: join(artifacts, "update-dialog.png") });
    await dialog.getByRole("button", { name: "关闭" }).click();
  });

  await check("Help > 用户指南 changes page in place and the navigation moves between help pages", async () => {
    await page.evaluate(() => {
      window.__sameDocument = true;
    });
    await page.getByRole("menuitem", { name: "Help" }).click();
    await page.getByRole("menuitem", { name: "用户指南" }).click();
    await page.getByRole("heading", { level: 1, name: "Ostravane 用户指南" }).waitFor();
    await page.getByRole("button", { name: "导出" }).click();
    await page.getByRole("heading", { level: 1, name: "导出指南" }).waitFor();
    expect(page.url() === `${origin}/help/exports`, `url ${page.url()}`);
    expect(await page.evaluate(() => window.__sameDocument === true), "no document reload");
    expect((await page.getByRole("button", { name: "导出" }).getAttribute("aria-current")) === "page", "current entry highlighted");
    const headings = await page.locator("article h2").allInnerTexts();
    headings.forEach((heading, index) => expect(heading.startsWith(`${index + 1}. `), `heading ${index}: ${heading}`));
    await page.screenshot({ path: join(artifacts, "help-exports.png") });
  });

  await check("a reload of a help route shows that route", async () => {
    await page.goto(`${origin}/help/settings`);
    await page.getByRole("heading", { level: 1, name: "设置与数据指南" }).waitFor();
    expect((await page.locator("article").innerText()).includes("~/.ostravane/"), "Linux data folder named");
    await page.screenshot({ path: join(artifacts, "help-settings.png"), fullPage: false });
  });

  await check("an unknown route shows the not-found page inside the shell", async () => {
    await page.goto(`${origin}/no-such-page`);
    await page.getByText("This page could not be found.").waitFor();
    expect((await page.title()) === "Ostravane", "the first title stays the document's title");
    expect(await page.getByRole("menuitem", { name: "File" }).isVisible(), "the menu bar is there");
    expect(await page.getByRole("status").isVisible(), "the status bar is there");
    await page.screenshot({ path: join(artifacts, "not-found.png") });
  });

  await check("nothing is fetched from outside and no script error occurs", async () => {
    expect(outside.length === 0, `outside requests: ${outside.join(", ")}`);
    expect(pageErrors.length === 0, `page errors: ${pageErrors.join("; ")}`);
  });
} finally {
  await browser.close();
  server.close();
}

console.log(`screenshots: ${artifacts}`);
process.exit(finish());
