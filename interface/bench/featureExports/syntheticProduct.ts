// A synthetic ODB++ product for the benchmark of the exports that read every drawn feature:
// a 300 × 200 mm board with 10 copper layers of 20 000 features each (200 000 in all) and a
// dielectric between each pair, and the project it was imported as.
// - outer layers: pads of rectangle, oval and round symbols, with traces between them and
//   a few arcs;
// - inner layers: round via pads, long traces, arcs, and a plane surface with 400
//   clearance holes; layer 5 is a NEGATIVE plane whose features clear its copper;
// - both component layers hold 5 000 records, eda/data their packages, and the drill layer
//   the vias.

import type { ArchiveEntry } from "../../lib/archive";
import { encodeText } from "../../lib/archive";
import { createDefaultPartThermal } from "../../lib/matching/partThermal";
import type { BoardStackup, ProjectPayload, StackupLayer } from "../../lib/model/types";
import { createEmptyProject, setOwn } from "../../lib/model/types";

export const WIDTH = 300;
export const HEIGHT = 200;
export const COPPER_LAYERS = 10;
export const FEATURES_PER_LAYER = 20_000;
const COMPONENTS = 5000;
const PACKAGES = 40;
const VIAS = 2000;
const NEGATIVE_LAYER = 5;

const copperName = (n: number) => `layer_${n}`;
const dielectricName = (n: number) => `dielectric_${n}`;
const fixed = (value: number) => value.toFixed(3);

/** A deterministic spread of numbers in [0, 1) (no Math.random, so every run draws the same board). */
function spread(i: number, salt: number): number {
  const x = Math.sin(i * 12.9898 + salt * 78.233) * 43758.5453;
  return x - Math.floor(x);
}

function viaPlace(h: number) {
  return { x: 2 + (h % 100) * 2.96, y: 2 + Math.floor(h / 100) * 9.8 };
}

function componentPlace(i: number) {
  return { x: 3 + (i % 98) * 3, y: 3 + Math.floor(i / 98) * 3.8 };
}

const OUTER_SYMBOLS = ["$0 r250", "$1 rect600x900", "$2 oval500x1200", "$3 r600", "$4 rect1200x1200xr150", "$5 s800"];
const INNER_SYMBOLS = ["$0 r200", "$1 r600", "$2 r900", "$3 donut_r900x500", "$4 r150"];

function outerLayer(bottom: boolean): string[] {
  const lines = ["UNITS=MM", ...OUTER_SYMBOLS];
  let features = 0;
  for (let i = 0; features < FEATURES_PER_LAYER; i += 1) {
    const { x, y } = componentPlace(i % COMPONENTS);
    const dx = bottom ? 0.4 : 0;
    for (let pin = 0; pin < 2 && features < FEATURES_PER_LAYER; pin += 1, features += 1) {
      lines.push(`P ${fixed(x - 0.8 + pin * 1.6 + dx)} ${fixed(y)} ${1 + ((i + pin) % 4)} P 0 ${i % 2 === 0 ? 0 : 1} ;0=1`);
    }
    if (features < FEATURES_PER_LAYER) {
      lines.push(`L ${fixed(x + 0.8 + dx)} ${fixed(y)} ${fixed(x + 2.2 + dx)} ${fixed(y + 1.5)} 0 P 0`);
      features += 1;
    }
    if (i % 10 === 0 && features < FEATURES_PER_LAYER) {
      lines.push(`A ${fixed(x)} ${fixed(y + 1)} ${fixed(x + 1)} ${fixed(y + 2)} ${fixed(x)} ${fixed(y + 2)} 0 P 0 Y`);
      features += 1;
    }
  }
  return lines;
}

/** A plane over most of the board with a clearance hole round every via. */
function planeSurface(polarity: "P" | "N"): string[] {
  const lines = [`S ${polarity} 0`, "OB 1 1 I", `OS ${WIDTH - 1} 1`, `OS ${WIDTH - 1} ${HEIGHT - 1}`, `OS 1 ${HEIGHT - 1}`, "OS 1 1", "OE"];
  for (let h = 0; h < 400; h += 1) {
    const { x, y } = viaPlace(h * 5);
    lines.push(`OB ${fixed(x + 0.6)} ${fixed(y)} H`, `OC ${fixed(x + 0.6)} ${fixed(y)} ${fixed(x)} ${fixed(y)} Y`, "OE");
  }
  lines.push("SE");
  return lines;
}

