import { describe, expect, it } from "vitest";
import { DrawingTooLargeError, FeatureDrawing, padPlacement } from "./featureDrawing";

describe("FeatureDrawing", () => {
  it("leaves out shapes it cannot draw: no size, or a number that is not finite", () => {
    const drawing = new FeatureDrawing();
    drawing.circle(true, 0, 0, 0);
    drawing.circle(true, Number.NaN, 0, 1);
    drawing.capsule(true, 0, 0, Infinity, 0, 1);
    drawing.area(true, [{ mode: 1, points: [0, 0, 1, 0] }]);
    drawing.annulus(true, 1, 1, 2, 0);
    // The annulus without a hole is a circle.
    expect([drawing.count, ...drawing.values]).toEqual([1, 1, 1, 1, 1, 2]);
  });

  it("fails with a clear message past its limit, instead of taking the page's memory", () => {
    const drawing = new FeatureDrawing(64, 100);
    expect(() => {
      for (let i = 0; i < 100; i += 1) drawing.circle(true, i, 0, 1);
    }).toThrow(new DrawingTooLargeError(100));
    expect(new DrawingTooLargeError(100).message).toBe("draws more shapes than the layer map can hold (100 numbers).");
  });

  it("places another drawing turned, mirrored and scaled, its polarity turned round when asked", () => {
    const symbol = new FeatureDrawing();
    symbol.circle(true, 1, 0, 0.5);
    const drawing = new FeatureDrawing();
    drawing.place(symbol, padPlacement(10, 10, 90, true, 2), true);
    // Mirrored (−1, 0), scaled (−2, 0), turned a quarter clockwise (0, 2), moved: (10, 12).
    expect([...drawing.values].map((v) => Math.round(v * 1e9) / 1e9)).toEqual([1, 0, 10, 12, 1]);
  });
});
