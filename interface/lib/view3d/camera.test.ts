import { describe, expect, it } from "vitest";
import { testInstance, testPart } from "../model/testProjects";
import type { GeoPoint, ResolvedComponent } from "../model/types";
import { axisView, axisViewDistance, boxRadius, depthRange, frontView, resetView, sceneFrame, type SceneFrame } from "./camera";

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
