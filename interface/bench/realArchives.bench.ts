// The archive readers on the real products of tests/fixtures/odb: each archive read into its
// entries (`readArchive`: the container, every entry checked against what it declares) and
// into the whole preview (`parseOdbPreview`), with a machine reference (10^7 integer
// additions). Node's engine is not the web view's, so the figures compare builds, not the window.
// Run with `npm run bench:real-archives` (ROUNDS=50 for more runs).

import { readFileSync } from "node:fs";
import { bench, describe } from "vitest";
import { fixturePath } from "../fixtures.mjs";
import { readArchive } from "../lib/archive/archive";
import { parseOdbPreview } from "../lib/odb/preview";

const PRODUCTS = ["altium_stage.zip", "altium_stage.tgz", "kicad_kitchen_sink.tgz", "hz_enmity44.tgz", "hz_rp2040_atto.tgz"];
const options = { iterations: Number(process.env.ROUNDS ?? 20), time: 0, warmupIterations: 2, warmupTime: 0 };
const files = PRODUCTS.map((name) => new File([readFileSync(fixturePath(`odb/${name}`))], name));

describe("machine reference", () => {
  bench("10^7 integer additions", () => {
    let sum = 0;
    for (let i = 0; i < 10_000_000; i += 1) sum = (sum + i) | 0;
    if (sum === 1) throw new Error("unreachable");
  }, options);
});

describe.each(files)("$name", (file) => {
  bench("read the archive's entries", async () => {
    await readArchive(file);
  }, options);
  bench("read the preview", async () => {
    await parseOdbPreview(file, { rotationMode: "auto" });
  }, options);
});
