// The cleaned IDF pair and the three ECXML models of a 5 000-component board with 400
// parts, each with an outline of its own. Aim: each export under 2 s.
// Run with `npm run bench:model-exports`.

import { bench, describe } from "vitest";
import {
  exportCleanedEcxmlFromCanonicalProject,
  exportEcxmlFromCanonicalProject,
  exportIdfFromCanonicalProject,
  exportThermalPadEcxmlFromCanonicalProject,
} from "../lib/export";
import { TIM_MATERIAL, VIA_MATERIAL } from "../lib/export/testProject";
import { createDefaultPartThermal } from "../lib/matching/partThermal";
import type { ProjectPayload } from "../lib/model/types";
import { createEmptyProject, setOwn } from "../lib/model/types";

const INSTANCE_COUNT = 5_000;
const PART_COUNT = 400;
const AIM_MS = 2_000;

function boardProject(): ProjectPayload {
  const project = createEmptyProject();
  project.board.thicknessMm = 1.6;
  project.board.outlineLoops = [
    [
      { id: 0, x: 0, y: 0 },
      { id: 0, x: 300, y: 0 },
      { id: 0, x: 300, y: 200 },
      { id: 0, x: 0, y: 200 },
    ],
  ];
  for (let h = 0; h < 2_000; h++) {
    project.board.drilledHoles.push({ dia: 0.3, x: (h % 100) * 3, y: Math.floor(h / 100) * 3, plating: "PTH", assoc: "BOARD", type: "VIA", owner: "ECAD" });
  }
  for (let p = 0; p < PART_COUNT; p++) {
    const w = 0.5 + (p % 10) * 0.3;
    setOwn(project.parts, `PN-${p}::PKG${p % 40}`, {
      partNumber: `PN-${p}`,
      packageType: `PKG${p % 40}`,
      heightMm: 0.5 + (p % 5),
      geometry: [
        [
          { x: -w, y: -w / 2 },
          { x: w, y: -w / 2 },
          { x: w, y: w / 2 },
          { x: -w, y: w / 2 },
        ],
      ],
      rjcKPerW: 10,
      thermal: createDefaultPartThermal(),
    });
  }
  for (let i = 0; i < INSTANCE_COUNT; i++) {
    const p = i % PART_COUNT;
    const refDes = `U${i + 1}`;
    setOwn(project.instances, refDes, {
      refDes,
      partId: `PN-${p}::PKG${p % 40}`,
      x: (i % 100) * 3,
      y: Math.floor(i / 100) * 4,
      rotation: (i % 4) * 90,
      side: i % 3 === 0 ? "BOTTOM" : "TOP",
      powerDissipationW: 0.1,
      active: true,
      visible: true,
    });
  }
  return project;
}

const project = boardProject();
const options = { time: AIM_MS, iterations: 5 };

describe(`model exports, ${INSTANCE_COUNT} components (aim: each under ${AIM_MS} ms)`, () => {
  bench("cleaned IDF pair", async () => {
    await exportIdfFromCanonicalProject({ project, sourceFileName: "board.emn", includeHoles: true });
  }, options);
  bench("cleaned ECXML", async () => {
    await exportCleanedEcxmlFromCanonicalProject({ project, sourceFileName: "board.emn" });
  }, options);
  bench("thermal via ECXML", async () => {
    await exportEcxmlFromCanonicalProject({ project, sourceFileName: "board.emn", material: VIA_MATERIAL });
  }, options);
  bench("thermal pad ECXML", async () => {
    await exportThermalPadEcxmlFromCanonicalProject({ project, sourceFileName: "board.emn", material: TIM_MATERIAL });
  }, options);
});
