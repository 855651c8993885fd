import { describe, expect, it } from "vitest";
import {
  MAX_ZOOM,
  MIN_ZOOM,
  clampView,
  fitBox,
  fitView,
  focusView,
  panBy,
  screenToWorld,
  wheelZoom,
  worldToScreen,
  zoomAbout,
  zoomAtCentre,
} from "./viewState";
import { emptyBox } from "../geometry";

const SIZE = { width: 800, height: 600 };

describe("clampView", () => {
  it.each([
    [{ cx: 1, cy: 2, zoom: 0.001 }, { cx: 1, cy: 2, zoom: MIN_ZOOM }],
    [{ cx: 1, cy: 2, zoom: 1e6 }, { cx: 1, cy: 2, zoom: MAX_ZOOM }],
    [{ cx: Number.NaN, cy: 2, zoom: Number.POSITIVE_INFINITY }, { cx: 0, cy: 2, zoom: 1 }],
  ])("holds %o as %o", (view, expected) => {
    expect(clampView(view)).toEqual(expected);
  });

  it("answers a view within its limits as it is", () => {
    const view = { cx: 3, cy: 4, zoom: 5 };
    expect(clampView(view)).toBe(view);
  });
});

describe("worldToScreen", () => {
  it.each([
    [{ cx: 0, cy: 0, zoom: 1 }, 0, 0, 400, 300],
    [{ cx: 10, cy: 20, zoom: 2 }, 10, 20, 400, 300],
    [{ cx: 10, cy: 20, zoom: 2 }, 15, 25, 410, 290],
    [{ cx: 0, cy: 0, zoom: 4 }, -100, -75, 0, 600],
  ])("maps in view %o the point (%d, %d) to (%d, %d), y down on screen", (view, x, y, sx, sy) => {
    expect(worldToScreen(view, SIZE, x, y)).toEqual({ x: sx, y: sy });
    expect(screenToWorld(view, SIZE, sx, sy)).toEqual({ x, y });
  });
});

describe("wheelZoom", () => {
  it("zooms out by 1.1 per step towards the user: ten steps from 1 give 1/1.1^10", () => {
    let view = { cx: 0, cy: 0, zoom: 1 };
    for (let step = 0; step < 10; step += 1) view = wheelZoom(view, SIZE, 100, 400, 300);
    expect(view.zoom).toBeCloseTo(1 / 1.1 ** 10, 12);
  });

  it.each([
    [-100, 1.1],
    [0, 1.1],
    [3, 1 / 1.1],
  ])("a delta of %d multiplies the zoom by %d", (delta, factor) => {
    expect(wheelZoom({ cx: 0, cy: 0, zoom: 2 }, SIZE, delta, 10, 10).zoom).toBeCloseTo(2 * factor, 12);
  });

  it.each([
    [-1, MAX_ZOOM],
    [1, MIN_ZOOM],
  ])("stays within the limits whatever the steps (delta %d)", (delta, limit) => {
    let view = { cx: 0, cy: 0, zoom: 1 };
    for (let step = 0; step < 200; step += 1) view = wheelZoom(view, SIZE, delta, 123, 456);
    expect(view.zoom).toBe(limit);
  });

  it.each([
    [{ cx: 0, cy: 0, zoom: 1 }, 100, 50, -1],
    [{ cx: 25, cy: -5, zoom: 3 }, 700, 580, 1],
    [{ cx: 25, cy: -5, zoom: MAX_ZOOM }, 10, 20, -1],
  ])("keeps the world point under the pointer in place (view %o, pointer %d, %d)", (view, sx, sy, delta) => {
    const before = screenToWorld(view, SIZE, sx, sy);
    const after = wheelZoom(view, SIZE, delta, sx, sy);
    const under = screenToWorld(after, SIZE, sx, sy);
    expect(under.x).toBeCloseTo(before.x, 9);
    expect(under.y).toBeCloseTo(before.y, 9);
  });
});

