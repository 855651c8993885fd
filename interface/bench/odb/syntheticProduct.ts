// A synthetic ODB++ product for the import benchmark: a board of `components` placements
// (half on each side, with properties and pins) from 40 packages, and `holes` drill pads
// of which every hundredth is a mounting hole.

import { encodeText, type ArchiveEntry } from "../../lib/archive";

const PACKAGES = 40;

function edaData(): string {
  const lines = ["UNITS=MM", "HDR synthetic"];
  for (let i = 0; i < PACKAGES; i += 1) {
    const w = 0.5 + (i % 10) * 0.4;
    const h = 0.3 + (i % 7) * 0.3;
    lines.push(`# PKG ${i}`, `PKG PKG_${i}_${w.toFixed(1)}x${h.toFixed(1)} 0.5 ${-w} ${-h} ${w} ${h}`, "CT", `OB ${w} ${-h} I`, `OS ${-w} ${-h}`, `OS ${-w} ${h}`, `OS ${w} ${h}`, `OS ${w} ${-h}`, "OE", "CE");
    lines.push(`PIN 1 T ${-w / 2} 0 0 U U`, `CR ${-w / 2} 0 0.2`, `PIN 2 T ${w / 2} 0 0 U U`, `CR ${w / 2} 0 0.2`);
  }
  return lines.join("\n") + "\n";
}

function components(count: number, side: "top" | "bot", offset: number): string {
  const lines = ["UNITS=MM", "@0 .comp_mount_type", "@1 .comp_height", ""];
  const columns = Math.ceil(Math.sqrt(count * 2));
  for (let i = 0; i < count; i += 1) {
    const n = offset + i;
    const x = 2 + (n % columns) * 2.5;
    const y = 2 + Math.floor(n / columns) * 2.5;
    const pkg = n % PACKAGES;
    lines.push(`# CMP ${i}`, `CMP ${pkg} ${x.toFixed(3)} ${y.toFixed(3)} ${(n % 4) * 90} N ${side === "top" ? "R" : "C"}${n} PN-${pkg}-${n % 300} ;0=1,1=${(0.5 + (n % 5) * 0.3).toFixed(2)}`);
    lines.push(`PRP Manufacturer 'Maker ${n % 17}'`, `PRP PART_NUMBER 'PN-${pkg}-${n % 300}'`, `PRP DESCRIPTION 'part ${pkg}'`);
    lines.push(`TOP 0 ${(x - 0.5).toFixed(3)} ${y.toFixed(3)} 0 N 1 0 1`, `TOP 1 ${(x + 0.5).toFixed(3)} ${y.toFixed(3)} 0 N 2 0 2`, "#");
  }
  return lines.join("\n") + "\n";
}

function drill(holes: number, size: number): { tools: string; features: string } {
  const tools = ["UNITS=MM", "TOOLS {", "NUM=1", "TYPE=VIA", "FINISH_SIZE=300", "}", "TOOLS {", "NUM=2", "TYPE=NON_PLATED", "FINISH_SIZE=3200", "}", "TOOLS {", "NUM=3", "TYPE=PLATED", "FINISH_SIZE=1000", "}"].join("\n");
  const lines = ["UNITS=MM", "$0 r300", "$1 r3200", "@0 .drill", "&0 via", ""];
  const columns = Math.ceil(Math.sqrt(holes));
  for (let i = 0; i < holes; i += 1) {
    const x = ((i % columns) / columns) * size;
    const y = (Math.floor(i / columns) / columns) * size;
    const tool = i % 100 === 0 ? 2 : i % 3 === 0 ? 3 : 1;
    lines.push(`P ${x.toFixed(4)} ${y.toFixed(4)} 0 P ${tool} 0 ;0=${tool === 1 ? 2 : 0}`);
  }
  return { tools, features: lines.join("\n") + "\n" };
}

export function syntheticOdbEntries(componentCount: number, holeCount: number): ArchiveEntry[] {
  const size = Math.ceil(Math.sqrt(componentCount * 2)) * 2.5 + 4;
  const { tools, features } = drill(holeCount, size);
  const half = Math.floor(componentCount / 2);
  const files: Record<string, string> = {
    "bench/misc/info": "UNITS=MM\nSAVE_APP=Synthetic Writer\n",
    "bench/misc/attrlist": "UNITS=MM\n.board_thickness = 1.6\n",
    "bench/matrix/matrix": ["TOP:SIGNAL", "CORE:DIELECTRIC", "BOTTOM:SIGNAL"].map((entry, i) => `LAYER {\nROW=${i + 1}\nCONTEXT=BOARD\nTYPE=${entry.split(":")[1]}\nNAME=${entry.split(":")[0]}\n}\n`).join("\n"),
    "bench/steps/pcb/profile": `UNITS=MM\nOB 0 0 I\nOS ${size} 0\nOS ${size} ${size}\nOS 0 ${size}\nOE\n`,
    "bench/steps/pcb/eda/data": edaData(),
    "bench/steps/pcb/layers/comp_+_top/components": components(half, "top", 0),
    "bench/steps/pcb/layers/comp_+_bot/components": components(componentCount - half, "bot", half),
    "bench/steps/pcb/layers/drill/tools": tools,
    "bench/steps/pcb/layers/drill/features": features,
  };
  return Object.entries(files).map(([path, text]) => ({ path, data: encodeText(text) }));
}
