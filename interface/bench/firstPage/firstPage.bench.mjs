// What the first page loads of the built interface: the scripts index.html names (the entry
// and its preloads) and the style sheets, raw and gzip, then every other script by size.
// Sizes depend on the build only, not on the machine, so no machine reference is printed.
// Run: npm run build && npm run bench:first-page

import { readFileSync, readdirSync, existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const dist = resolve(fileURLToPath(new URL(".", import.meta.url)), "../../dist");
if (!existsSync(join(dist, "index.html"))) {
  console.error("interface/dist is missing: build the interface first (npm run build)");
  process.exit(1);
}

const html = readFileSync(join(dist, "index.html"), "utf8");
const named = [...html.matchAll(/(?:src|href)="\/(assets\/[^"]+\.(?:js|css))"/g)].map((match) => match[1]);

function sizes(path) {
  const bytes = readFileSync(join(dist, path));
  return { raw: bytes.length, gzip: gzipSync(bytes).length };
}

const kB = (bytes) => `${(bytes / 1000).toFixed(2)} kB`;
const row = (name, { raw, gzip }) => console.log(`${name.padEnd(48)} ${kB(raw).padStart(11)} ${kB(gzip).padStart(11)} gzip`);

console.log("loaded by the first page:");
const first = { raw: 0, gzip: 0 };
for (const path of named) {
  const size = sizes(path);
  row(path, size);
  if (path.endsWith(".js")) {
    first.raw += size.raw;
    first.gzip += size.gzip;
  }
}
row("first page's script", first);

console.log("\nloaded later (on first use or once the first page is idle):");
const later = readdirSync(join(dist, "assets"))
  .filter((name) => name.endsWith(".js") && !named.includes(`assets/${name}`))
  .map((name) => ({ name: `assets/${name}`, ...sizes(`assets/${name}`) }))
  .sort((a, b) => b.raw - a.raw);
for (const chunk of later) row(chunk.name, chunk);
