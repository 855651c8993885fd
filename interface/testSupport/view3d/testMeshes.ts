// Small meshes and plain readers of STL and OBJ text for the 3D view's tests: the readers
// take the files back to triangles, so a test can count them, box them and check that they
// face outwards (a closed mesh whose triangles all face out has a positive signed volume).
import type { MeshData } from "../../lib/view3d/extrude";

export type Triangle = [[number, number, number], [number, number, number], [number, number, number]];

/** A unit cube from (0, 0, 0) to (1, 1, 1), every triangle counter-clockwise seen from outside. */
export function unitCube(): MeshData {
  const corners = [
    [0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0],
    [0, 0, 1], [1, 0, 1], [1, 1, 1], [0, 1, 1],
  ];
  const faces = [
    [0, 2, 1], [0, 3, 2], // bottom
    [4, 5, 6], [4, 6, 7], // top
    [0, 1, 5], [0, 5, 4], // front
    [1, 2, 6], [1, 6, 5], // right
    [2, 3, 7], [2, 7, 6], // back
    [3, 0, 4], [3, 4, 7], // left
  ];
  return {
    positions: Float32Array.from(corners.flat()),
    normals: new Float32Array(corners.length * 3).fill(0).map((_, at) => (at % 3 === 2 ? 1 : 0)),
    uvs: new Float32Array(corners.length * 2),
    indices: Uint32Array.from(faces.flat()),
  };
}

export function parseStl(text: string): { triangles: Triangle[]; normals: [number, number, number][] } {
  const triangles: Triangle[] = [];
  const normals: [number, number, number][] = [];
  let corners: [number, number, number][] = [];
  for (const raw of text.split("\n")) {
    const fields = raw.trim().split(/\s+/);
    if (fields[0] === "facet") normals.push([Number(fields[2]), Number(fields[3]), Number(fields[4])]);
    if (fields[0] === "vertex") corners.push([Number(fields[1]), Number(fields[2]), Number(fields[3])]);
    if (fields[0] === "endloop") {
      triangles.push(corners as Triangle);
      corners = [];
    }
  }
  return { triangles, normals };
}

export function parseObj(text: string): { triangles: Triangle[]; objects: number; normalsAt: [number, number, number][][] } {
  const vertices: [number, number, number][] = [];
  const normals: [number, number, number][] = [];
  const triangles: Triangle[] = [];
  const normalsAt: [number, number, number][][] = [];
  let objects = 0;
  for (const raw of text.split("\n")) {
    const fields = raw.trim().split(/\s+/);
    if (fields[0] === "o") objects += 1;
    if (fields[0] === "v") vertices.push([Number(fields[1]), Number(fields[2]), Number(fields[3])]);
    if (fields[0] === "vn") normals.push([Number(fields[1]), Number(fields[2]), Number(fields[3])]);
    if (fields[0] === "f") {
      const refs = fields.slice(1).map((corner) => corner.split("/").map(Number));
      triangles.push(refs.map(([v]) => vertices[v - 1]) as Triangle);
      normalsAt.push(refs.map(([, , n]) => normals[n - 1]));
    }
  }
  return { triangles, objects, normalsAt };
}

/** Sum of the tetrahedra from the origin: the enclosed volume when every triangle faces out. */
export function signedVolume(triangles: readonly Triangle[]): number {
  let volume = 0;
  for (const [a, b, c] of triangles) {
    volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
  }
  return volume;
}

export function boundingBox(triangles: readonly Triangle[]): { min: number[]; max: number[] } {
  const min = [Infinity, Infinity, Infinity];
  const max = [-Infinity, -Infinity, -Infinity];
  for (const triangle of triangles) {
    for (const point of triangle) {
      for (let k = 0; k < 3; k += 1) {
        min[k] = Math.min(min[k], point[k]);
        max[k] = Math.max(max[k], point[k]);
      }
    }
  }
  return { min, max };
}

/** Every edge of a closed mesh is shared by exactly two triangles running it in opposite directions. */
export function isClosedAndConsistent(triangles: readonly Triangle[]): boolean {
  const key = (p: readonly number[]) => p.map((v) => v.toFixed(5)).join(",");
  const edges = new Map<string, number>();
  for (const triangle of triangles) {
    for (let k = 0; k < 3; k += 1) {
      const from = key(triangle[k]);
      const to = key(triangle[(k + 1) % 3]);
      edges.set(`${from}>${to}`, (edges.get(`${from}>${to}`) ?? 0) + 1);
    }
  }
  for (const [edge, count] of edges) {
    const [from, to] = edge.split(">");
    if (edges.get(`${to}>${from}`) !== count) return false;
  }
  return true;
}
