import { describe, expect, it } from "vitest";
import { testInstance, testPart } from "../../testSupport/model/testProjects";
import type { GeoPoint, ResolvedComponent } from "../model/types";
import {
  axisView,
  axisViewDistance,
  boxRadius,
  clearArea,
  depthRange,
  firstView,
  frontView,
  resetView,
  sceneFrame,
  type CameraPose,
  type SceneBox,
  type SceneFrame,
  type ScreenRect,
  type Vec3,
} from "./camera";

/**
 * Where an orthographic camera in `pose`, over a viewport W × H, draws a point: the camera's
 * own axes from its position, target and up, as the scene library builds them.
 */
function onScreen(pose: CameraPose, point: Vec3, width: number, height: number): { x: number; y: number } {
  const sub = (a: Vec3, b: Vec3): Vec3 => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
  const dot = (a: Vec3, b: Vec3) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const norm = (a: Vec3): Vec3 => {
    const l = Math.hypot(...a);
    return [a[0] / l, a[1] / l, a[2] / l];
  };
  const cross = (a: Vec3, b: Vec3): Vec3 => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  const forward = norm(sub(pose.target, pose.position));
  const right = norm(cross(forward, pose.up));
  const up = cross(right, forward);
  const offset = sub(point, pose.target);
  return { x: width / 2 + dot(offset, right) * pose.zoom!, y: height / 2 - dot(offset, up) * pose.zoom! };
}

function corners(box: SceneBox): Vec3[] {
  const out: Vec3[] = [];
  for (const x of [box.min[0], box.max[0]]) for (const y of [box.min[1], box.max[1]]) for (const z of [box.min[2], box.max[2]]) out.push([x, y, z]);
  return out;
}

const inRect = (p: { x: number; y: number }, r: ScreenRect) => p.x >= r.x - 1e-6 && p.x <= r.x + r.width + 1e-6 && p.y >= r.y - 1e-6 && p.y <= r.y + r.height + 1e-6;

const outline: GeoPoint[][] = [[{ x: 10, y: 20 }, { x: 110, y: 20 }, { x: 110, y: 60 }, { x: 10, y: 60 }]];
const part = testPart("R", { lengthMm: 4, widthMm: 2, heightMm: 3 });
const placed = (x: number, y: number, extra = {}): ResolvedComponent => ({ instance: testInstance("R1", "R::PKG", { x, y, ...extra }), part });

describe("sceneFrame", () => {
  it.each([
    ["an outline", outline, [], 1.2, { thicknessMm: 1.2, centerX: 60, centerY: 40, width: 100, height: 40, viewDistance: 140 }],
    ["a thickness of 0 (drawn 1.6 thick)", outline, [], 0, { thicknessMm: 1.6, centerX: 60, centerY: 40, width: 100, height: 40, viewDistance: 140 }],
    ["components only (sized by them, centred on the origin)", [], [placed(0, 0), placed(30, 0.5)], Number.NaN, { thicknessMm: 1.6, centerX: 0, centerY: 0, width: 30, height: 1, viewDistance: 42 }],
    ["nothing", [], [], undefined, { thicknessMm: 1.6, centerX: 0, centerY: 0, width: 100, height: 100, viewDistance: 140 }],
  ])("frames %s", (_name, loops, components, thickness, frame) => {
    expect(sceneFrame(loops as GeoPoint[][], components as ResolvedComponent[], thickness)).toEqual(frame);
  });
});

describe("axisView", () => {
  it.each([
    ["x", false, [30, 0, 0], [0, 0, 1]],
    ["x", true, [-30, 0, 0], [0, 0, 1]],
    ["y", false, [0, 30, 0], [0, 0, 1]],
    ["y", true, [0, -30, 0], [0, 0, 1]],
    ["z", false, [0, 0, 30], [0, 1, 0]],
    ["z", true, [0, 0, -30], [0, 1, 0]],
  ] as const)("%s (opposite %s) looks at the origin from %j", (axis, opposite, position, up) => {
    const pose = axisView(axis, opposite, 30);
    expect(pose).toEqual({ position, target: [0, 0, 0], up });
    expect(pose.zoom).toBeUndefined();
  });

  it("stands at least 20 mm away", () => {
    expect(axisViewDistance({ viewDistance: 5 })).toBe(20);
    expect(axisViewDistance({ viewDistance: 140 })).toBe(140);
  });
});

describe("frontView", () => {
  const frame: SceneFrame = sceneFrame(outline, [], 1.6);
  const viewport = { width: 800, height: 600 };
  it.each([
    ["a top part from above", {}, false, 1],
    ["a top part from below with shift", {}, true, -1],
    ["a bottom part from below", { side: "BOTTOM" }, false, -1],
    ["a bottom part from above with shift", { side: "BOTTOM" }, true, 1],
  ])("looks at %s", (_name, extra, opposite, sign) => {
    const component = placed(70, 45, extra);
    const pose = frontView(component, frame, viewport, opposite);
    const isTop = !("side" in extra);
    const centreZ = (isTop ? 1.6 + 1.5 : -1.5) - 0.8;
    expect(pose.target).toEqual([10, 5, expect.closeTo(centreZ, 9)]);
    // No geometry: a 2 × 2 box; distance = max(20, 2.4, 10 × height 3) = 30.
    expect(pose.position[2]).toBeCloseTo(centreZ + sign * 30, 9);
    expect(pose.up).toEqual([0, 1, 0]);
    expect(pose.zoom).toBeCloseTo(600 / 2.5, 9);
  });

  it("frames the footprint turned by the rotation", () => {
    const shaped = { ...placed(60, 40, { rotation: 90 }), part: testPart("L", { geometry: [[{ x: 0, y: 0 }, { x: 20, y: 0 }, { x: 20, y: 4 }, { x: 0, y: 4 }]] }) };
    // Turned 90°: a = 4, b = 20; zoom = min(800 / 5, 600 / 25).
    expect(frontView(shaped, frame, viewport, false).zoom).toBeCloseTo(24, 9);
  });
});

