// The 3D model as ASCII STL and as OBJ: every mesh of the scene with its placement, each
// component instance as a body of its own. A placement that mirrors (negative determinant)
// would turn its triangles inside out, so their order is reversed on writing. The text is
// handed back in chunks, so a large board never needs one string beyond the engine's limit.
import type { MeshData } from "./extrude";

/** A mesh and the column-major 4 × 4 matrix that places it in the scene. */
export interface ExportItem {
  mesh: MeshData;
  matrix: ArrayLike<number>;
  name?: string;
}

/** Characters per chunk of the written text. */
export const EXPORT_CHUNK_CHARS = 1 << 22;

export const STL_FILE_NAME = "pcb_model.stl";
export const OBJ_FILE_NAME = "pcb_model.obj";
export const MODEL_MEDIA_TYPE = "text/plain";

/** a × b of column-major 4 × 4 matrices. */
export function multiplyMatrices(a: ArrayLike<number>, b: ArrayLike<number>): Float64Array {
  const out = new Float64Array(16);
  for (let column = 0; column < 4; column += 1) {
    for (let row = 0; row < 4; row += 1) {
      let sum = 0;
      for (let k = 0; k < 4; k += 1) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
  }
  return out;
}

export function translationMatrix(x: number, y: number, z: number): Float64Array {
  return Float64Array.of(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

/** Determinant of the matrix's 3 × 3 part: negative when it mirrors. */
export function linearDeterminant(m: ArrayLike<number>): number {
  return (
    m[0] * (m[5] * m[10] - m[9] * m[6]) -
    m[4] * (m[1] * m[10] - m[9] * m[2]) +
    m[8] * (m[1] * m[6] - m[5] * m[2])
  );
}

/** Every mesh of the model: the board, then each instance of each group, all moved by `model`. */
export function* modelExportItems(
  board: MeshData | null,
  groups: readonly { mesh: MeshData; matrices: ArrayLike<number> }[],
  model: ArrayLike<number>,
): Generator<ExportItem> {
  if (board && board.indices.length > 0) yield { mesh: board, matrix: model };
  for (const group of groups) {
    if (group.mesh.indices.length === 0) continue;
    const count = Math.floor(group.matrices.length / 16);
    for (let at = 0; at < count; at += 1) {
      const instance = Array.prototype.slice.call(group.matrices, at * 16, at * 16 + 16) as number[];
      yield { mesh: group.mesh, matrix: multiplyMatrices(model, instance) };
    }
  }
}

class ChunkedText {
  readonly chunks: string[] = [];
  private lines: string[] = [];
  private size = 0;

  constructor(private readonly limit: number) {}

  line(text: string): void {
    this.lines.push(text);
    this.size += text.length + 1;
    if (this.size >= this.limit) this.flush();
  }

  flush(): void {
    if (this.lines.length === 0) return;
    this.chunks.push(this.lines.join("\n") + "\n");
    this.lines = [];
    this.size = 0;
  }

  finish(): string[] {
    this.flush();
    return this.chunks;
  }
}

/** The item's vertices in the scene: three numbers per vertex. */
function placedPositions(item: ExportItem): Float64Array {
  const m = item.matrix;
  const source = item.mesh.positions;
  const out = new Float64Array(source.length);
  for (let at = 0; at < source.length; at += 3) {
    const x = source[at];
    const y = source[at + 1];
    const z = source[at + 2];
    out[at] = m[0] * x + m[4] * y + m[8] * z + m[12];
    out[at + 1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    out[at + 2] = m[2] * x + m[6] * y + m[10] * z + m[14];
  }
  return out;
}

/** ASCII STL of every item: one facet per triangle, its normal from the edges at the second vertex. */
export function writeStl(items: Iterable<ExportItem>, chunkChars: number = EXPORT_CHUNK_CHARS): string[] {
  const text = new ChunkedText(chunkChars);
  text.line("solid exported");
  for (const item of items) {
    const p = placedPositions(item);
    const mirrored = linearDeterminant(item.matrix) < 0;
    const indices = item.mesh.indices;
    for (let at = 0; at + 2 < indices.length; at += 3) {
      const a = indices[at] * 3;
      const b = indices[mirrored ? at + 2 : at + 1] * 3;
      const c = indices[mirrored ? at + 1 : at + 2] * 3;
      const cbx = p[c] - p[b];
      const cby = p[c + 1] - p[b + 1];
      const cbz = p[c + 2] - p[b + 2];
      const abx = p[a] - p[b];
      const aby = p[a + 1] - p[b + 1];
      const abz = p[a + 2] - p[b + 2];
      let nx = cby * abz - cbz * aby;
      let ny = cbz * abx - cbx * abz;
      let nz = cbx * aby - cby * abx;
      const length = Math.hypot(nx, ny, nz) || 1;
      nx /= length;
      ny /= length;
      nz /= length;
      text.line(`\tfacet normal ${nx} ${ny} ${nz}`);
      text.line("\t\touter loop");
      text.line(`\t\t\tvertex ${p[a]} ${p[a + 1]} ${p[a + 2]}`);
      text.line(`\t\t\tvertex ${p[b]} ${p[b + 1]} ${p[b + 2]}`);
      text.line(`\t\t\tvertex ${p[c]} ${p[c + 1]} ${p[c + 2]}`);
      text.line("\t\tendloop");
      text.line("\tendfacet");
    }
  }
  text.line("endsolid exported");
  return text.finish();
}

/** The inverse transpose of the matrix's 3 × 3 part, row-major, for turning normals. */
function normalMatrix(m: ArrayLike<number>): number[] {
  const a = m[0], b = m[4], c = m[8];
  const d = m[1], e = m[5], f = m[9];
  const g = m[2], h = m[6], i = m[10];
  const det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  const k = det === 0 ? 0 : 1 / det;
  // Cofactor matrix divided by the determinant = (M^-1)^T.
  return [
    (e * i - f * h) * k, -(d * i - f * g) * k, (d * h - e * g) * k,
    -(b * i - c * h) * k, (a * i - c * g) * k, -(a * h - b * g) * k,
    (b * f - c * e) * k, -(a * f - c * d) * k, (a * e - b * d) * k,
  ];
}

/** OBJ of every item: an object each, with vertices, texture coordinates, normals and faces. */
export function writeObj(items: Iterable<ExportItem>, chunkChars: number = EXPORT_CHUNK_CHARS): string[] {
  const text = new ChunkedText(chunkChars);
  let base = 1;
  for (const item of items) {
    const { mesh } = item;
    const p = placedPositions(item);
    const count = p.length / 3;
    text.line(`o ${item.name ?? ""}`);
    for (let at = 0; at < p.length; at += 3) text.line(`v ${p[at]} ${p[at + 1]} ${p[at + 2]}`);
    for (let at = 0; at + 1 < mesh.uvs.length; at += 2) text.line(`vt ${mesh.uvs[at]} ${mesh.uvs[at + 1]}`);
    const n = normalMatrix(item.matrix);
    for (let at = 0; at + 2 < mesh.normals.length; at += 3) {
      const x = mesh.normals[at];
      const y = mesh.normals[at + 1];
      const z = mesh.normals[at + 2];
      let nx = n[0] * x + n[1] * y + n[2] * z;
      let ny = n[3] * x + n[4] * y + n[5] * z;
      let nz = n[6] * x + n[7] * y + n[8] * z;
      const length = Math.hypot(nx, ny, nz) || 1;
      nx /= length;
      ny /= length;
      nz /= length;
      text.line(`vn ${nx} ${ny} ${nz}`);
    }
    const mirrored = linearDeterminant(item.matrix) < 0;
    const indices = mesh.indices;
    const corner = (index: number) => {
      const k = index + base;
      return `${k}/${k}/${k}`;
    };
    for (let at = 0; at + 2 < indices.length; at += 3) {
      const a = indices[at];
      const b = indices[mirrored ? at + 2 : at + 1];
      const c = indices[mirrored ? at + 1 : at + 2];
      text.line(`f ${corner(a)} ${corner(b)} ${corner(c)}`);
    }
    base += count;
  }
  return text.finish();
}
