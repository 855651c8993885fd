// A synthetic board for the export benchmark: a 300 × 200 mm board with `components`
// placements of 400 parts (each with an outline of its own, a third on the bottom, every
// tenth inactive), 2 000 vias and a 20-layer stackup, and the ODB++ product it came from:
// the matrix of its 20 layers, drawn features on each signal layer (pads and traces on the
// outer layers, vias, traces and a plane on the inner ones), the component records of both
// sides and the drill layer.

import { createDefaultPartThermal } from "../../lib/matching/partThermal";
import type { BoardStackup, ProjectPayload, StackupLayer } from "../../lib/model/types";
import { createEmptyProject, setOwn } from "../../lib/model/types";
import { encodeText, type ArchiveEntry } from "../../lib/archive";

export const WIDTH = 300;
export const HEIGHT = 200;
export const LAYERS = 20;
const PARTS = 400;
const PACKAGES = 40;
const VIAS = 2000;

function layerName(index: number): string {
  return index % 2 === 0 ? `signal_${index / 2 + 1}` : `dielectric_${(index + 1) / 2}`;
}

function isOuter(index: number): boolean {
  return index === 0 || index === LAYERS - 2;
}

function instancePlace(i: number) {
  return { x: 2 + (i % 98) * 3, y: 2 + Math.floor(i / 98) * 3.8 };
}

function viaPlace(h: number) {
  return { x: 1.5 + (h % 100) * 2.97, y: 1.5 + Math.floor(h / 100) * 9.9 };
}

export function boardStackup(): BoardStackup {
  const layers: StackupLayer[] = Array.from({ length: LAYERS }, (_, i) => ({
    id: String(i + 1),
    name: layerName(i).toUpperCase(),
    order: i + 1,
    type: i % 2 === 0 ? "signal" : "dielectric",
    side: i === 0 ? "TOP" : i === LAYERS - 1 ? "BOTTOM" : "INNER",
    material: i % 2 === 0 ? "copper" : "FR-4",
    thickness: i % 2 === 0 ? 0.035 : 0.12,
    ...(i % 2 === 0 ? { copperThickness: 0.035 } : { er: 4.2, lossTangent: 0.02 }),
  }));
  return { source: "matrix", layers, warnings: [] };
}

export function boardProject(components: number): ProjectPayload {
  const project = createEmptyProject();
  project.board.thicknessMm = 1.6;
  project.board.stats = { width: WIDTH, height: HEIGHT };
  project.board.outlineLoops = [
    [
      { id: 0, x: 0, y: 0 },
      { id: 0, x: WIDTH, y: 0 },
      { id: 0, x: WIDTH, y: HEIGHT },
      { id: 0, x: 0, y: HEIGHT },
    ],
  ];
  for (let h = 0; h < VIAS; h += 1) {
    project.board.drilledHoles.push({ dia: 0.3, ...viaPlace(h), plating: "PTH", assoc: "BOARD", type: "VIA", owner: "ECAD" });
  }
  project.board.stackup = boardStackup();
  for (let p = 0; p < PARTS; p += 1) {
    const w = 0.5 + (p % 10) * 0.3;
    setOwn(project.parts, partKey(p), {
      partNumber: `PN-${p}`,
      packageType: `PKG${p % PACKAGES}`,
      heightMm: 0.5 + (p % 5),
      geometry: [
        [
          { x: -w, y: -w / 2 },
          { x: w, y: -w / 2 },
          { x: w, y: w / 2 },
          { x: -w, y: w / 2 },
        ],
      ],
      rjbKPerW: 10,
      rjcKPerW: 2 + (p % 3),
      tjLimitC: 125,
      thermalModelPath: `C:\\models\\PN-${p}.xml`,
      thermal: createDefaultPartThermal(),
    });
  }
  for (let i = 0; i < components; i += 1) {
    const refDes = `U${i + 1}`;
    setOwn(project.instances, refDes, {
      refDes,
      partId: partKey(i % PARTS),
      ...instancePlace(i),
      rotation: (i % 4) * 90,
      side: i % 3 === 0 ? "BOTTOM" : "TOP",
      powerDissipationW: 0.1,
      active: i % 10 !== 0,
      visible: true,
    });
  }
  project.metadata = { sourceFormat: "odb", sourceFileName: "bench.tgz", units: "MM" };
  return project;
}

function partKey(p: number): string {
  return `PN-${p}::PKG${p % PACKAGES}`;
}

/** Pads under every component on this side's outer layer, traces between neighbours. */
function outerFeatures(components: number, bottom: boolean): string[] {
  const lines: string[] = [];
  for (let i = 0; i < components; i += 1) {
    if ((i % 3 === 0) !== bottom) continue;
    const { x, y } = instancePlace(i);
    for (let pin = 0; pin < 4; pin += 1) lines.push(`P ${(x - 0.9 + pin * 0.6).toFixed(3)} ${y.toFixed(3)} 0 P 0 0 0`);
    lines.push(`L ${x.toFixed(3)} ${y.toFixed(3)} ${(x + 2.5).toFixed(3)} ${(y + 1.2).toFixed(3)} 1 P 0`);
    lines.push(`L ${(x + 2.5).toFixed(3)} ${(y + 1.2).toFixed(3)} ${(x + 2.5).toFixed(3)} ${(y + 3.8).toFixed(3)} 1 P 0`);
  }
  return lines;
}

