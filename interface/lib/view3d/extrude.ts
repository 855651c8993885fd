// Straight extrusion of flat regions into closed triangle meshes: a top and a bottom cap
// from one triangulation of each region, and a wall quad per edge of every wall ring.
// The caller gives the triangulation (the 3D scene library's), so this stays free of it.
import { orientedRing, pointCount, type Ring } from "./loops";

/** A flat region: an outer ring and rings cut out of it. */
export interface Region {
  outer: Ring;
  holes: readonly Ring[];
}

/**
 * Triangles of a region as index triples into its rings' points taken in order: the outer
 * ring's first, then each hole's.
 */
export type Triangulate = (outer: Ring, holes: readonly Ring[]) => ArrayLike<number>;

/** An indexed triangle mesh; every triangle runs counter-clockwise seen from outside. */
export interface MeshData {
  positions: Float32Array;
  normals: Float32Array;
  uvs: Float32Array;
  indices: Uint32Array;
}

export function emptyMesh(): MeshData {
  return { positions: new Float32Array(0), normals: new Float32Array(0), uvs: new Float32Array(0), indices: new Uint32Array(0) };
}

interface CapPlan {
  points: Ring;
  triangles: Uint32Array;
}

/** The region's points in one ring and its triangles, each turned counter-clockwise. */
function planCap(region: Region, triangulate: Triangulate): CapPlan {
  const outer = orientedRing(region.outer, true);
  const holes = region.holes.filter((hole) => hole.length >= 6).map((hole) => orientedRing(hole, false));
  const points = new Float64Array(outer.length + holes.reduce((sum, hole) => sum + hole.length, 0));
  points.set(outer, 0);
  let offset = outer.length;
  for (const hole of holes) {
    points.set(hole, offset);
    offset += hole.length;
  }
  const found = outer.length >= 6 ? triangulate(outer, holes) : [];
  const count = pointCount(points);
  const triangles = new Uint32Array(found.length - (found.length % 3));
  let kept = 0;
  for (let at = 0; at + 2 < found.length; at += 3) {
    const a = found[at];
    const b = found[at + 1];
    const c = found[at + 2];
    if (!(a < count && b < count && c < count)) continue;
    const cross =
      (points[b * 2] - points[a * 2]) * (points[c * 2 + 1] - points[a * 2 + 1]) -
      (points[b * 2 + 1] - points[a * 2 + 1]) * (points[c * 2] - points[a * 2]);
    // Zero-area triangles stay: they close the seams where the triangulation bridges holes.
    triangles[kept] = a;
    triangles[kept + 1] = cross >= 0 ? b : c;
    triangles[kept + 2] = cross >= 0 ? c : b;
    kept += 3;
  }
  return { points, triangles: triangles.subarray(0, kept) };
}

class MeshWriter {
  positions: Float32Array;
  normals: Float32Array;
  uvs: Float32Array;
  indices: Uint32Array;
  vertex = 0;
  index = 0;

  constructor(vertices: number, indices: number) {
    this.positions = new Float32Array(vertices * 3);
    this.normals = new Float32Array(vertices * 3);
    this.uvs = new Float32Array(vertices * 2);
    this.indices = new Uint32Array(indices);
  }

  addVertex(x: number, y: number, z: number, nx: number, ny: number, nz: number, u: number, v: number): number {
    const at = this.vertex;
    this.positions[at * 3] = x;
    this.positions[at * 3 + 1] = y;
    this.positions[at * 3 + 2] = z;
    this.normals[at * 3] = nx;
    this.normals[at * 3 + 1] = ny;
    this.normals[at * 3 + 2] = nz;
    this.uvs[at * 2] = u;
    this.uvs[at * 2 + 1] = v;
    this.vertex += 1;
    return at;
  }

  addTriangle(a: number, b: number, c: number): void {
    this.indices[this.index] = a;
    this.indices[this.index + 1] = b;
    this.indices[this.index + 2] = c;
    this.index += 3;
  }

  finish(): MeshData {
    return {
      positions: this.positions.subarray(0, this.vertex * 3),
      normals: this.normals.subarray(0, this.vertex * 3),
      uvs: this.uvs.subarray(0, this.vertex * 2),
      indices: this.indices.subarray(0, this.index),
    };
  }
}

