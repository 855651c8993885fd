// ESLint for the interface: the recommended JavaScript and TypeScript rules, and the rule
// that keeps the pure modules of lib/ free of React, three, the store library and the
// host bridge. Run from interface/: lint/node_modules/.bin/eslint -c lint/eslint.config.mjs
import js from "@eslint/js";
import tseslint from "typescript-eslint";

const PURE_MODULE_IMPORTS = {
  patterns: [
    { group: ["react", "react/*", "react-dom", "react-dom/*"], message: "lib/ modules are pure: no React." },
    { group: ["three", "three/*"], message: "lib/ modules are pure: the 3D scene library belongs to the views." },
    { group: ["zustand", "zustand/*"], message: "Only the store module (lib/model/store.ts) uses the store library." },
    {
      group: ["**/bridge", "**/bridge/*"],
      allowTypeImports: true,
      message: "lib/ modules are pure: the host bridge is reached by the pages and components.",
    },
  ],
};

export default tseslint.config(
  { ignores: ["node_modules/**", "dist/**", "lint/**", "**/*.mjs", "**/*.js"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["lib/**/*.{ts,tsx}"],
    ignores: ["lib/bridge/**", "lib/model/store.ts"],
    // Shared record types of the bridge (PartRecord, LogLevel) may be named: `import type` brings in no code.
    rules: { "@typescript-eslint/no-restricted-imports": ["error", PURE_MODULE_IMPORTS] },
  },
);