/** Via pads, long traces and a plane with a ragged edge. */
function innerFeatures(index: number): string[] {
  const lines: string[] = [];
  for (let h = 0; h < VIAS; h += 1) {
    const { x, y } = viaPlace(h);
    lines.push(`P ${x.toFixed(3)} ${y.toFixed(3)} 1 P 0 0 0`);
  }
  for (let t = 0; t < 6000; t += 1) {
    const x = (t * 7.31 + index * 3) % (WIDTH - 20);
    const y = (t * 3.17) % HEIGHT;
    lines.push(`L ${x.toFixed(3)} ${y.toFixed(3)} ${(x + 4 + (t % 16)).toFixed(3)} ${y.toFixed(3)} 1 P 0`);
  }
  const top = HEIGHT / 2 + index;
  lines.push("S P 0", `OB 150 20 I`, `OS 290 20`);
  for (let k = 0; k <= 200; k += 1) lines.push(`OS ${(290 - k * 0.7).toFixed(3)} ${(top + ((k * 37) % 11) * 0.4).toFixed(3)}`);
  lines.push("OE", "SE");
  return lines;
}

function featuresText(index: number, components: number): string {
  const header = ["UNITS=MM", "$0 r600", "$1 r500"];
  const body = isOuter(index) ? outerFeatures(components, index !== 0) : innerFeatures(index);
  return [...header, ...body].join("\n") + "\n";
}

function componentRecords(components: number, bottom: boolean): string {
  const lines = ["UNITS=MM", "@0 .comp_mount_type", ""];
  for (let i = 0; i < components; i += 1) {
    if ((i % 3 === 0) !== bottom) continue;
    const { x, y } = instancePlace(i);
    const p = i % PARTS;
    lines.push(`# CMP ${i}`, `CMP ${p % PACKAGES} ${x.toFixed(3)} ${y.toFixed(3)} ${(i % 4) * 90} N U${i + 1} PN-${p} ;0=1`);
    lines.push(`PRP PART_NUMBER 'PN-${p}'`, `TOP 0 ${(x - 0.5).toFixed(3)} ${y.toFixed(3)} 0 N 1 0 1`, `TOP 1 ${(x + 0.5).toFixed(3)} ${y.toFixed(3)} 0 N 2 0 2`, "#");
  }
  return lines.join("\n") + "\n";
}

function matrixText(): string {
  const rows = Array.from({ length: LAYERS }, (_, i) => ({ name: layerName(i).toUpperCase(), type: i % 2 === 0 ? "SIGNAL" : "DIELECTRIC" }));
  const all = [{ name: "COMP_+_TOP", type: "COMPONENT" }, ...rows, { name: "COMP_+_BOT", type: "COMPONENT" }, { name: "DRILL", type: "DRILL" }, { name: "SST", type: "SILK_SCREEN" }];
  return all.map((row, i) => `LAYER {\n ROW=${i + 1}\n CONTEXT=BOARD\n TYPE=${row.type}\n NAME=${row.name}\n}\n`).join("");
}

function drillFeatures(): string {
  const lines = ["UNITS=MM", "$0 r300"];
  for (let h = 0; h < VIAS; h += 1) {
    const { x, y } = viaPlace(h);
    lines.push(`P ${x.toFixed(3)} ${y.toFixed(3)} 0 P 0 0 0`);
  }
  return lines.join("\n") + "\n";
}

export function boardProduct(components: number): ArchiveEntry[] {
  const files: Record<string, string> = {
    "bench/matrix/matrix": matrixText(),
    "bench/misc/info": "UNITS=MM\nSAVE_APP=Synthetic Writer\n",
    "bench/steps/pcb/profile": `UNITS=MM\nOB 0 0 I\nOS ${WIDTH} 0\nOS ${WIDTH} ${HEIGHT}\nOS 0 ${HEIGHT}\nOE\n`,
    "bench/steps/pcb/layers/comp_+_top/components": componentRecords(components, false),
    "bench/steps/pcb/layers/comp_+_bot/components": componentRecords(components, true),
    "bench/steps/pcb/layers/drill/features": drillFeatures(),
    "bench/steps/pcb/layers/sst/features": "UNITS=MM\nL 0 0 10 10 0 P 0\n",
  };
  for (let i = 0; i < LAYERS; i += 2) files[`bench/steps/pcb/layers/${layerName(i)}/features`] = featuresText(i, components);
  return Object.entries(files).map(([path, text]) => ({ path, data: encodeText(text) }));
}
