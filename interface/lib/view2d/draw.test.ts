import { describe, expect, it } from "vitest";
import { testInstance, testPart } from "../../testSupport/model/testProjects";
import type { GeoPoint } from "../model/types";
import { drawBoard, drawComponents, drawOutline, isLabelShown, layerScale, layerShift, type DrawInput } from "./draw";
import { SpriteStore } from "./spriteStore";
import { countingFactory, recorder, sceneOf, SIZE } from "../../testSupport/view2d/testCanvas";
import { sceneFills } from "./heat";
import { applyMatrix, buildScene } from "./scene";

const p = (x: number, y: number, extra: Partial<GeoPoint> = {}): GeoPoint => ({ x, y, ...extra });

function input(scene: ReturnType<typeof buildScene>, zoom: number, sprites = new SpriteStore(countingFactory({ count: 0, sizes: [] }))): DrawInput {
  return {
    scene,
    outline: [],
    holes: [],
    view: { cx: 0, cy: 0, zoom },
    size: SIZE,
    sideFilter: "all",
    fills: sceneFills(scene, "side", { min: 0, max: 0 }),
    selected: new Set(),
    sprites,
  };
}

describe("drawComponents", () => {
  it.each([
    [12, 1, 0],
    [12.01, 0, 1],
  ])("at zoom %d draws %d bitmaps and %d vector footprints", (zoom, sprites, vectors) => {
    const { ctx, calls } = recorder();
    const stats = drawComponents(ctx, input(sceneOf([["R1", testPart("R")]]), zoom));
    expect(stats).toMatchObject({ sprites, vectors });
    expect(calls.filter((call) => call.name === "drawImage")).toHaveLength(sprites);
  });

  it("draws a part over the sprite cap as vectors below the vector zoom", () => {
    const { ctx } = recorder();
    const stats = drawComponents(ctx, input(sceneOf([["J1", testPart("J", { lengthMm: 1000, widthMm: 2 })]]), 1));
    expect(stats).toMatchObject({ sprites: 0, vectors: 1 });
  });

  it("stands in a 2·zoom square when no bitmap can be made", () => {
    const { ctx, calls } = recorder();
    drawComponents(ctx, input(sceneOf([["R1", testPart("R")]]), 4, new SpriteStore(() => null)));
    expect(calls.find((call) => call.name === "fillRect")?.args).toEqual([196, 146, 8, 8]);
  });

  it("culls components whose origin is over 10 mm off screen, keeping large bodies that reach in", () => {
    const small = testPart("R");
    const large = testPart("J", { lengthMm: 80, widthMm: 2 });
    const scene = buildScene(
      [
        { instance: testInstance("IN", "R", { x: 105, y: 0 }), part: small },
        { instance: testInstance("OUT", "R", { x: 111, y: 0 }), part: small },
        { instance: testInstance("BIG", "J", { x: 130, y: 0 }), part: large },
      ],
      "idf",
    );
    // Zoom 2 on a 400 px canvas shows x from -100 to 100.
    const stats = drawComponents(recorder().ctx, input(scene, 2));
    expect(stats.drawn).toBe(2);
  });
});

describe("isLabelShown", () => {
  const [item] = sceneOf([["R1", testPart("R")]]).items; // smaller side 0.8 mm
  it.each([
    [3, true, false],
    [3.01, true, true],
    [5.99, false, false],
    [6, false, true],
  ])("at zoom %d (selected %s): %s", (zoom, selected, shown) => {
    expect(isLabelShown(item, zoom, selected)).toBe(shown);
  });

  it("needs 4 pixels of the smaller side", () => {
    const [thin] = sceneOf([["R1", testPart("T", { lengthMm: 5, widthMm: 0.5 })]]).items;
    expect(isLabelShown(thin, 7.9, false)).toBe(false);
    expect(isLabelShown(thin, 8, false)).toBe(true);
  });
});

