// Large made-up boards for the 2D view's benchmark: components on a grid over a rectangular
// board with rounded corners and a round cut-out, many part shapes (rectangles, outlines
// with arcs, round bodies), every rotation, both sides, powers, and drilled holes.
import { createEmptyProject, setOwn, type GeoPoint, type PartDefinition, type ProjectPayload } from "../../lib/model";

const THERMAL = { tim: { enabled: false, thicknessMm: 1, materialName: "TIM-3" }, via: { enabled: false, materialName: "Via-3810" } };
const PART_KINDS = 40;
const PITCH_MM = 2.5;

/** A small deterministic generator, so every run draws the same board. */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function partOf(kind: number): PartDefinition {
  const length = 0.6 + (kind % 8) * 0.25;
  const width = 0.3 + (kind % 5) * 0.2;
  const part: PartDefinition = { partNumber: `PN-${kind}`, packageType: `PKG${kind}`, lengthMm: length, widthMm: width, heightMm: 1, thermal: THERMAL };
  if (kind % 4 === 1) {
    // A body with rounded ends: two half circles joined by straight sides.
    const hx = length / 2;
    const hy = width / 2;
    const loop: GeoPoint[] = [{ x: -hx, y: -hy }, { x: hx, y: -hy }, { x: hx, y: hy, angle: 180 }, { x: -hx, y: hy }, { x: -hx, y: -hy, angle: 180 }];
    part.geometry = [loop];
  } else if (kind % 4 === 2) {
    const radius = width / 2;
    part.geometry = [[{ x: 0, y: 0 }, { x: radius, y: 0, angle: 360 }]];
  } else if (kind % 4 === 3) {
    // An L-shaped body off its origin.
    part.geometry = [[{ x: 0, y: 0 }, { x: length, y: 0 }, { x: length, y: width / 2 }, { x: width / 2, y: width / 2 }, { x: width / 2, y: width }, { x: 0, y: width }]];
  }
  return part;
}

export function syntheticProject(componentCount: number, holeCount: number, sourceFormat: "idf" | "odb" = "idf"): ProjectPayload {
  const next = random(componentCount * 7919 + holeCount);
  const columns = Math.ceil(Math.sqrt(componentCount * 1.4));
  const rows = Math.ceil(componentCount / columns);
  const width = columns * PITCH_MM + 10;
  const height = rows * PITCH_MM + 10;
  const project = createEmptyProject();
  const r = 5;
  project.board.outlineLoops = [
    [
      { x: r, y: 0, id: 0 },
      { x: width - r, y: 0, id: 0 },
      { x: width, y: r, id: 0, angle: 90 },
      { x: width, y: height - r, id: 0 },
      { x: width - r, y: height, id: 0, angle: 90 },
      { x: r, y: height, id: 0 },
      { x: 0, y: height - r, id: 0, angle: 90 },
      { x: 0, y: r, id: 0 },
      { x: r, y: 0, id: 0, angle: 90 },
    ],
    [{ x: width / 2, y: height / 2, id: 1 }, { x: width / 2 + 2, y: height / 2, id: 1, angle: 360 }],
  ];
  project.board.thicknessMm = 1.6;
  project.board.stats = { width, height };
  for (let kind = 0; kind < PART_KINDS; kind += 1) setOwn(project.parts, `PN-${kind}::PKG${kind}`, partOf(kind));
  for (let index = 0; index < componentCount; index += 1) {
    const kind = Math.floor(next() * PART_KINDS);
    const refDes = `U${index + 1}`;
    setOwn(project.instances, refDes, {
      refDes,
      partId: `PN-${kind}::PKG${kind}`,
      x: 5 + (index % columns) * PITCH_MM + PITCH_MM / 2,
      y: 5 + Math.floor(index / columns) * PITCH_MM + PITCH_MM / 2,
      rotation: [0, 90, 180, 270, 45, 135][Math.floor(next() * 6)],
      side: next() < 0.3 ? "BOTTOM" : "TOP",
      powerDissipationW: Math.round(next() * 2000) / 1000,
      active: true,
      visible: true,
    });
  }
  for (let index = 0; index < holeCount; index += 1) {
    project.board.drilledHoles.push({
      dia: 0.3 + next() * 0.5,
      x: 5 + next() * (width - 10),
      y: 5 + next() * (height - 10),
      plating: "PTH",
      assoc: "BOARD",
      type: "VIA",
      owner: "UNOWNED",
    });
  }
  project.metadata = { sourceFormat, sourceFileName: `synthetic-${componentCount}.emn` };
  return project;
}
