// ESLint for the interface: the recommended JavaScript and TypeScript rules, and the rules
// that hold its layout: the pure modules of lib/ import no React, three, store library or
// host bridge and nothing of the components, pages and app that call them; the folders of lib/
// keep one order, each importing only the folders below it (lib/core the leaf, lib/geometry and
// lib/import, what both format readers share, on it alone, neither reader importing the other);
// every other module reaches the geometry through lib/geometry itself, never a file inside it;
// and the one store module
// (components/workspaceStore.ts) is the only user of the store library. The product folders
// (lib/, components/, pages/, app/) hold product code only: their modules import nothing of
// testSupport/, where the helpers of the tests, benchmarks and fuzzer live, and no helper named
// like one (test*.ts, *TestSetup.ts) sits among them.
// Run from interface/: lint/node_modules/.bin/eslint -c lint/eslint.config.mjs
import { readdirSync } from "node:fs";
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
// The folders of lib/ in one order, bottom first: a folder's modules import only the folders of
// the rows below its own, never a folder beside it in its row nor one above it, so the folders
// draw no circle. lib/core is the leaf; on it stand the one geometry, what both format readers
// share (lib/import), the archives and the host bridge; then the project model (with the types
// of what the readers hand it) and the part library's workbook; the stackup (what a layer is)
// and the matching of parts; the two format readers, neither of which imports the other; the
// exports and the views; the 3D view over the 2D one. Every folder of lib/ has its row.
const LIB_ORDER = [
  ["core"],
  ["geometry", "import", "archive", "bridge"],
  ["model", "library"],
  ["stackup", "matching"],
  ["idf", "odb"],
  ["export", "componentList", "propertyEditor", "view2d"],
  ["view3d"],
];
// Why a folder's line is where it is, said with the line.
const ROW_NOTES = {
  core: "lib/core is the leaf of lib/",
  import: "lib/import is what both format readers share",
  idf: "the IDF reader imports nothing of the ODB++ reader: what both use lives in lib/import",
  odb: "the ODB++ reader imports nothing of the IDF reader: what both use lives in lib/import",
};
const listed = new Set(LIB_ORDER.flat());
const unlisted = readdirSync(new URL("../lib", import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory() && !listed.has(entry.name))
  .map((entry) => entry.name);
if (unlisted.length > 0) throw new Error(`lib/ folders without a row in LIB_ORDER: ${unlisted.join(", ")}`);
const lib = (folders) => folders.map((folder) => "lib/" + folder).join(", ");
const orderPatterns = (row, folder) => {
  const below = LIB_ORDER.slice(0, row).flat();
  const refused = LIB_ORDER.slice(row).flat().filter((other) => other !== folder);
  const line = below.length > 0 ? `lib/${folder} imports only ${lib(below)}, the folders below it` : `lib/${folder} imports no other folder of lib/`;
  const note = ROW_NOTES[folder] ? ` (${ROW_NOTES[folder]})` : "";
  return [{ regex: `^\\.\\./(${refused.join("|")})(/|$)`, message: `${line} in the one order of lib/'s folders${note}.` }];
};
// One door to the geometry: lib/geometry itself, never a file inside it.
const GEOMETRY_DOOR_PATTERNS = [
  { regex: "(^|/)geometry/", message: "Import the geometry through lib/geometry itself (its index), not a file inside it." },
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
  // Each folder of lib/ held to its row of the one order (the host bridge is no pure module).
  ...LIB_ORDER.flatMap((folders, row) =>
    folders.map((folder) => ({
      files: [`lib/${folder}/**/*.{ts,tsx}`],
      ignores: TESTS,
      rules: restrict([...(folder === "bridge" ? [] : PURE_MODULE_PATTERNS), ...VIEW_PATTERNS, ...orderPatterns(row, folder)]),
    })),
  ),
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
