import { describe, expect, it } from "vitest";
import { buildFootprint } from "./footprint";
import { testPart } from "../../testSupport/model/testProjects";
import { MASK_ZOOM_LEVELS_KEPT, MaskStore, blendWords, maskExtent, packRgba, stampPicture, stampTint, tintTable, tintsOfFills, trimMask, type PixelMask, type ScratchContext } from "./pixelLayer";

describe("blendWords", () => {
  const red = packRgba(255, 0, 0, 255);
  const halfBlue = packRgba(0, 0, 255, 128);
  it.each([
    ["a transparent destination takes the source", halfBlue, 0, halfBlue],
    ["an opaque source covers", red, halfBlue, red],
    ["a transparent source leaves the destination", packRgba(9, 9, 9, 0), red, red],
    ["half blue over opaque red mixes", halfBlue, red, packRgba(127, 0, 128, 255)],
  ])("%s", (_, source, destination, expected) => {
    expect(blendWords(source, destination)).toBe(expected);
  });
});

function mask(width: number, height: number, data: number[], ox = 0, oy = 0): PixelMask {
  return { ox, oy, width, height, data: Uint8Array.from(data) };
}

describe("stampTint", () => {
  const table = tintTable([10, 20, 30, 200]);
  it("colours the covered pixels, alpha scaled by coverage, at the origin plus the mask offset", () => {
    const target = new Uint32Array(4 * 3);
    stampTint(target, 4, 3, mask(2, 2, [255, 0, 0, 128], -1, -1), 2, 1, table);
    expect(target[0 * 4 + 1]).toBe(packRgba(10, 20, 30, 200));
    expect(target[1 * 4 + 2]).toBe(packRgba(10, 20, 30, 100));
    expect([...target].filter((word) => word !== 0)).toHaveLength(2);
  });

  it.each([
    [-1, -1],
    [3, 2],
    [100, 100],
  ])("clips a mask placed at (%d, %d) to the buffer", (x, y) => {
    const target = new Uint32Array(4 * 3);
    stampTint(target, 4, 3, mask(3, 3, Array(9).fill(255)), x, y, table);
    const covered = [...target].filter((word) => word !== 0).length;
    const expected = Math.max(0, Math.min(4, x + 3) - Math.max(0, x)) * Math.max(0, Math.min(3, y + 3) - Math.max(0, y));
    expect(covered).toBe(expected);
  });
});

describe("stampPicture", () => {
  it("lays RGBA words over what is there", () => {
    const target = new Uint32Array(2);
    target[1] = packRgba(255, 0, 0, 255);
    const picture: PixelMask = { ox: 0, oy: 0, width: 2, height: 1, data: Uint32Array.from([packRgba(0, 0, 255, 128), packRgba(0, 0, 255, 128)]) };
    stampPicture(target, 2, 1, picture, 0, 0);
    expect([...target]).toEqual([packRgba(0, 0, 255, 128), packRgba(127, 0, 128, 255)]);
  });
});

describe("maskExtent", () => {
  it.each([
    ["a 3 × 1 box at 1 px/mm, y down on screen", { minX: 0, minY: 0, maxX: 3, maxY: 1 }, [1, 0, 0, -1], { ox: -1, oy: -2, width: 6, height: 4 }],
    ["the same turned a quarter", { minX: 0, minY: 0, maxX: 3, maxY: 1 }, [0, -1, -1, 0], { ox: -2, oy: -4, width: 4, height: 6 }],
    ["a centred 2 × 1 box", { minX: -1, minY: -0.5, maxX: 1, maxY: 0.5 }, [1, 0, 0, -1], { ox: -2, oy: -2, width: 5, height: 5 }],
  ])("%s", (_, box, [a, b, c, d], expected) => {
    expect(maskExtent(box, a, b, c, d)).toEqual(expected);
  });
});

describe("trimMask", () => {
  it("cuts empty rows and columns and keeps the offset right", () => {
    // 3 × 2 pixels, only the middle of the bottom row covered.
    const pixels = new Uint8Array(3 * 2 * 4);
    pixels[(1 * 3 + 1) * 4 + 3] = 77;
    const trimmed = trimMask({ ox: -1, oy: -1, width: 3, height: 2 }, pixels, true);
    expect(trimmed).toMatchObject({ ox: 0, oy: 0, width: 1, height: 1 });
    expect([...trimmed.data]).toEqual([77]);
  });

  it("reads a sub-rectangle of a wider atlas", () => {
    const pixels = new Uint8Array(4 * 1 * 4);
    pixels[3 * 4 + 3] = 9;
    const trimmed = trimMask({ ox: 5, oy: 5, width: 2, height: 1 }, pixels, true, 4, 2, 0);
    expect(trimmed).toMatchObject({ ox: 6, oy: 5, width: 1, height: 1 });
  });
});