function innerLayer(n: number): string[] {
  const negative = n === NEGATIVE_LAYER;
  const lines = ["UNITS=MM", ...INNER_SYMBOLS];
  // A negative layer's plane is the layer itself; its features are the clearances.
  if (!negative) lines.push(...planeSurface("P"));
  let features = negative ? 0 : 1;
  for (let h = 0; h < VIAS; h += 1, features += 1) {
    const { x, y } = viaPlace(h);
    lines.push(`P ${fixed(x)} ${fixed(y)} ${negative ? 2 : h % 7 === 0 ? 3 : 1} P 0 0`);
  }
  for (let t = 0; features < FEATURES_PER_LAYER; t += 1, features += 1) {
    const x = spread(t, n) * (WIDTH - 30) + 5;
    const y = spread(t, n + 50) * (HEIGHT - 10) + 5;
    if (t % 9 === 0) {
      lines.push(`A ${fixed(x)} ${fixed(y)} ${fixed(x + 3)} ${fixed(y + 3)} ${fixed(x + 3)} ${fixed(y)} ${t % 2 === 0 ? 0 : 4} P 0 N`);
    } else {
      lines.push(`L ${fixed(x)} ${fixed(y)} ${fixed(x + 3 + (t % 20))} ${fixed(y + (t % 3))} ${t % 2 === 0 ? 0 : 4} ${negative && t % 11 === 0 ? "N" : "P"} 0`);
    }
  }
  return lines;
}

function componentRecords(bottom: boolean): string {
  const lines = ["UNITS=MM", "@0 .comp_mount_type", ""];
  for (let i = 0; i < COMPONENTS; i += 1) {
    if ((i % 3 === 0) !== bottom) continue;
    const { x, y } = componentPlace(i);
    const p = i % 400;
    lines.push(`# CMP ${i}`, `CMP ${p % PACKAGES} ${fixed(x)} ${fixed(y)} ${(i % 4) * 90} N U${i + 1} PN-${p} ;0=1`);
    lines.push(`PRP PART_NUMBER 'PN-${p}'`, `TOP 0 ${fixed(x - 0.8)} ${fixed(y)} 0 N 1 0 1`, `TOP 1 ${fixed(x + 0.8)} ${fixed(y)} 0 N 2 0 2`, "#");
  }
  return lines.join("\n") + "\n";
}

function edaData(): string {
  const lines = ["UNITS=MM", "HDR synthetic"];
  for (let i = 0; i < PACKAGES; i += 1) {
    lines.push(`# PKG ${i}`, `PKG PKG_${i} 1.6 -1.2 -0.6 1.2 0.6`, "RC -1.2 -0.6 2.4 1.2", "PIN 1 T -0.8 0 0 U U", "CR -0.8 0 0.3", "PIN 2 T 0.8 0 0 U U", "CR 0.8 0 0.3");
  }
  return lines.join("\n") + "\n";
}

function matrixText(): string {
  const rows: { name: string; type: string; polarity?: string }[] = [{ name: "COMP_+_TOP", type: "COMPONENT" }];
  for (let n = 1; n <= COPPER_LAYERS; n += 1) {
    rows.push({ name: copperName(n).toUpperCase(), type: n === NEGATIVE_LAYER ? "POWER_GROUND" : "SIGNAL", polarity: n === NEGATIVE_LAYER ? "NEGATIVE" : "POSITIVE" });
    if (n < COPPER_LAYERS) rows.push({ name: dielectricName(n).toUpperCase(), type: "DIELECTRIC" });
  }
  rows.push({ name: "COMP_+_BOT", type: "COMPONENT" }, { name: "DRILL", type: "DRILL" }, { name: "SST", type: "SILK_SCREEN" });
  return rows
    .map((row, i) => `LAYER {\n ROW=${i + 1}\n CONTEXT=BOARD\n TYPE=${row.type}\n NAME=${row.name}\n POLARITY=${row.polarity ?? "POSITIVE"}\n}\n`)
    .join("");
}

