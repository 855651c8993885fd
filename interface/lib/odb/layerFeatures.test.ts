import { describe, expect, it } from "vitest";
import { SHAPE, type FeatureDrawing } from "./featureDrawing";
import { openLayerFeatures } from "./layerFeatures";
import { entriesOf } from "../../testSupport/odb/testEntries";

/** The shapes of a drawing, each as its code's name, polarity and numbers rounded to 1e-6. */
function shapesOf(drawing: FeatureDrawing) {
  const names = Object.fromEntries(Object.entries(SHAPE).map(([name, code]) => [code, name]));
  const shapes: { kind: string; positive: boolean; numbers: number[] }[] = [];
  const values = drawing.values;
  const round = (value: number) => Math.round(value * 1e6) / 1e6;
  for (let at = 0; at < values.length; ) {
    const code = values[at];
    let end = at + ({ [SHAPE.circle]: 5, [SHAPE.annulus]: 6, [SHAPE.capsule]: 7 }[code] ?? 0);
    if (code === SHAPE.area) {
      end = at + 3;
      for (let ring = 0; ring < values[at + 2]; ring += 1) end += 2 + values[end + 1] * 2;
    }
    shapes.push({ kind: names[code], positive: values[at + 1] === 1, numbers: [...values.subarray(at + 2, end)].map(round) });
    at = end;
  }
  return shapes;
}

const layerText = (lines: string[]) => ({ "job/steps/pcb/layers/top/features": lines.join("\n") });

function topShapes(lines: string[], extra: Record<string, string> = {}) {
  return shapesOf(openLayerFeatures(entriesOf({ ...layerText(lines), ...extra })).drawing("top").drawing);
}

