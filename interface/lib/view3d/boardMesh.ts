// The board solid as one mesh. Triangulating a shape with thousands of drilled holes in one
// go costs time that grows with holes × points, so the holes are first gathered into small
// rectangular patches that lie wholly in board material: the shape is triangulated with
// each patch as one rectangular opening, and each patch on its own with its holes. Patch
// and opening share their four corners exactly, so the caps stay closed.
import type { BoardShape, HoleCircle } from "./board";
import { circlePath, ringBox, type Ring, type RingBox } from "./loops";
import { extrudeRegions, mergeMeshes, emptyMesh, type MeshData, type Region, type Triangulate } from "./extrude";
import { arcPieceCount, type ArcTolerance } from "../geometry";

/** At most this many holes share one patch. */
export const PATCH_HOLE_LIMIT = 24;
/** Two groups of holes are cut apart only where this much clear space (mm) lies between them. */
export const PATCH_MIN_GAP_MM = 1e-3;
/** A patch reaches at most this far (mm) beyond its holes. */
export const PATCH_MAX_PAD_MM = 0.5;

/** A drilled hole's circle: within 0.015 mm, at least 12 pieces (more for larger holes). */
export const HOLE_ARC_TOLERANCE: ArcTolerance = { chordErrorMm: 0.015, fewestPieces: 12 };

/** Pieces of a hole's circle. */
export function holeSegments(radius: number): number {
  return arcPieceCount(radius, Math.PI * 2, HOLE_ARC_TOLERANCE);
}

export interface HolePatch {
  rect: RingBox;
  holes: HoleCircle[];
}

export interface HolePartition {
  patches: HolePatch[];
  /** Holes that stay openings of the shape itself. */
  loose: HoleCircle[];
}