describe("zoomAbout", () => {
  it("zooms about the anchor by the factor", () => {
    const view = zoomAbout({ cx: 0, cy: 0, zoom: 1 }, SIZE, 2, 600, 300);
    expect(view).toEqual({ cx: 100, cy: 0, zoom: 2 });
  });
});

describe("zoomAtCentre", () => {
  it.each([
    [1.2, 1.2],
    [1 / 1.2, 1 / 1.2],
  ])("multiplies the zoom by %d about the centre", (factor, zoom) => {
    const view = zoomAtCentre({ cx: 5, cy: 6, zoom: 1 }, factor);
    expect(view.cx).toBe(5);
    expect(view.cy).toBe(6);
    expect(view.zoom).toBeCloseTo(zoom, 12);
  });
});

describe("panBy", () => {
  it.each([
    [{ cx: 0, cy: 0, zoom: 2 }, 10, 0, -5, 0],
    [{ cx: 0, cy: 0, zoom: 2 }, 0, 10, 0, 5],
    [{ cx: 1, cy: 1, zoom: 0.5 }, -4, -4, 9, -7],
  ])("moves view %o with the pointer by (%d, %d) to centre (%d, %d)", (view, dx, dy, cx, cy) => {
    expect(panBy(view, dx, dy)).toEqual({ cx, cy, zoom: view.zoom });
  });
});

describe("fitView", () => {
  it.each([
    ["nothing to fit: 0..100 with a 5 mm floor raised to 10 % (10 mm)", emptyBox(), { width: 1200, height: 600 }, 50, 50, 600 / 120],
    ["a 300 × 10 board: 30 mm on both axes", { minX: 0, minY: 0, maxX: 300, maxY: 10 }, { width: 720, height: 700 }, 150, 5, 720 / 360],
    ["the height limits the zoom", { minX: 0, minY: 0, maxX: 300, maxY: 10 }, { width: 720, height: 70 }, 150, 5, 70 / 70],
    ["a small box gets the 5 mm floor", { minX: -1, minY: -1, maxX: 1, maxY: 1 }, { width: 120, height: 120 }, 0, 0, 10],
    ["a point alone", { minX: 3, minY: 4, maxX: 3, maxY: 4 }, { width: 100, height: 100 }, 3, 4, 10],
  ])("%s", (_, box, size, cx, cy, zoom) => {
    const view = fitView(box, size);
    expect(view.cx).toBeCloseTo(cx, 12);
    expect(view.cy).toBeCloseTo(cy, 12);
    expect(view.zoom).toBeCloseTo(zoom, 12);
  });

  it("clamps the zoom of a canvas without size", () => {
    expect(fitView(emptyBox(), { width: 0, height: 0 }).zoom).toBe(MIN_ZOOM);
  });
});

describe("fitBox", () => {
  it("holds every outline vertex and every component position, skipping non-finite ones", () => {
    const box = fitBox([[{ x: 0, y: 0 }, { x: 10, y: 5 }]], [{ x: -3, y: 2 }, { x: Number.NaN, y: 99 }, { x: 4, y: 12 }]);
    expect(box).toEqual({ minX: -3, minY: 0, maxX: 10, maxY: 12 });
  });
});

describe("focusView", () => {
  it.each([
    ["a 2 × 1 part: 0.3 × 600 / 2", { minX: -1, minY: -0.5, maxX: 1, maxY: 0.5 }, 90],
    ["a 0.4 mm part counts as 1 mm, capped at 100", { minX: -0.2, minY: -0.2, maxX: 0.2, maxY: 0.2 }, 100],
    ["a 50 mm part is held at 5", { minX: -25, minY: -5, maxX: 25, maxY: 5 }, 5],
    ["a 20 mm part", { minX: 0, minY: 0, maxX: 4, maxY: 20 }, 9],
  ])("%s", (_, box, zoom) => {
    expect(focusView(box, 12, -3, SIZE)).toEqual({ cx: 12, cy: -3, zoom });
  });
});
