// The IDF readers over a made-up pair of 200k placements (a drilled hole per 4 placements, 40
// package outlines): the board file (`parseEmn`) and the library file (`parseEmpDetailed`),
// each read whole, as the import reads them before it builds the project. Node's engine is
// not the web view's, so the figures show where the time goes, not the window's.
// Run with `npm run bench:idf-read` (COUNT=45000 for a smaller board, ROUNDS=20 for more runs).

import { bench, describe } from "vitest";
import { parseEmn } from "../lib/idf/emn";
import { parseEmpDetailed } from "../lib/idf/emp";
import { syntheticIdf } from "./idfImport/syntheticIdf.mjs";

const COUNT = Number(process.env.COUNT ?? 200_000);
const { emn, emp } = syntheticIdf(COUNT);
const options = { iterations: Number(process.env.ROUNDS ?? 10), time: 0, warmupIterations: 1, warmupTime: 0 };

describe(`IDF read of ${COUNT.toLocaleString("en-US")} placements`, () => {
  bench("board file (parseEmn)", () => {
    const read = parseEmn(emn);
    if (read.components.length !== COUNT) throw new Error("the board file did not read whole");
  }, options);
  bench("library file (parseEmpDetailed)", () => {
    parseEmpDetailed(emp);
  }, options);
});