interface Tile {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

function holesBox(holes: readonly HoleCircle[]): RingBox {
  const box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
  for (const hole of holes) {
    box.minX = Math.min(box.minX, hole.x - hole.radius);
    box.maxX = Math.max(box.maxX, hole.x + hole.radius);
    box.minY = Math.min(box.minY, hole.y - hole.radius);
    box.maxY = Math.max(box.maxY, hole.y + hole.radius);
  }
  return box;
}

/**
 * A number in [0, 1) that follows from the point alone. Holes in a row and patches side by
 * side would otherwise put points on one line, where a triangulation may run an edge
 * through a point (a crack in the mesh); a small turn or shrink of each breaks the line.
 */
function jitter(x: number, y: number): number {
  const value = Math.sin(x * 12.9898 + y * 78.233) * 43758.5453;
  return value - Math.floor(value);
}

/** The holes' box widened by up to half the room left to the tile's sides. */
function paddedRect(holes: readonly HoleCircle[], tile: Tile): RingBox {
  const box = holesBox(holes);
  const pad = (0.6 + 0.4 * jitter(box.minX, box.minY)) * Math.min(
    PATCH_MAX_PAD_MM,
    (box.minX - tile.minX) / 2,
    (tile.maxX - box.maxX) / 2,
    (box.minY - tile.minY) / 2,
    (tile.maxY - box.maxY) / 2,
  );
  return { minX: box.minX - pad, minY: box.minY - pad, maxX: box.maxX + pad, maxY: box.maxY + pad };
}

interface Cut {
  left: HoleCircle[];
  right: HoleCircle[];
  /** Holes the line runs through: they stay openings of the shape itself. */
  crossed: HoleCircle[];
  axis: "x" | "y";
  at: number;
}

/** Lines tried per cut, spread over the middle of the holes. */
const CUT_CANDIDATES = 48;

function countBelow(sorted: Float64Array, value: number): number {
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (sorted[middle] < value) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * A line across one axis through as few holes as can be, near the middle of the holes, with
 * at least one hole wholly on each side; null when there is none.
 */
function findCut(holes: readonly HoleCircle[], axis: "x" | "y"): Cut | null {
  const starts = Float64Array.from(holes, (hole) => hole[axis] - hole.radius).sort();
  const ends = Float64Array.from(holes, (hole) => hole[axis] + hole.radius).sort();
  const centres = Float64Array.from(holes, (hole) => hole[axis]).sort();
  const low = centres[Math.floor(centres.length * 0.3)];
  const high = centres[Math.min(centres.length - 1, Math.floor(centres.length * 0.7))];
  const middle = centres[centres.length >> 1];
  let best: { at: number; crossed: number } | null = null;
  for (let step = 0; step <= CUT_CANDIDATES; step += 1) {
    const at = low + ((high - low) * step) / CUT_CANDIDATES;
    // Holes starting before the line less those ending before it (with the gap kept clear).
    const left = countBelow(ends, at - PATCH_MIN_GAP_MM);
    const right = holes.length - countBelow(starts, at + PATCH_MIN_GAP_MM);
    if (left === 0 || right === 0) continue;
    const crossed = holes.length - left - right;
    if (!best || crossed < best.crossed || (crossed === best.crossed && Math.abs(at - middle) < Math.abs(best.at - middle))) best = { at, crossed };
  }
  if (!best) return null;
  const cut: Cut = { left: [], right: [], crossed: [], axis, at: best.at };
  for (const hole of holes) {
    if (hole[axis] + hole.radius < best.at - PATCH_MIN_GAP_MM) cut.left.push(hole);
    else if (hole[axis] - hole.radius > best.at + PATCH_MIN_GAP_MM) cut.right.push(hole);
    else cut.crossed.push(hole);
  }
  return cut;
}

function circleMeetsRect(circle: HoleCircle, rect: RingBox, margin: number): boolean {
  const dx = Math.max(rect.minX - circle.x, 0, circle.x - rect.maxX);
  const dy = Math.max(rect.minY - circle.y, 0, circle.y - rect.maxY);
  const reach = circle.radius + margin;
  return dx * dx + dy * dy <= reach * reach;
}

function circleMeetsTile(circle: HoleCircle, tile: Tile): boolean {
  return circle.x + circle.radius >= tile.minX && circle.x - circle.radius <= tile.maxX && circle.y + circle.radius >= tile.minY && circle.y - circle.radius <= tile.maxY;
}

/** The padded rectangle of a group, narrowed to its holes' box where that keeps it off the blockers; null when neither does. */
function patchRect(group: readonly HoleCircle[], tile: Tile, blockers: readonly HoleCircle[]): RingBox | null {
  const padded = paddedRect(group, tile);
  if (!blockers.some((blocker) => circleMeetsRect(blocker, padded, PATCH_MIN_GAP_MM))) return padded;
  const box = holesBox(group);
  const tight = { minX: box.minX - PATCH_MIN_GAP_MM, minY: box.minY - PATCH_MIN_GAP_MM, maxX: box.maxX + PATCH_MIN_GAP_MM, maxY: box.maxY + PATCH_MIN_GAP_MM };
  if (!blockers.some((blocker) => circleMeetsRect(blocker, tight, PATCH_MIN_GAP_MM))) return tight;
  return null;
}

interface PendingGroup {
  holes: HoleCircle[];
  tile: Tile;
  /** Holes left as openings of the shape that reach into the tile: no patch may meet them. */
  blockers: HoleCircle[];
}

/**
 * Gathers holes into patches whose rectangles `isClear` accepts (wholly in material) and
 * that touch neither each other nor a hole outside them; what cannot be gathered is loose.
 * Each step cuts a group in two along a line through as few holes as it can; the holes on
 * the line stay loose.
 */
export function partitionHoles(holes: readonly HoleCircle[], isClear: (rect: RingBox) => boolean): HolePartition {
  const result: HolePartition = { patches: [], loose: [] };
  const pending: PendingGroup[] = [
    { holes: [...holes], tile: { minX: -Infinity, minY: -Infinity, maxX: Infinity, maxY: Infinity }, blockers: [] },
  ];
  while (pending.length > 0) {
    const { holes: group, tile, blockers } = pending.pop() as PendingGroup;
    if (group.length === 0) continue;
    if (group.length <= PATCH_HOLE_LIMIT) {
      const rect = patchRect(group, tile, blockers);
      if (rect && isClear(rect)) {
        result.patches.push({ rect, holes: group });
        continue;
      }
      if (group.length === 1) {
        result.loose.push(group[0]);
        continue;
      }
    }
    const box = holesBox(group);
    const wide = box.maxX - box.minX >= box.maxY - box.minY;
    const first = findCut(group, wide ? "x" : "y");
    const second = first && first.crossed.length === 0 ? null : findCut(group, wide ? "y" : "x");
    const cut = first && (!second || first.crossed.length <= second.crossed.length) ? first : second;
    if (!cut) {
      result.loose.push(...group);
      continue;
    }
    result.loose.push(...cut.crossed);
    const leftTile = { ...tile };
    const rightTile = { ...tile };
    if (cut.axis === "x") {
      leftTile.maxX = cut.at;
      rightTile.minX = cut.at;
    } else {
      leftTile.maxY = cut.at;
      rightTile.minY = cut.at;
    }
    const reaching = [...blockers, ...cut.crossed];
    pending.push(
      { holes: cut.left, tile: leftTile, blockers: reaching.filter((blocker) => circleMeetsTile(blocker, leftTile)) },
      { holes: cut.right, tile: rightTile, blockers: reaching.filter((blocker) => circleMeetsTile(blocker, rightTile)) },
    );
  }
  return result;
}

function segmentMeetsRect(ax: number, ay: number, bx: number, by: number, rect: RingBox): boolean {
  // Liang–Barsky: clip the segment's parameter range by the four sides.
  let t0 = 0;
  let t1 = 1;
  const dx = bx - ax;
  const dy = by - ay;
  const sides: [number, number][] = [
    [-dx, ax - rect.minX],
    [dx, rect.maxX - ax],
    [-dy, ay - rect.minY],
    [dy, rect.maxY - ay],
  ];
  for (const [p, q] of sides) {
    if (p === 0) {
      if (q < 0) return false;
    } else {
      const t = q / p;
      if (p < 0) t0 = Math.max(t0, t);
      else t1 = Math.min(t1, t);
      if (t0 > t1) return false;
    }
  }
  return true;
}

/** A rectangle is clear of a shape's edges when no edge of its rings meets it. */
function rectClearOf(rings: readonly { ring: Ring; box: RingBox }[], rect: RingBox): boolean {
  for (const { ring, box } of rings) {
    if (box.maxX < rect.minX || box.minX > rect.maxX || box.maxY < rect.minY || box.minY > rect.maxY) continue;
    const length = ring.length;
    for (let i = 0, j = length - 2; i < length; j = i, i += 2) {
      if (segmentMeetsRect(ring[j], ring[j + 1], ring[i], ring[i + 1], rect)) return false;
    }
  }
  return true;
}

function rectRing(rect: RingBox): Ring {
  return Float64Array.of(rect.minX, rect.minY, rect.maxX, rect.minY, rect.maxX, rect.maxY, rect.minX, rect.maxY);
}

/** The polygon a hole is drawn with (the same for its caps and its wall). */
export function holeRing(hole: HoleCircle): Ring {
  const segments = holeSegments(hole.radius);
  return circlePath(hole.x, hole.y, hole.radius, segments, (jitter(hole.x, hole.y) * Math.PI * 2) / segments);
}

/**
 * One shape extruded from z0 to z1 with its cut-outs and holes. Every hole was taken by
 * `planBoard` inside the shape's material, so a patch around holes only has to stay clear
 * of the shape's edges.
 */
export function extrudeBoardShape(shape: BoardShape, z0: number, z1: number, triangulate: Triangulate): MeshData {
  const edges = [shape.outer, ...shape.cutouts].map((ring) => ({ ring, box: ringBox(ring) }));
  const { patches, loose } = partitionHoles(shape.holes, (rect) => rectClearOf(edges, rect));
  const regions: Region[] = [
    { outer: shape.outer, holes: [...shape.cutouts, ...loose.map(holeRing), ...patches.map((patch) => rectRing(patch.rect))] },
  ];
  for (const patch of patches) regions.push({ outer: rectRing(patch.rect), holes: patch.holes.map(holeRing) });
  const innerWalls = [...shape.cutouts, ...shape.holes.map(holeRing)];
  return extrudeRegions(regions, [shape.outer], innerWalls, z0, z1, triangulate);
}

/** Every shape of the board from z 0 to the thickness, as one mesh. */
export function buildBoardMesh(shapes: readonly BoardShape[], thicknessMm: number, triangulate: Triangulate): MeshData {
  if (shapes.length === 0) return emptyMesh();
  return mergeMeshes(shapes.map((shape) => extrudeBoardShape(shape, 0, thicknessMm, triangulate)));
}
