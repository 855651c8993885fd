// Shared by the 2D view's browser test and its benchmark: builds the view's own test page
// (this folder, a Vite entry of its own; the program's build never includes it) into a
// temporary folder, serves it from a loopback HTTP server and starts Debian's chromium.

import { createServer } from "node:http";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import { chromium } from "playwright-core";
import { build } from "vite";

export const here = fileURLToPath(new URL(".", import.meta.url));
export const chromiumPath = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";
export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
};

/** Builds the test page; answers its folder and a function that removes it. */
export async function buildTestPage() {
  const outDir = mkdtempSync(join(tmpdir(), "ov-view2d-"));
  await build({
    configFile: false,
    root: here,
    base: "/",
    logLevel: "warn",
    plugins: [tailwindcss()],
    build: {
      outDir,
      emptyOutDir: true,
      assetsInlineLimit: 0,
      // VIEW2D_NO_MINIFY=1 keeps names and lines readable in a profile.
      minify: !process.env.VIEW2D_NO_MINIFY,
      rolldownOptions: {
        onwarn(warning, warn) {
          if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
          warn(warning);
        },
      },
    },
  });
  return { outDir, remove: () => rmSync(outDir, { recursive: true, force: true }) };
}

/** Serves a folder on 127.0.0.1 at a free port; unknown paths answer index.html. */
export function serveFolder(folder) {
  const root = resolve(folder);
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? "/", "http://127.0.0.1");
    let file = normalize(join(root, decodeURIComponent(url.pathname)));
    if (!file.startsWith(root) || !existsSync(file) || statSync(file).isDirectory()) file = join(root, "index.html");
    response.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
    response.end(readFileSync(file));
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done({ server, origin: `http://127.0.0.1:${server.address().port}` })));
}

export async function launchChromium() {
  if (!existsSync(chromiumPath)) throw new Error(`${chromiumPath} is missing: scripts/setup.sh installs chromium`);
  return chromium.launch({ executablePath: chromiumPath, args: CHROMIUM_ARGS });
}

/** Waits until the page has drawn a frame that ended after `since` (performance.now() time). */
export async function waitForFrameAfter(page, since, timeoutMs = 30_000) {
  await page.waitForFunction((after) => window.__view2d.frames.some((frame) => frame.end > after), since, { timeout: timeoutMs, polling: 10 });
  return page.evaluate((after) => window.__view2d.frames.find((frame) => frame.end > after), since);
}