function writeCaps(writer: MeshWriter, cap: CapPlan, z0: number, z1: number): void {
  const count = pointCount(cap.points);
  const top = writer.vertex;
  for (let at = 0; at < count; at += 1) writer.addVertex(cap.points[at * 2], cap.points[at * 2 + 1], z1, 0, 0, 1, cap.points[at * 2], cap.points[at * 2 + 1]);
  const bottom = writer.vertex;
  for (let at = 0; at < count; at += 1) writer.addVertex(cap.points[at * 2], cap.points[at * 2 + 1], z0, 0, 0, -1, cap.points[at * 2], cap.points[at * 2 + 1]);
  const triangles = cap.triangles;
  for (let at = 0; at < triangles.length; at += 3) {
    writer.addTriangle(top + triangles[at], top + triangles[at + 1], top + triangles[at + 2]);
    writer.addTriangle(bottom + triangles[at], bottom + triangles[at + 2], bottom + triangles[at + 1]);
  }
}

/** Wall quads of a ring whose material lies to the left of its edges. */
function writeWall(writer: MeshWriter, ring: Ring, z0: number, z1: number): void {
  const length = ring.length;
  for (let i = 0, j = length - 2; i < length; j = i, i += 2) {
    const ax = ring[j];
    const ay = ring[j + 1];
    const bx = ring[i];
    const by = ring[i + 1];
    const dx = bx - ax;
    const dy = by - ay;
    const size = Math.hypot(dx, dy);
    if (!(size > 0)) continue;
    const nx = dy / size;
    const ny = -dx / size;
    const alongX = Math.abs(dy) < Math.abs(dx);
    const ua = alongX ? ax : ay;
    const ub = alongX ? bx : by;
    const a0 = writer.addVertex(ax, ay, z0, nx, ny, 0, ua, 1 - z0);
    const b0 = writer.addVertex(bx, by, z0, nx, ny, 0, ub, 1 - z0);
    const b1 = writer.addVertex(bx, by, z1, nx, ny, 0, ub, 1 - z1);
    const a1 = writer.addVertex(ax, ay, z1, nx, ny, 0, ua, 1 - z1);
    writer.addTriangle(a0, b0, b1);
    writer.addTriangle(a0, b1, a1);
  }
}

/**
 * Extrudes regions from z0 to z1. `outerWalls` are rings whose inside is material (turned
 * counter-clockwise here), `innerWalls` rings whose inside is empty (turned clockwise).
 * The caps of all regions together must cover exactly the area the walls bound.
 */
export function extrudeRegions(
  regions: readonly Region[],
  outerWalls: readonly Ring[],
  innerWalls: readonly Ring[],
  z0: number,
  z1: number,
  triangulate: Triangulate,
): MeshData {
  const caps = regions.map((region) => planCap(region, triangulate));
  const walls = [
    ...outerWalls.filter((ring) => ring.length >= 6).map((ring) => orientedRing(ring, true)),
    ...innerWalls.filter((ring) => ring.length >= 6).map((ring) => orientedRing(ring, false)),
  ];
  let vertices = 0;
  let indices = 0;
  for (const cap of caps) {
    vertices += pointCount(cap.points) * 2;
    indices += cap.triangles.length * 2;
  }
  for (const ring of walls) {
    vertices += pointCount(ring) * 4;
    indices += pointCount(ring) * 6;
  }
  const writer = new MeshWriter(vertices, indices);
  for (const cap of caps) writeCaps(writer, cap, z0, z1);
  for (const ring of walls) writeWall(writer, ring, z0, z1);
  return writer.finish();
}

/** Several meshes as one. */
export function mergeMeshes(meshes: readonly MeshData[]): MeshData {
  if (meshes.length === 1) return meshes[0];
  let vertices = 0;
  let indices = 0;
  for (const mesh of meshes) {
    vertices += mesh.positions.length / 3;
    indices += mesh.indices.length;
  }
  const merged: MeshData = {
    positions: new Float32Array(vertices * 3),
    normals: new Float32Array(vertices * 3),
    uvs: new Float32Array(vertices * 2),
    indices: new Uint32Array(indices),
  };
  let vertex = 0;
  let index = 0;
  for (const mesh of meshes) {
    merged.positions.set(mesh.positions, vertex * 3);
    merged.normals.set(mesh.normals, vertex * 3);
    merged.uvs.set(mesh.uvs, vertex * 2);
    for (let at = 0; at < mesh.indices.length; at += 1) merged.indices[index + at] = mesh.indices[at] + vertex;
    vertex += mesh.positions.length / 3;
    index += mesh.indices.length;
  }
  return merged;
}