/** A scratch context whose fill covers the whole cleared area, recording what it was asked. */
function fakeScratch(side: number) {
  const calls: string[] = [];
  const context: ScratchContext & { fill(): void } = {
    canvas: { width: side, height: side },
    setTransform: () => calls.push("setTransform"),
    clearRect: () => calls.push("clearRect"),
    getImageData: (_x: number, _y: number, w: number, h: number) => {
      calls.push(`getImageData ${w}x${h}`);
      return { data: new Uint8ClampedArray(w * h * 4).fill(255), width: w, height: h } as unknown as ImageData;
    },
    fill: () => calls.push("fill"),
  };
  return { context, calls };
}

describe("MaskStore", () => {
  const footprint = buildFootprint(testPart("R", { lengthMm: 2, widthMm: 1 }));
  const fill = (context: ScratchContext) => (context as unknown as { fill(): void }).fill();

  it("makes the masks of a batch on one atlas with one read-back and keeps them for the zoom", () => {
    const atlas = fakeScratch(64);
    const store = new MaskStore(() => null, () => atlas.context);
    store.begin(2);
    store.prepareShapes(
      [
        { shapeId: 0, footprint, a: 2, b: 0, c: 0, d: -2 },
        { shapeId: 1, footprint, a: 0, b: -2, c: -2, d: 0 },
      ],
      fill,
    );
    expect(atlas.calls.filter((call) => call.startsWith("getImageData"))).toHaveLength(1);
    expect(store.known(0)).toMatchObject({ width: 7, height: 5 });
    expect(store.known(1)).toMatchObject({ width: 5, height: 7 });
    store.begin(2);
    expect(store.known(0)).toBeDefined();
    store.begin(2.2);
    expect(store.known(0)).toBeUndefined();
  });

  it("keeps the masks of the last few zooms, and none once cleared", () => {
    const atlas = fakeScratch(64);
    const store = new MaskStore(() => null, () => atlas.context);
    const request = { shapeId: 0, footprint, a: 2, b: 0, c: 0, d: -2 };
    const second = { shapeId: 1, footprint, a: 0, b: -2, c: -2, d: 0 };
    store.begin(2);
    store.prepareShapes([request, second], fill);
    for (let step = 1; step < MASK_ZOOM_LEVELS_KEPT; step += 1) store.begin(2 + step);
    store.begin(2);
    expect(store.known(0)).toMatchObject({ width: 7, height: 5 });
    for (let step = 1; step <= MASK_ZOOM_LEVELS_KEPT; step += 1) store.begin(10 + step);
    store.begin(2);
    expect(store.known(0)).toBeUndefined();
    store.prepareShapes([request, second], fill);
    store.clear();
    store.begin(2);
    expect(store.known(0)).toBeUndefined();
  });

  it("asks the atlas for the rows the batch fills, not its whole height", () => {
    const atlas = fakeScratch(1024);
    const asked: number[] = [];
    const store = new MaskStore(() => null, (height) => (asked.push(height), atlas.context));
    store.begin(2);
    // 7 × 5 and 5 × 7 pixel masks side by side: one row 7 pixels tall.
    store.prepareShapes([{ shapeId: 0, footprint, a: 2, b: 0, c: 0, d: -2 }, { shapeId: 1, footprint, a: 0, b: -2, c: -2, d: 0 }], fill);
    expect(asked).toEqual([7]);
    expect(atlas.calls).toContain("getImageData 1024x7");
  });

  it("answers null for shapes larger than the pixel layer takes", () => {
    const store = new MaskStore(() => fakeScratch(64).context, () => fakeScratch(1024).context);
    store.begin(100);
    store.prepareShapes([{ shapeId: 0, footprint, a: 100, b: 0, c: 0, d: -100 }, { shapeId: 1, footprint, a: 1, b: 0, c: 0, d: -1 }], fill);
    expect(store.known(0)).toBeNull();
    expect(store.shape(0, footprint, 100, 0, 0, -100, fill)).toBeNull();
    expect(store.known(1)).not.toBeNull();
  });
});

describe("tintsOfFills", () => {
  it("answers the table of each fill, looking each colour up only when it changes to one not just seen", () => {
    const looked: string[] = [];
    const tables = new Map([["a", new Uint32Array(1)], ["b", new Uint32Array(1)], ["c", new Uint32Array(1)]]);
    const tint = (fill: string) => (looked.push(fill), tables.get(fill) ?? null);
    const fills = ["a", "a", "b", "a", "b", "c", "a", "x", "x", "c"];
    const tints = tintsOfFills(fills, tint);
    expect(tints).toEqual(fills.map((fill) => tables.get(fill) ?? null));
    tints.forEach((table, index) => expect(table).toBe(tables.get(fills[index]) ?? null));
    expect(looked).toEqual(["a", "b", "c", "a", "x", "c"]);
  });
});
