import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vitest/config";

export default defineConfig({
  base: "/",
  plugins: [tailwindcss()],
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
  },
});