describe("drawOutline", () => {
  it("draws an arc with an explicit centre with the radius from that centre", () => {
    const { ctx, calls } = recorder();
    // A quarter circle of radius 10 about the origin whose angle alone would say a half circle of radius 7.07.
    drawOutline(ctx, [[p(10, 0), p(0, 10, { angle: 180, arcCenterX: 0, arcCenterY: 0 }), p(0, 0)]], { cx: 0, cy: 0, zoom: 1 }, SIZE);
    const arc = calls.find((call) => call.name === "arc");
    expect(arc?.args.slice(0, 3)).toEqual([0, 0, 10]);
  });

  it("strokes a loop holding a full circle as that circle alone", () => {
    const { ctx, calls } = recorder();
    drawOutline(ctx, [[p(5, 5), p(7, 5, { angle: 360 }), p(50, 50)]], { cx: 0, cy: 0, zoom: 1 }, SIZE);
    expect(calls.filter((call) => call.name === "arc").map((call) => call.args.slice(0, 3))).toEqual([[5, 5, 2]]);
    expect(calls.filter((call) => call.name === "lineTo")).toHaveLength(0);
  });

  it("sweeps a positive angle counter-clockwise in the world", () => {
    const { ctx, calls } = recorder();
    drawOutline(ctx, [[p(0, 0), p(10, 0, { angle: 90 })]], { cx: 0, cy: 0, zoom: 1 }, SIZE);
    // In the y-up frame the canvas runs towards growing angles when "anticlockwise" is false.
    expect(calls.find((call) => call.name === "arc")?.args[5]).toBe(false);
  });
});

describe("drawBoard", () => {
  it("clears, draws grid, outline, holes and components", () => {
    const { ctx, calls } = recorder();
    const base = input(sceneOf([["R1", testPart("R")]]), 4);
    drawBoard(ctx, { ...base, outline: [[p(0, 0), p(10, 0), p(10, 10)]], holes: [{ x: 1, y: 1, dia: 1 }] });
    const names = calls.map((call) => call.name);
    expect(names[1]).toBe("clearRect");
    expect(names.filter((name) => name === "stroke").length).toBeGreaterThanOrEqual(3);
    expect(names).toContain("drawImage");
  });
});

describe("layerShift", () => {
  const base = input(sceneOf([["R1", testPart("R")]]), 4);
  const frame = { ...base, zoom: 4, cx: 0, cy: 0, width: SIZE.width, height: SIZE.height, overLayer: [], labelled: [] };
  it.each([
    ["a whole-pixel pan moves the layer", { cx: -2.5, cy: 1 }, 4, { dx: 10, dy: 4 }],
    ["no move at all", { cx: 0, cy: 0 }, 4, { dx: 0, dy: 0 }],
    ["a move of a fraction of a pixel redraws", { cx: 0.1, cy: 0 }, 4, null],
    ["another zoom redraws", { cx: 0, cy: 0 }, 4.4, null],
  ])("%s", (_, centre, zoom, expected) => {
    expect(layerShift(frame, { ...base, view: { ...centre, zoom } })).toEqual(expected);
  });

  it("redraws for other inputs", () => {
    expect(layerShift(frame, { ...base, fills: [...base.fills] })).toBeNull();
    expect(layerShift(frame, { ...base, selected: new Set(["R1"]) })).toBeNull();
    expect(layerShift(frame, { ...base, sideFilter: "top" })).toBeNull();
    expect(layerShift(null, base)).toBeNull();
  });
});

describe("layerScale", () => {
  const base = input(sceneOf([["R1", testPart("R")]]), 2);
  const frame = { ...base, zoom: 2, cx: 10, cy: 5, width: SIZE.width, height: SIZE.height, overLayer: [], labelled: [] };
  it("maps the layer so that each world point lands where the new view puts it", () => {
    const view = { cx: 12, cy: 4, zoom: 2.2 };
    const matrix = layerScale(frame, { ...base, view })!;
    const world = { x: 7, y: 9 };
    const onLayer = { x: SIZE.width / 2 + (world.x - frame.cx) * frame.zoom, y: SIZE.height / 2 - (world.y - frame.cy) * frame.zoom };
    const shown = applyMatrix(matrix, onLayer.x, onLayer.y);
    expect(shown.x).toBeCloseTo(SIZE.width / 2 + (world.x - view.cx) * view.zoom, 9);
    expect(shown.y).toBeCloseTo(SIZE.height / 2 - (world.y - view.cy) * view.zoom, 9);
  });

  it.each([
    ["a ratio beyond 4", 8.5],
    ["the vector zoom", 12.5],
  ])("does not stand in for %s", (_, zoom) => {
    expect(layerScale(frame, { ...base, view: { cx: 10, cy: 5, zoom } })).toBeNull();
  });
});
