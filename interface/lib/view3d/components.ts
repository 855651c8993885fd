// Component bodies of the 3D scene: the components grouped by footprint (one instanced
// mesh per group), each group's base solid of height 1, and per instance the 4 × 4 matrix
// that scales, turns and places that solid by the placement rules, and its colour.
import {
  isTopBoardSide,
  resolveComponent3dOrientation,
  resolveComponent3dPlacement,
  resolveComponentPlanarSize,
  usesIdfFootprintPlacement,
} from "../model/placement";
import { partBodyShapes, partGeometryLoops } from "../model/partOutline";
import type { PartDefinition, ResolvedComponent } from "../model/types";
import { extrudeRegions, type MeshData, type Region, type Triangulate } from "./extrude";
import { loopShapePath, type Ring } from "./loops";
import { parseColourText } from "../geometry";

/** Group key of every component without geometry: they share one box. */
export const DEFAULT_BOX_GROUP = "\u0000box";

export const TOP_COLOR = "#4285f4";
export const BOTTOM_COLOR = "#ea4335";
export const SELECTED_COLOR = "#fbbf24";

export interface ComponentGroup {
  key: string;
  /** Whether the base solid is the part's own geometry (else the default box). */
  hasGeometry: boolean;
  /**
   * The bodies of the base solid, extruded from z 0 to 1: each an outer path and its hole
   * paths, as the part outline rule (`partBodyShapes`) nests the part's loops.
   */
  bodies: Region[];
  /** Indices into the component list, in list order. */
  members: number[];
  /** 16 numbers per member. */
  matrices: Float32Array;
}

/** Where one component's body sits, in board coordinates (z 0 = the board's bottom face). */
export interface ComponentPlace {
  x: number;
  y: number;
  isTop: boolean;
  minZ: number;
  maxZ: number;
  centerZ: number;
  heightMm: number;
}

export interface ComponentLayout {
  groups: ComponentGroup[];
  /** Per component, in list order. */
  places: ComponentPlace[];
  /** Per component: its group and its instance number in it. */
  groupOf: Int32Array;
  instanceOf: Int32Array;
}

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function hasGeometry(part: PartDefinition): boolean {
  return partBodyShapes(part).length > 0;
}

function bodyRegions(part: PartDefinition): Region[] {
  const loops = partGeometryLoops(part);
  return partBodyShapes(part).map((shape) => ({
    outer: loopShapePath(loops[shape.outer]),
    holes: shape.cutouts.map((index) => loopShapePath(loops[index])),
  }));
}

const BOX_PATH: Ring = Float64Array.of(-1, -1, 1, -1, 1, 1, -1, 1);

/**
 * The matrix that scales the base solid by (sx, sy, sz), turns it about z by `rz`, then
 * about x by `rx`, then moves it to (x, y, z). Written into `out` at `offset`.
 */
export function composeInstanceMatrix(
  out: Float32Array | Float64Array,
  offset: number,
  scale: readonly [number, number, number],
  rz: number,
  rx: number,
  position: readonly [number, number, number],
): void {
  const c = Math.cos(rz);
  const s = Math.sin(rz);
  const cx = Math.cos(rx);
  const sx = Math.sin(rx);
  const [kx, ky, kz] = scale;
  out[offset] = c * kx;
  out[offset + 1] = cx * s * kx;
  out[offset + 2] = sx * s * kx;
  out[offset + 3] = 0;
  out[offset + 4] = -s * ky;
  out[offset + 5] = cx * c * ky;
  out[offset + 6] = sx * c * ky;
  out[offset + 7] = 0;
  out[offset + 8] = 0;
  out[offset + 9] = -sx * kz;
  out[offset + 10] = cx * kz;
  out[offset + 11] = 0;
  out[offset + 12] = position[0];
  out[offset + 13] = position[1];
  out[offset + 14] = position[2];
  out[offset + 15] = 1;
}