describe("openLayerFeatures", () => {
  it("holds every layer folder of the main step, then the matrix's board layers without one", () => {
    const features = openLayerFeatures(
      entriesOf({
        "job/matrix/matrix": "LAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=TOP\n}\nLAYER {\nCONTEXT=BOARD\nTYPE=MIXED\nNAME=LAYER-2\n}\nLAYER {\nCONTEXT=MISC\nTYPE=DOCUMENT\nNAME=NOTES\n}\n",
        "job/steps/pcb/layers/top/features": "UNITS=MM\n",
        "job/steps/pcb/layers/gnd/attrlist": ".layer_copper = 0.035\n",
      }),
    );
    expect(features.layers).toEqual(["top", "gnd", "LAYER-2"]);
    expect(features.drawing("LAYER-2").drawing.count).toBe(0);
    expect(features.drawing("gnd").drawing.count).toBe(0);
  });

  it.each([
    ["an inch file: mils", ["UNITS=INCH", "$0 r10", "P 1 2 0 P 0 0"], { kind: "circle", positive: true, numbers: [25.4, 50.8, 0.127] }],
    ["a metric file: microns", ["UNITS=MM", "$0 r250", "P 1 2 0 P 0 0"], { kind: "circle", positive: true, numbers: [1, 2, 0.125] }],
    ["a symbol marked M in an inch file", ["UNITS=INCH", "$0 r1000 M", "P 1 2 0 P 0 0"], { kind: "circle", positive: true, numbers: [25.4, 50.8, 0.5] }],
    ["a symbol marked I in a metric file", ["UNITS=MM", "$0 r10 I", "P 1 2 0 N 0 0"], { kind: "circle", positive: false, numbers: [1, 2, 0.127] }],
    ["a donut", ["UNITS=MM", "$0 donut_r1000x400", "P 1 2 0 P 0 0"], { kind: "annulus", positive: true, numbers: [1, 2, 0.5, 0.2] }],
    ["an oval, turned a quarter (orient 1)", ["UNITS=MM", "$0 oval2000x1000", "P 5 5 0 P 0 1"], { kind: "capsule", positive: true, numbers: [5, 5.5, 5, 4.5, 0.5] }],
    ["a line with a round symbol", ["UNITS=MM", "$3 r200", "L 0 0 10 0 3 P 0"], { kind: "capsule", positive: true, numbers: [0, 0, 10, 0, 0.1] }],
    ["a pad resized by half (-1 sym factor)", ["UNITS=MM", "$0 r1000", "P 1 1 -1 0 0.5 P 0 0"], { kind: "circle", positive: true, numbers: [1, 1, 0.25] }],
  ])("draws pads and lines by their symbols' sizes: %s", (_name, lines, shape) => {
    expect(topShapes(lines)).toEqual([shape]);
  });

  it.each([
    ["no turn", "0", [6, 4.5, 6, 5.5, 4, 5.5, 4, 4.5]],
    // Clockwise: the corner right and below the centre, (1, -0.5) about it, goes to (-0.5, -1).
    ["a quarter turn clockwise", "1", [4.5, 4, 5.5, 4, 5.5, 6, 4.5, 6]],
    ["45 degrees clockwise by angle", "8 45", [5.353553, 3.93934, 6.06066, 4.646447, 4.646447, 6.06066, 3.93934, 5.353553]],
    ["mirrored", "4", [4, 4.5, 4, 5.5, 6, 5.5, 6, 4.5]],
  ])("places a rectangle pad at its orientation: %s", (_name, orient, ring) => {
    const [shape] = topShapes(["UNITS=MM", "$0 rect2000x1000", `P 5 5 0 P 0 ${orient}`]);
    expect(shape.kind).toBe("area");
    // Ring count, mode (set), point count, then the corners.
    expect(shape.numbers).toEqual([1, 1, 4, ...ring]);
  });

  it("reads a surface's islands and holes, and each feature's polarity, in file order", () => {
    const shapes = topShapes(["UNITS=MM", "$0 r100", "S P 0", "OB 0 0 I", "OS 4 0", "OS 4 4", "OS 0 4", "OE", "OB 1 1 H", "OS 2 1", "OS 2 2", "OE", "SE", "P 3 3 0 N 0 0"]);
    expect(shapes.map((shape) => [shape.kind, shape.positive])).toEqual([
      ["area", true],
      ["circle", false],
    ]);
    // Two rings: an island that fills (mode 1), then a hole that empties (mode 0).
    expect(shapes[0].numbers.slice(0, 3)).toEqual([2, 1, 4]);
    expect(shapes[0].numbers[11]).toBe(0);
  });

  it("draws a contour arc as points along it, in the direction its flag names", () => {
    const [clockwise] = topShapes(["UNITS=MM", "S P 0", "OB 1 0 I", "OC -1 0 0 0 Y", "OS 1 0", "OE", "SE"]);
    const [counter] = topShapes(["UNITS=MM", "S P 0", "OB 1 0 I", "OC -1 0 0 0 N", "OS 1 0", "OE", "SE"]);
    const ys = (numbers: number[]) => numbers.slice(3).filter((_, index) => index % 2 === 1);
    // Clockwise from (1, 0) to (-1, 0) passes below the centre; counter-clockwise above it.
    expect(Math.min(...ys(clockwise.numbers))).toBeCloseTo(-1, 6);
    expect(Math.max(...ys(counter.numbers))).toBeCloseTo(1, 6);
  });

  it("draws a user symbol from the product's symbols folder, its polarity turned by the pad's", () => {
    const symbol = { "job/symbols/my_pad/features": ["UNITS=MM", "$0 r1000", "P 1 0 0 P 0 0", "P -1 0 0 N 0 0"].join("\n") };
    const shapes = topShapes(["UNITS=MM", "$0 my_pad", "P 10 10 0 N 0 1"], symbol);
    // A quarter turn clockwise takes the symbol's (1, 0) to (0, -1).
    expect(shapes).toEqual([
      { kind: "circle", positive: false, numbers: [10, 9, 0.5] },
      { kind: "circle", positive: true, numbers: [10, 11, 0.5] },
    ]);
  });

  it("names the symbols it does not know and draws nothing for them", () => {
    const layer = openLayerFeatures(entriesOf(layerText(["UNITS=MM", "$0 mystery_pad", "$1 r100", "P 1 1 0 P 0 0", "P 2 2 1 P 0 0"]))).drawing("top");
    expect([...layer.unknownSymbols]).toEqual(["mystery_pad"]);
    expect(layer.drawing.count).toBe(1);
  });

  it("takes a layer's polarity from the matrix", () => {
    const features = openLayerFeatures(
      entriesOf({
        "job/matrix/matrix": "LAYER {\nCONTEXT=BOARD\nTYPE=POWER_GROUND\nNAME=GND\nPOLARITY=NEGATIVE\n}\nLAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=TOP\nPOLARITY=POSITIVE\n}\n",
        "job/steps/pcb/layers/gnd/features": "UNITS=MM\n",
        "job/steps/pcb/layers/top/features": "UNITS=MM\n",
      }),
    );
    expect([features.drawing("gnd").negative, features.drawing("top").negative]).toEqual([true, false]);
  });

  const STIFFENER_ROW = "LAYER {\nCONTEXT=BOARD\nTYPE=MASK\nADD_TYPE=STIFFENER\nNAME=STIFF\n}\n";
  const line = (x0: number, y0: number, x1: number, y1: number, polarity = "P", symbol = 0) => `L ${x0} ${y0} ${x1} ${y1} ${symbol} ${polarity} 0`;
  const square = (polarity = "P", symbol = 0) => [line(0, 0, 4, 0, polarity, symbol), line(4, 0, 4, 4, polarity, symbol), line(4, 4, 0, 4, polarity, symbol), line(0, 4, 0, 0, polarity, symbol)];
  it.each([
    ["four lines closing a square fill it after the last", square(), ["capsule+", "capsule+", "capsule+", "capsule+", "area+"]],
    ["negative lines clear what they close", square("N"), ["capsule-", "capsule-", "capsule-", "capsule-", "area-"]],
    ["a pad between the lines leaves the outline open", [...square().slice(0, 2), "P 9 9 0 P 0 0", ...square().slice(2)], ["capsule+", "capsule+", "circle+", "capsule+", "capsule+"]],
    ["lines of two polarities close nothing", [...square().slice(0, 3), line(0, 4, 0, 0, "N")], ["capsule+", "capsule+", "capsule+", "capsule-"]],
    ["lines drawn with an unknown symbol still close their piece", square("P", 1), ["area+"]],
  ])("on a stiffener layer, %s", (_name, lines, shapes) => {
    const features = openLayerFeatures(entriesOf({ "job/matrix/matrix": STIFFENER_ROW, "job/steps/pcb/layers/stiff/features": ["UNITS=MM", "$0 r100", "$1 mystery", ...lines].join("\n") }));
    expect(shapesOf(features.drawing("stiff").drawing).map((shape) => `${shape.kind}${shape.positive ? "+" : "-"}`)).toEqual(shapes);
  });

  it("draws closed lines on any other layer as lines only", () => {
    expect(topShapes(["UNITS=MM", "$0 r100", ...square()]).map((shape) => shape.kind)).toEqual(["capsule", "capsule", "capsule", "capsule"]);
  });

  it("drops records whose numbers do not read, and keeps going", () => {
    const shapes = topShapes(["UNITS=MM", "$0 r100", "P x 1 0 P 0 0", "P 1 1e999 0 P 0 0", "L 0 0 1", "P 1 1 0 P 0 0 ;0=1"]);
    expect(shapes).toEqual([{ kind: "circle", positive: true, numbers: [1, 1, 0.05] }]);
  });
});
