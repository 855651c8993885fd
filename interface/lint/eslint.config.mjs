// ESLint for the interface: the recommended JavaScript and TypeScript rules, and the rules
// that hold its layout: the pure modules of lib/ import no React, three, store library or
// host bridge and nothing of the components, pages and app that call them; lib/core imports
// nothing else of lib/, lib/geometry nothing but lib/core, and every other module reaches the
// geometry through lib/geometry itself, never a file inside it; the format readers' folders keep
// their order: lib/import (what both readers share) imports nothing but lib/core, and neither
// reader (lib/idf, lib/odb) imports the other; and the one store module
// (components/workspaceStore.ts) is the only user of the store library. The product folders
// (lib/, components/, pages/, app/) hold product code only: their modules import nothing of
// testSupport/, where the helpers of the tests, benchmarks and fuzzer live, and no helper named
// like one (test*.ts, *TestSetup.ts) sits among them.
// Run from interface/: lint/node_modules/.bin/eslint -c lint/eslint.config.mjs
import js from "@eslint/js";
import tseslint from "typescript-eslint";

const STORE_LIBRARY = {
  group: ["zustand", "zustand/*"],
  message: "Only the store module (components/workspaceStore.ts) uses the store library.",
};
const PURE_MODULE_PATTERNS = [
  { group: ["react", "react/*", "react-dom", "react-dom/*"], message: "lib/ modules are pure: no React." },
  { group: ["three", "three/*"], message: "lib/ modules are pure: the 3D scene library belongs to the views." },
  STORE_LIBRARY,
  {
    group: ["**/bridge", "**/bridge/*"],
    allowTypeImports: true,
    message: "lib/ modules are pure: the host bridge is reached by the pages and components.",
  },
];
// The layout of lib/'s own modules (their tests may read what they check against anywhere).
const VIEW_PATTERNS = [
  {
    // Up out of lib/ (lib/a.ts "../components/…", lib/a/b.ts "../../components/…") into a folder beside it.
    regex: "^(\\.\\./)+(components|pages|app)(/|$)",
    message: "lib/ modules are pure: they never import the components, pages and app that call them (the store among them).",
  },
];
// The leaves: lib/core is what every module may use, lib/geometry the one geometry over it.
const CORE_PATTERNS = [{ group: ["../*"], message: "lib/core is the leaf of lib/: it imports no other folder of lib/." }];
const GEOMETRY_PATTERNS = [
  { group: ["../*", "!../core", "!../core/*"], message: "lib/geometry imports nothing of lib/ but lib/core." },
];
// What both format readers share sits below them, in lib/import; neither reader imports the other.
const SHARED_IMPORT_PATTERNS = [
  { group: ["../*", "!../core", "!../core/*"], message: "lib/import is what both format readers share: it imports nothing of lib/ but lib/core." },
];
const IDF_READER_PATTERNS = [
  { regex: "^\\.\\./odb(/|$)", message: "The IDF reader imports nothing of the ODB++ reader: what both use lives in lib/import." },
];
const ODB_READER_PATTERNS = [
  { regex: "^\\.\\./idf(/|$)", message: "The ODB++ reader imports nothing of the IDF reader: what both use lives in lib/import." },
];
// One door to the geometry: lib/geometry itself, never a file inside it.
const GEOMETRY_DOOR_PATTERNS = [
  { regex: "(^|/)geometry/", message: "Import the geometry through lib/geometry itself (its index), not a file inside it." },
];
// Each folder of lib/ whose imports are held to a line of its own, and that line.
const FOLDER_LINES = [
  ["lib/core", CORE_PATTERNS],
  ["lib/geometry", GEOMETRY_PATTERNS],
  ["lib/import", SHARED_IMPORT_PATTERNS],
  ["lib/idf", IDF_READER_PATTERNS],
  ["lib/odb", ODB_READER_PATTERNS],
];
const TESTS = ["**/*.test.ts", "**/*.test.tsx"];
const PRODUCT_FOLDERS = ["lib", "components", "pages", "app"];
const inProduct = (name) => PRODUCT_FOLDERS.map((folder) => `${folder}/**/${name}`);
// A separate rule from the layout's (@typescript-eslint/no-restricted-imports), so that no
// entry of the layout replaces it; it refuses `import type` too.
const TEST_SUPPORT_PATTERNS = [
  {
    regex: "(^|/)testSupport(/|$)",
    message: "Product modules import nothing of testSupport/: it holds what only the tests, benchmarks and fuzzer use.",
  },
];
const restrict = (patterns) => ({ "@typescript-eslint/no-restricted-imports": ["error", { patterns }] });

export default tseslint.config(
  { ignores: ["node_modules/**", "dist/**", "lint/**", "**/*.mjs", "**/*.js"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  // Outside lib/, only the store module creates a store.
  {
    files: ["**/*.{ts,tsx}"],
    ignores: ["lib/**", "components/workspaceStore.ts"],
    rules: restrict([STORE_LIBRARY]),
  },
  {
    files: ["lib/**/*.{ts,tsx}"],
    ignores: ["lib/bridge/**"],
    // Shared record types of the bridge (PartRecord, LogLevel) may be named: `import type` brings in no code.
    rules: restrict(PURE_MODULE_PATTERNS),
  },
  // A later entry replaces the rule of an earlier one, so each repeats the patterns before it.
  { files: ["lib/**/*.{ts,tsx}"], ignores: ["lib/bridge/**", ...TESTS], rules: restrict([...PURE_MODULE_PATTERNS, ...VIEW_PATTERNS]) },
  // The leaves and the format readers' folders, each held to its own line.
  ...FOLDER_LINES.map(([folder, patterns]) => ({
    files: [`${folder}/**/*.{ts,tsx}`],
    ignores: TESTS,
    rules: restrict([...PURE_MODULE_PATTERNS, ...VIEW_PATTERNS, ...patterns]),
  })),
  // The geometry's one door holds for every module, tests, benchmarks and test helpers included
  // (lib/geometry's own files name each other as "./arcs", which it does not match).
  { files: ["**/*.{ts,tsx}"], rules: { "no-restricted-imports": ["error", { patterns: GEOMETRY_DOOR_PATTERNS }] } },
  {
    files: inProduct("*.{ts,tsx}"),
    ignores: TESTS,
    rules: { "no-restricted-imports": ["error", { patterns: [...TEST_SUPPORT_PATTERNS, ...GEOMETRY_DOOR_PATTERNS] }] },
  },
  // A helper of the tests named as such, left among the product modules.
  {
    files: [...inProduct("test*.{ts,tsx}"), ...inProduct("*TestSetup.{ts,tsx}")],
    ignores: TESTS,
    rules: {
      "no-restricted-syntax": ["error", { selector: "Program", message: "Test helpers live in testSupport/, not among the product modules." }],
    },
  },
);