function drillFeatures(): string {
  const lines = ["UNITS=MM", "$0 r300"];
  for (let h = 0; h < VIAS; h += 1) {
    const { x, y } = viaPlace(h);
    lines.push(`P ${fixed(x)} ${fixed(y)} 0 P 0 0`);
  }
  return lines.join("\n") + "\n";
}

export function syntheticProduct(): ArchiveEntry[] {
  const files: Record<string, string> = {
    "big/matrix/matrix": matrixText(),
    "big/misc/info": "UNITS=MM\nSAVE_APP=Synthetic Writer\n",
    "big/steps/pcb/profile": `UNITS=MM\nOB 0 0 I\nOS ${WIDTH} 0\nOS ${WIDTH} ${HEIGHT}\nOS 0 ${HEIGHT}\nOE\n`,
    "big/steps/pcb/eda/data": edaData(),
    "big/steps/pcb/layers/comp_+_top/components": componentRecords(false),
    "big/steps/pcb/layers/comp_+_bot/components": componentRecords(true),
    "big/steps/pcb/layers/drill/features": drillFeatures(),
    "big/steps/pcb/layers/sst/features": "UNITS=MM\n$0 r100\nL 0 0 10 10 0 P 0\n",
  };
  for (let n = 1; n <= COPPER_LAYERS; n += 1) {
    const outer = n === 1 || n === COPPER_LAYERS;
    files[`big/steps/pcb/layers/${copperName(n)}/features`] = (outer ? outerLayer(n === COPPER_LAYERS) : innerLayer(n)).join("\n") + "\n";
    if (n < COPPER_LAYERS) files[`big/steps/pcb/layers/${dielectricName(n)}/features`] = "UNITS=MM\n";
  }
  return Object.entries(files).map(([path, text]) => ({ path, data: encodeText(text) }));
}

function stackup(): BoardStackup {
  const layers: StackupLayer[] = [];
  for (let n = 1; n <= COPPER_LAYERS; n += 1) {
    layers.push({
      id: String(layers.length + 1),
      name: copperName(n).toUpperCase(),
      order: layers.length + 1,
      type: n === NEGATIVE_LAYER ? "power" : "signal",
      side: n === 1 ? "TOP" : n === COPPER_LAYERS ? "BOTTOM" : "INNER",
      thickness: 0.035,
      copperThickness: 0.035,
    });
    if (n < COPPER_LAYERS) {
      layers.push({ id: String(layers.length + 1), name: dielectricName(n).toUpperCase(), order: layers.length + 1, type: "dielectric", side: "INNER", thickness: 0.15 });
    }
  }
  return { source: "matrix", layers, warnings: [] };
}

/** The project as the import leaves it: the board, its vias, the stackup and the component records' instances. */
export function syntheticProject(): ProjectPayload {
  const project = createEmptyProject();
  project.board.thicknessMm = 1.7;
  project.board.stats = { width: WIDTH, height: HEIGHT };
  project.board.outlineLoops = [
    [
      { id: 1, x: 0, y: 0 },
      { id: 2, x: WIDTH, y: 0 },
      { id: 3, x: WIDTH, y: HEIGHT },
      { id: 4, x: 0, y: HEIGHT },
    ],
  ];
  project.board.stackup = stackup();
  for (let p = 0; p < 400; p += 1) {
    setOwn(project.parts, `PN-${p}::PKG_${p % PACKAGES}`, {
      partNumber: `PN-${p}`,
      packageType: `PKG_${p % PACKAGES}`,
      heightMm: 1,
      geometry: [],
      rjbKPerW: 10,
      rjcKPerW: 2,
      thermal: createDefaultPartThermal(),
    });
  }
  for (let i = 0; i < COMPONENTS; i += 1) {
    const refDes = `U${i + 1}`;
    const p = i % 400;
    setOwn(project.instances, refDes, {
      refDes,
      partId: `PN-${p}::PKG_${p % PACKAGES}`,
      ...componentPlace(i),
      rotation: (i % 4) * 90,
      side: i % 3 === 0 ? "BOTTOM" : "TOP",
      powerDissipationW: 0.1,
      active: i % 10 !== 0,
      visible: true,
    });
  }
  project.metadata = { sourceFormat: "odb", sourceFileName: "big.tgz", units: "MM" };
  return project;
}