/** Groups, base paths and instance matrices of the components on a board of thickness t. */
export function layoutComponents(
  components: readonly ResolvedComponent[],
  thicknessMm: number,
  sourceFormat: string | null | undefined,
): ComponentLayout {
  const byKey = new Map<string, { group: ComponentGroup; first: PartDefinition }>();
  const groupOf = new Int32Array(components.length);
  const instanceOf = new Int32Array(components.length);
  components.forEach(({ instance, part }, index) => {
    const key = hasGeometry(part) ? `part:${instance.partId}` : DEFAULT_BOX_GROUP;
    let entry = byKey.get(key);
    if (!entry) {
      entry = {
        group: { key, hasGeometry: key !== DEFAULT_BOX_GROUP, bodies: [{ outer: BOX_PATH, holes: [] }], members: [], matrices: new Float32Array(0) },
        first: part,
      };
      byKey.set(key, entry);
    }
    instanceOf[index] = entry.group.members.length;
    entry.group.members.push(index);
  });
  const groups = [...byKey.values()].map(({ group, first }) => {
    if (group.hasGeometry) group.bodies = bodyRegions(first);
    group.matrices = new Float32Array(group.members.length * 16);
    return group;
  });
  groups.forEach((group, groupIndex) => {
    for (const member of group.members) groupOf[member] = groupIndex;
  });

  const idfRule = usesIdfFootprintPlacement(sourceFormat);
  const places = components.map(({ instance, part }, index) => {
    const group = groups[groupOf[index]];
    const placement = resolveComponent3dPlacement(instance.side, part.heightMm, thicknessMm);
    const orientation = resolveComponent3dOrientation(instance.side, finiteOr(instance.rotation, 0), sourceFormat);
    const size = resolveComponentPlanarSize(part.lengthMm, part.widthMm);
    const x = finiteOr(instance.x, 0);
    const y = finiteOr(instance.y, 0);
    const z = !placement.isTop && idfRule ? placement.minZMm : placement.baseZMm;
    const sx = (group.hasGeometry ? 1 : size.lengthMm / 2) * orientation.scaleXSign;
    const sy = group.hasGeometry ? 1 : size.widthMm / 2;
    composeInstanceMatrix(group.matrices, instanceOf[index] * 16, [sx, sy, placement.heightMm], orientation.rotationZ, orientation.rotationX, [x, y, z]);
    return {
      x,
      y,
      isTop: placement.isTop,
      minZ: placement.minZMm,
      maxZ: placement.maxZMm,
      centerZ: placement.centerZMm,
      heightMm: placement.heightMm,
    };
  });
  return { groups, places, groupOf, instanceOf };
}

/** A group's base solid: its bodies extruded from z 0 to 1. */
export function groupBaseMesh(group: Pick<ComponentGroup, "bodies">, triangulate: Triangulate): MeshData {
  const outers = group.bodies.map((body) => body.outer);
  const holes = group.bodies.flatMap((body) => body.holes);
  return extrudeRegions(group.bodies, outers, holes, 0, 1, triangulate);
}

/** A colour text (`parseColourText`: "#rrggbb" and the others) to linear RGB, as the scene library keeps colours; black for a text it cannot read. */
export function hexToLinear(hex: string): [number, number, number] {
  const [r, g, b] = parseColourText(hex) ?? [0, 0, 0];
  const channel = (byte: number) => {
    const c = byte / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return [channel(r), channel(g), channel(b)];
}

const TOP_LINEAR = hexToLinear(TOP_COLOR);
const BOTTOM_LINEAR = hexToLinear(BOTTOM_COLOR);
const SELECTED_LINEAR = hexToLinear(SELECTED_COLOR);

/** Per member of the group, three linear RGB values: selected amber, else by side. */
export function groupColours(
  group: Pick<ComponentGroup, "members">,
  components: readonly ResolvedComponent[],
  selected: ReadonlySet<string>,
): Float32Array {
  const colours = new Float32Array(group.members.length * 3);
  group.members.forEach((member, at) => {
    const { instance } = components[member];
    const colour = selected.has(instance.refDes) ? SELECTED_LINEAR : isTopBoardSide(instance.side) ? TOP_LINEAR : BOTTOM_LINEAR;
    colours.set(colour, at * 3);
  });
  return colours;
}
