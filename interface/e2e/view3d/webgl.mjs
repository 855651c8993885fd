// What the 3D view's browser test and benchmark share: chromium with software WebGL, the
// test page's folder, and a plain reader that sums up a written STL or OBJ model.
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGS, chromiumPath } from "../browserTest.mjs";

export const pageRoot = fileURLToPath(new URL(".", import.meta.url));

export function launchWebGlChromium() {
  return chromium.launch({ executablePath: chromiumPath, args: [...CHROMIUM_ARGS, "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] });
}

/**
 * Triangles, box and signed volume of a model file; each "o" object (OBJ) or each run of
 * facets between bodies cannot be told apart in STL, so STL counts inside-out triangles'
 * bodies as none and relies on the total volume.
 */
export function modelSummary(text, format) {
  const min = [Infinity, Infinity, Infinity];
  const max = [-Infinity, -Infinity, -Infinity];
  let triangles = 0;
  let volume = 0;
  let negativeBodies = 0;
  let bodyVolume = 0;
  let inBody = false;
  const vertices = [];
  let corners = [];
  const addTriangle = ([a, b, c]) => {
    triangles += 1;
    for (const point of [a, b, c]) for (let k = 0; k < 3; k += 1) {
      min[k] = Math.min(min[k], point[k]);
      max[k] = Math.max(max[k], point[k]);
    }
    const v = (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
    volume += v;
    bodyVolume += v;
  };
  const closeBody = () => {
    if (inBody && bodyVolume <= 0) negativeBodies += 1;
    bodyVolume = 0;
    inBody = true;
  };
  for (const raw of text.split("\n")) {
    const fields = raw.trim().split(/\s+/);
    if (format === "STL") {
      if (fields[0] === "vertex") corners.push(fields.slice(1, 4).map(Number));
      if (fields[0] === "endloop") {
        addTriangle(corners);
        corners = [];
      }
    } else {
      if (fields[0] === "o") closeBody();
      if (fields[0] === "v") vertices.push(fields.slice(1, 4).map(Number));
      if (fields[0] === "f") addTriangle(fields.slice(1).map((corner) => vertices[Number(corner.split("/")[0]) - 1]));
    }
  }
  if (format === "OBJ") closeBody();
  return { triangles, volume, negativeBodies, min, max };
}
