// The model exports of this module on a 5k-component board with a 20-layer ODB++ product:
// the layer material map (masks from the archive's features), the ODB++ re-export for
// FloEFD and the DAR Ovirez workbook. Aim: each under 2 s.
// Run with `npm run bench:exports`.

import { bench, describe } from "vitest";
import { darRowsOf, exportComponentsExcel, exportFloefdOdbArchive, exportMaterialMapFromCanonicalProject } from "../lib/export";
import type { ComponentInstance, PartDefinition, ProjectPayload, StackupLayer } from "../lib/model";
import { encodeText, writeArchive, type ArchiveEntry } from "../lib/odb";

const COMPONENTS = 5000;
const LAYERS = 20;
const WIDTH = 200;
const HEIGHT = 150;

function layerName(index: number): string {
  return index % 2 === 0 ? `signal_${index / 2 + 1}` : `dielectric_${(index + 1) / 2}`;
}

function featuresText(index: number): string {
  const lines = ["UNITS=MM"];
  for (let i = 0; i < 4000; i += 1) lines.push(`P ${(i * 7.3) % WIDTH} ${(i * 3.1) % HEIGHT} 0 P 0 0 0`);
  for (let i = 0; i < 2000; i += 1) {
    const x = (i * 11.7 + index) % WIDTH;
    const y = (i * 5.3) % HEIGHT;
    lines.push(`L ${x} ${y} ${Math.min(WIDTH, x + 8)} ${y} 0 P 0`);
  }
  lines.push("S P 0", `OB 10 10 I`, `OS 60 10`, `OS 60 40`, `OS 10 40`, "OE", "SE");
  return lines.join("\n") + "\n";
}

function product(): ArchiveEntry[] {
  const matrix = Array.from({ length: LAYERS }, (_, i) => `LAYER {\n ROW=${i + 1}\n CONTEXT=BOARD\n TYPE=${i % 2 === 0 ? "SIGNAL" : "DIELECTRIC"}\n NAME=${layerName(i).toUpperCase()}\n}\n`).join("");
  const components = Array.from({ length: COMPONENTS }, (_, i) => `CMP 0 ${i % WIDTH} ${i % HEIGHT} 0 N U${i} PN${i % 300} ;0=1\nPRP x 'y'`).join("\n");
  const entries: ArchiveEntry[] = [
    { path: "job/matrix/matrix", data: encodeText(matrix) },
    { path: "job/misc/info", data: encodeText("UNITS=MM\n") },
    { path: "job/steps/pcb/layers/comp_+_top/components", data: encodeText(components + "\n") },
  ];
  for (let i = 0; i < LAYERS; i += 1) entries.push({ path: `job/steps/pcb/layers/${layerName(i)}/features`, data: encodeText(featuresText(i)) });
  return entries;
}

function project(): ProjectPayload {
  const part: PartDefinition = {
    partNumber: "PN",
    rjbKPerW: 10,
    rjcKPerW: 2,
    thermal: { tim: { enabled: false, thicknessMm: 1, materialName: "TIM-3" }, via: { enabled: false, materialName: "Via-3810" } },
  };
  const instances: Record<string, ComponentInstance> = {};
  for (let i = 0; i < COMPONENTS; i += 1) {
    instances[`U${i}`] = { refDes: `U${i}`, partId: "PN", x: i % WIDTH, y: i % HEIGHT, rotation: 0, side: "TOP", active: i % 10 !== 0, visible: true };
  }
  const layers: StackupLayer[] = Array.from({ length: LAYERS }, (_, i) => ({ id: String(i), name: layerName(i), order: i, type: i % 2 === 0 ? "signal" : "dielectric" }));
  return {
    parts: { PN: part },
    instances,
    board: {
      outlineLoops: [[{ x: 0, y: 0, id: 1 }, { x: WIDTH, y: 0, id: 1 }, { x: WIDTH, y: HEIGHT, id: 1 }, { x: 0, y: HEIGHT, id: 1 }]],
      drilledHoles: Array.from({ length: 500 }, (_, i) => ({ dia: 0.3, x: (i * 1.7) % WIDTH, y: (i * 2.9) % HEIGHT, plating: "PTH", assoc: "BOARD", type: "VIA", owner: "UNOWNED" })),
      thicknessMm: 1.6,
      stats: { width: WIDTH, height: HEIGHT },
      sections: [],
      stackup: { source: "matrix", layers, warnings: [] },
    },
    metadata: { sourceFormat: "odb", sourceFileName: "bench.tgz" },
  };
}

const board = project();
const archive = new File([writeArchive(product(), "bench.tgz") as BlobPart], "bench.tgz");
const activeRefDes = Object.values(board.instances).filter((i) => i.active).map((i) => i.refDes);

describe(`exports of a ${COMPONENTS}-component board with ${LAYERS} layers`, () => {
  bench("layer material map from the archive", async () => {
    await exportMaterialMapFromCanonicalProject({ project: board, sourceFileName: "bench.tgz", odbFile: archive });
  }, { iterations: 3 });

  bench("ODB++ re-export for FloEFD", async () => {
    await exportFloefdOdbArchive(archive, {
      exportMode: "thermal-layers",
      activeRefDes,
      stackup: board.board.stackup,
      batchGetParts: async (keys) => keys.map((partNumber) => ({ partNumber, rjb: 10, rjc: 2, packageType: null }) as never),
    });
  }, { iterations: 3 });

  bench("DAR Ovirez workbook", async () => {
    await exportComponentsExcel(darRowsOf(board));
  }, { iterations: 3 });
});
