// Shared by the 2D view's browser test and its benchmark: builds the view's own test page
// (this folder, a Vite entry of its own; the program's build never includes it) into a
// temporary folder, serves it from a loopback HTTP server and starts Debian's chromium.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import { build } from "vite";

export { CHROMIUM_ARGS, chromiumPath, launchChromium, serveFolder } from "../browserTest.mjs";

export const here = fileURLToPath(new URL(".", import.meta.url));
/** Builds the test page (of this folder, or of `root`); answers its folder and a function that removes it. */
export async function buildTestPage(root = here) {
  const outDir = mkdtempSync(join(tmpdir(), "ov-testpage-"));
  await build({
    configFile: false,
    root,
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

/** Waits until the page has drawn a frame that ended after `since` (performance.now() time). */
export async function waitForFrameAfter(page, since, timeoutMs = 30_000) {
  await page.waitForFunction((after) => window.__view2d.frames.some((frame) => frame.end > after), since, { timeout: timeoutMs, polling: 10 });
  return page.evaluate((after) => window.__view2d.frames.find((frame) => frame.end > after), since);
}
