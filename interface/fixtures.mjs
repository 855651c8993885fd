// The repository's folder of real input files, for the interface's tests and browser tests.
import { readFileSync } from "node:fs";
import { join } from "node:path";

export const FIXTURES_DIR = join(import.meta.dirname, "..", "tests", "fixtures") + "/";

/** Path of a file below the fixtures folder, such as "idf/StickHub_mm.emn". */
export function fixturePath(relativePath) {
  return FIXTURES_DIR + relativePath;
}

/** Text of an IDF fixture file, such as "StickHub_mm.emn". */
export function readIdfFixture(name) {
  return readFileSync(fixturePath("idf/" + name), "utf8");
}
