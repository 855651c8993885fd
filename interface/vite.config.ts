import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vitest/config";

// The router's package exports only its development build (warnings and checks that
// the page never needs); the production build sits beside it with the same exports.
const routerProductionBuild = fileURLToPath(
  new URL("./node_modules/react-router/dist/production/index.mjs", import.meta.url),
);

export default defineConfig(({ command }) => ({
  base: "/",
  plugins: [tailwindcss()],
  resolve: {
    alias: command === "build" ? [{ find: /^react-router$/, replacement: routerProductionBuild }] : [],
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rolldownOptions: {
      // The UI packages mark themselves "use client" for server renderers; this
      // interface renders in the page only, so the directive means nothing here.
      onwarn(warning, warn) {
        if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
        warn(warning);
      },
    },
  },
  test: {
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**", "e2e/**", "lint/**"],
    // The page tests render whole pages in jsdom; on a busy machine one can take several
    // seconds, which says nothing about the program's speed (the benchmarks measure that).
    testTimeout: 30_000,
    setupFiles: ["./testSetup.ts"],
  },
}));
