import { describe, expect, it } from "vitest";
import { testPart } from "../../testSupport/model/testProjects";
import type { PartDefinition } from "../model/types";
import { heatColor } from "./heat";
import { applyMatrix, itemMatrix } from "./scene";
import { SPRITE_MAX_SIDE_PX, SpriteStore, spriteLayout, spriteMatrix } from "./spriteStore";
import { countingFactory, sceneOf, SIZE } from "../../testSupport/view2d/testCanvas";

describe("spriteLayout", () => {
  it.each([
    ["a 1.6 × 0.8 part with half a millimetre around", { minX: -0.8, minY: -0.4, maxX: 0.8, maxY: 0.4 }, { left: -1.3, top: 0.9, widthPx: 26, heightPx: 18 }],
    ["a part beside its origin still holds the origin", { minX: 2, minY: 2, maxX: 3, maxY: 3 }, { left: -0.5, top: 3.5, widthPx: 40, heightPx: 40 }],
  ])("lays out %s", (_, box, expected) => {
    const layout = spriteLayout(box);
    expect(layout?.widthPx).toBe(expected.widthPx);
    expect(layout?.heightPx).toBe(expected.heightPx);
    expect(layout?.left).toBeCloseTo(expected.left, 12);
    expect(layout?.top).toBeCloseTo(expected.top, 12);
  });

  it.each([
    ["a side over the cap", { minX: 0, minY: 0, maxX: SPRITE_MAX_SIDE_PX / 10, maxY: 1 }],
    ["an area over the cap", { minX: 0, minY: 0, maxX: 300, maxY: 300 }],
    ["a box of unreadable numbers", { minX: Number.NaN, minY: 0, maxX: 1, maxY: 1 }],
  ])("asks no bitmap for %s", (_, box) => {
    expect(spriteLayout(box)).toBeNull();
  });
});

describe("spriteMatrix", () => {
  it("puts the sprite pixel of the part origin on the component's screen position", () => {
    const [item] = sceneOf([["U1", testPart("U", { lengthMm: 3, widthMm: 1 })]]).items;
    const component = itemMatrix(item, { cx: 0, cy: 0, zoom: 4 }, SIZE);
    const layout = spriteLayout(item.footprint.box)!;
    const origin = applyMatrix(spriteMatrix(component, layout), -layout.left * 10, layout.top * 10);
    expect(origin.x).toBeCloseTo(component[4], 9);
    expect(origin.y).toBeCloseTo(component[5], 9);
  });
});

describe("SpriteStore", () => {
  it("makes one bitmap per part and colour and reuses it", () => {
    const made = { count: 0, sizes: [] as [number, number][] };
    const store = new SpriteStore(countingFactory(made));
    const [a, b] = sceneOf([["R1", testPart("R")], ["R2", testPart("R")]]).items;
    const first = store.sprite(a, "red", null);
    expect(store.sprite(b, "red", null)).toBe(first);
    store.sprite(a, "blue", null);
    store.sprite(a, "blue", "#000");
    expect(made.count).toBe(3);
    expect(made.sizes[0]).toEqual([26, 18]);
  });

  it("draws a part over the size cap as vectors and asks no canvas for it", () => {
    const made = { count: 0, sizes: [] as [number, number][] };
    const store = new SpriteStore(countingFactory(made));
    const [huge] = sceneOf([["J1", testPart("J", { lengthMm: 1000, widthMm: 2 })]]).items;
    expect(store.sprite(huge, "red", null)).toBe("vector");
    expect(made.count).toBe(0);
  });

  it("stays within its bounds over every heat colour of many parts, dropping the least recently used", () => {
    const made = { count: 0, sizes: [] as [number, number][] };
    const store = new SpriteStore(countingFactory(made), 100, 1_000_000);
    const items = sceneOf(Array.from({ length: 30 }, (_, index) => [`R${index}`, testPart(`P${index}`)] as [string, PartDefinition])).items;
    for (const item of items) for (let power = 0; power <= 1000; power += 1) store.sprite(item, heatColor(power / 1000, 0, 1), null);
    expect(store.size).toBeLessThanOrEqual(100);
    expect(store.pixels).toBeLessThanOrEqual(1_000_000);
    // 221 whole hues per part, not 1001 colours.
    expect(made.count).toBe(30 * 221);
    const last = items[29];
    const recent = store.sprite(last, heatColor(1, 0, 1), null);
    const before = made.count;
    expect(store.sprite(last, heatColor(1, 0, 1), null)).toBe(recent);
    expect(made.count).toBe(before);
  });

  it("answers none when no canvas can be made", () => {
    const store = new SpriteStore(() => null);
    const [item] = sceneOf([["R1", testPart("R")]]).items;
    expect(store.sprite(item, "red", null)).toBe("none");
  });
});
