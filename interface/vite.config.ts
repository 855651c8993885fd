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
      // The interface's own modules run nothing when imported, except the entry, its
      // service registrations, the workers and the style sheets. Saying so lets a module
      // that the first page reaches only through an index file, or imports only for what
      // it loads on demand, stay out of the first script.
      treeshake: {
        moduleSideEffects: [
          { test: /[\\/]node_modules[\\/]/, sideEffects: true },
          { test: /\.css$/, sideEffects: true },
          { test: /[\\/]app[\\/](main\.tsx|shellServices\.ts)$/, sideEffects: true },
          { test: /\.worker\.ts$/, sideEffects: true },
          { test: /[\\/](app|components|lib|pages)[\\/].*\.tsx?$/, sideEffects: false },
        ],
      },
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
