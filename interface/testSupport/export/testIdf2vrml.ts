// KiCad's idf2vrml (Debian package kicad) as an independent reader of the IDF pairs the
// tests write: it builds a VRML model of the board and its parts, or says why it cannot.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const HAS_IDF2VRML = spawnSync("sh", ["-c", "command -v idf2vrml"]).status === 0;

export interface Idf2vrmlRun {
  status: number | null;
  /** What it printed, standard output and error together. */
  output: string;
  /** The model it wrote, or null. */
  vrml: string | null;
}

/** Writes the files into a scratch folder and runs idf2vrml over the board file `emnName`. */
export function runIdf2vrml(files: Record<string, Uint8Array>, emnName: string): Idf2vrmlRun {
  const dir = mkdtempSync(join(tmpdir(), "ov-idf-"));
  try {
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dir, name), bytes);
    const run = spawnSync("idf2vrml", ["-f", emnName, "-k", "-m"], { cwd: dir, encoding: "utf8", timeout: 60_000 });
    const vrml = readdirSync(dir).find((name) => name.endsWith(".wrl"));
    return { status: run.status, output: run.stdout + run.stderr, vrml: vrml ? readFileSync(join(dir, vrml), "utf8") : null };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export interface VrmlBox {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

/** The x, y box of each shape's points in a model idf2vrml wrote, in its order (the board's first, then the components'). */
export function vrmlShapeBoxes(vrml: string): VrmlBox[] {
  return Array.from(vrml.matchAll(/point \[([^\]]*)\]/g), (match) => {
    const numbers = match[1].split(/[\s,]+/).filter((word) => word !== "").map(Number);
    const box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
    for (let at = 0; at + 2 < numbers.length; at += 3) {
      box.minX = Math.min(box.minX, numbers[at]);
      box.maxX = Math.max(box.maxX, numbers[at]);
      box.minY = Math.min(box.minY, numbers[at + 1]);
      box.maxY = Math.max(box.maxY, numbers[at + 1]);
    }
    return box;
  });
}