describe("resetView", () => {
  it("does nothing on an empty scene", () => {
    expect(resetView(null, { width: 800, height: 600 }, { viewDistance: 140 })).toBeNull();
    expect(resetView({ min: [1, 1, 1], max: [0, 0, 0] }, { width: 800, height: 600 }, { viewDistance: 140 })).toBeNull();
  });

  it("looks straight down on the box centre, zoomed to hold it", () => {
    const pose = resetView({ min: [-50, -20, -3], max: [50, 20, 5] }, { width: 1120, height: 448 }, { viewDistance: 10 });
    expect(pose).toEqual({ position: [0, 0, 1 + 48], target: [0, 0, 1], up: [0, 1, 0], zoom: expect.closeTo(10, 9) });
  });
});

describe("clearArea", () => {
  const viewport = { width: 1000, height: 600 };
  // The overlay at the top right, the export panel at the bottom right, the gizmo at the bottom left.
  const overlay = { x: 780, y: 10, width: 210, height: 300 };
  const panel = { x: 840, y: 520, width: 150, height: 70 };
  const gizmo = { x: 0, y: 465, width: 135, height: 135 };

  it("is the whole viewport without obstacles", () => {
    expect(clearArea(viewport, [], 10, 10)).toEqual({ x: 0, y: 0, width: 1000, height: 600 });
  });

  it.each([
    ["a wide board takes the band below the overlay, between the gizmo and the panel's tops", 400, 100, { x: 135, y: 310, width: 865, height: 210 }],
    ["a tall board takes the full height between the gizmo and the overlay", 100, 400, { x: 135, y: 0, width: 645, height: 600 }],
  ])("%s", (_name, width, height, expected) => {
    const area = clearArea(viewport, [overlay, panel, gizmo], width, height);
    expect(area).toEqual(expected);
    for (const obstacle of [overlay, panel, gizmo]) {
      expect(area.x + area.width <= obstacle.x || obstacle.x + obstacle.width <= area.x || area.y + area.height <= obstacle.y || obstacle.y + obstacle.height <= area.y).toBe(true);
    }
  });
});

describe("firstView and resetView keep the whole model in the clear area", () => {
  const viewport = { width: 1000, height: 600 };
  const overlay = { x: 780, y: 10, width: 210, height: 300 };
  const panel = { x: 840, y: 520, width: 150, height: 70 };
  const frame = { viewDistance: 140 };
  it.each<[string, SceneBox]>([
    ["a square board", { min: [-50, -50, -2], max: [50, 50, 4] }],
    ["a long flex tail", { min: [-200, -15, -1], max: [200, 15, 3] }],
    ["a tall narrow one", { min: [-10, -150, -1], max: [10, 150, 12] }],
  ])("%s", (_name, box) => {
    for (const view of [firstView, resetView]) {
      const pose = view(box, viewport, frame, [overlay, panel])!;
      const points = corners(box).map((corner) => onScreen(pose, corner, viewport.width, viewport.height));
      const area = clearArea(viewport, [overlay, panel], 1, 1);
      for (const point of points) {
        expect(inRect(point, { x: 0, y: 0, ...viewport })).toBe(true);
        expect(inRect(point, overlay) && point.x > overlay.x + 1e-6).toBe(false);
        expect(inRect(point, panel) && point.x > panel.x + 1e-6).toBe(false);
      }
      // The box fills the area it was fitted to, up to the margin, along one of its sides.
      const xs = points.map((p) => p.x);
      const ys = points.map((p) => p.y);
      const spread = Math.max((Math.max(...xs) - Math.min(...xs)) / viewport.width, (Math.max(...ys) - Math.min(...ys)) / viewport.height);
      expect(spread).toBeGreaterThan(0.3);
      expect(area.width).toBeGreaterThan(0);
    }
  });

  it("looks at the model from above, in front and to the right first, z up", () => {
    const pose = firstView({ min: [-50, -50, -1], max: [50, 50, 1] }, viewport, frame)!;
    const line = pose.position.map((p, i) => p - pose.target[i]);
    expect(line[0]).toBeCloseTo(line[1], 9);
    expect(line[1]).toBeCloseTo(line[2], 9);
    expect(line[0]).toBeGreaterThan(0);
    expect(pose.up).toEqual([0, 0, 1]);
    expect(firstView(null, viewport, frame)).toBeNull();
  });
});

describe("depthRange", () => {
  it.each([
    ["a small board keeps the default range", 100, 86.6, 1000],
    ["a 2 m panel seen from afar grows it", 1500, 2800, 6450],
  ])("%s", (_name, radius, camera, reach) => {
    expect(depthRange(radius, camera)).toEqual({ near: -reach, far: reach });
  });

  it("holds every point of the scene in front of a camera far from it", () => {
    const radius = boxRadius({ min: [-1500, -1000, -10], max: [1500, 1000, 10] });
    const cameraRadius = 4000;
    const { near, far } = depthRange(radius, cameraRadius);
    // Depth of a scene point along any view direction lies within camera ± radius.
    expect(near).toBeLessThanOrEqual(-(cameraRadius + radius));
    expect(far).toBeGreaterThanOrEqual(cameraRadius + radius);
  });
});
