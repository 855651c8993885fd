import { describe, expect, it } from "vitest";
import { testInstance, testPart } from "../../testSupport/model/testProjects";
import type { GeoPoint, ResolvedComponent } from "../model/types";
import { DEFAULT_BOX_GROUP, groupColours, hexToLinear, layoutComponents, SELECTED_COLOR, TOP_COLOR, BOTTOM_COLOR } from "./components";

/** Where the matrix at `offset` takes a point. */
function apply(matrices: Float32Array, member: number, [x, y, z]: [number, number, number]): [number, number, number] {
  const m = matrices.subarray(member * 16, member * 16 + 16);
  return [m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13], m[2] * x + m[6] * y + m[10] * z + m[14]];
}

/** The box the base solid's corners land in. */
function placedBox(matrices: Float32Array, member: number, corners: [number, number][]) {
  const points = corners.flatMap(([x, y]) => [apply(matrices, member, [x, y, 0]), apply(matrices, member, [x, y, 1])]);
  const axis = (k: number) => [Math.min(...points.map((p) => p[k])), Math.max(...points.map((p) => p[k]))].map((v) => Math.round(v * 1e6) / 1e6 + 0);
  return { x: axis(0), y: axis(1), z: axis(2) };
}

const BOX: [number, number][] = [[-1, -1], [1, -1], [1, 1], [-1, 1]];
const lShape: GeoPoint[] = [{ x: 0, y: 0 }, { x: 4, y: 0 }, { x: 4, y: 1 }, { x: 1, y: 1 }, { x: 1, y: 2 }, { x: 0, y: 2 }];

function component(refDes: string, part = testPart("P", { lengthMm: 3, widthMm: 1, heightMm: 2 }), extra = {}): ResolvedComponent {
  return { instance: testInstance(refDes, `${part.partNumber}::PKG`, { x: 10, y: 20, ...extra }), part };
}

describe("layoutComponents", () => {
  it.each([
    ["a top box fills t to t + height", {}, "idf", { x: [8.5, 11.5], y: [19.5, 20.5], z: [1.6, 3.6] }],
    ["a bottom box hangs below the board", { side: "BOTTOM" }, "idf", { x: [8.5, 11.5], y: [19.5, 20.5], z: [-2, 0] }],
    ["an ODB++ bottom box is turned over below the board", { side: "BOTTOM" }, "odb", { x: [8.5, 11.5], y: [19.5, 20.5], z: [-2, 0] }],
    ["a box turned 90° stands along y", { rotation: 90 }, "idf", { x: [9.5, 10.5], y: [18.5, 21.5], z: [1.6, 3.6] }],
  ])("%s", (_name, extra, format, box) => {
    const layout = layoutComponents([component("R1", undefined, extra)], 1.6, format);
    expect(placedBox(layout.groups[0].matrices, 0, BOX)).toEqual(box);
  });

  it("shares one default box between parts of different sizes, scaled per instance", () => {
    const small = component("R1");
    const large = component("R2", testPart("Q", { lengthMm: 6, widthMm: 4, heightMm: 1 }), { x: 0, y: 0 });
    const layout = layoutComponents([small, large], 1.6, "idf");
    expect(layout.groups.map((group) => [group.key, group.members])).toEqual([[DEFAULT_BOX_GROUP, [0, 1]]]);
    expect(placedBox(layout.groups[0].matrices, 1, BOX)).toEqual({ x: [-3, 3], y: [-2, 2], z: [1.6, 2.6] });
  });

  it("groups parts with geometry by part and keeps their own size", () => {
    const shaped = testPart("L", { geometry: [lShape], heightMm: 1 });
    const layout = layoutComponents([component("U1", shaped), component("R1"), component("U2", shaped, { x: 0, y: 0 })], 1.6, "idf");
    expect(layout.groups.map((group) => [group.hasGeometry, group.members])).toEqual([[true, [0, 2]], [false, [1]]]);
    expect(layout.groupOf[2]).toBe(0);
    expect(layout.instanceOf[2]).toBe(1);
    const corners = lShape.map((point) => [point.x, point.y] as [number, number]);
    expect(placedBox(layout.groups[0].matrices, 1, corners)).toEqual({ x: [0, 4], y: [0, 2], z: [1.6, 2.6] });
  });

  it("takes the loop enclosing the largest area as the body, whatever the loops' order", () => {
    const square = (size: number, at = 0) => [
      { x: at, y: 0 },
      { x: at + size, y: 0 },
      { x: at + size, y: size },
      { x: at, y: size },
    ];
    const holed = testPart("H", { geometry: [square(1, 1.5).map((p) => ({ ...p, y: p.y + 1.5 })), square(4)], heightMm: 1 });
    const [group] = layoutComponents([component("U1", holed)], 1.6, "idf").groups;
    expect(group.bodies.map((body) => [Array.from(body.outer), body.holes.length])).toEqual([[[0, 0, 4, 0, 4, 4, 0, 4], 1]]);
    const beside = testPart("B", { geometry: [square(1), square(1, 3)], heightMm: 1 });
    expect(layoutComponents([component("U2", beside)], 1.6, "idf").groups[0].bodies).toHaveLength(2);
  });

  it("mirrors IDF bottom bodies in x and lands them where the 2D placement puts them", () => {
    const shaped = testPart("L", { geometry: [lShape], heightMm: 1 });
    const [idf, odb] = ["idf", "odb"].map((format) => layoutComponents([component("U1", shaped, { side: "BOTTOM", x: 0, y: 0 })], 1.6, format));
    const corners = lShape.map((point) => [point.x, point.y] as [number, number]);
    expect(placedBox(idf.groups[0].matrices, 0, corners)).toEqual({ x: [-4, 0], y: [0, 2], z: [-1, 0] });
    expect(placedBox(odb.groups[0].matrices, 0, corners)).toEqual({ x: [-4, 0], y: [0, 2], z: [-1, 0] });
    const m = idf.groups[0].matrices;
    const det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) + m[8] * (m[1] * m[6] - m[5] * m[2]);
    expect(det).toBeLessThan(0);
  });

  it("records where each body sits for labels and framing", () => {
    const layout = layoutComponents([component("R1"), component("R2", undefined, { side: "BOTTOM" })], 0, "idf");
    expect(layout.places.map(({ isTop, minZ, maxZ }) => [isTop, minZ, maxZ])).toEqual([[true, 0, 2], [false, -2, 0]]);
  });
});

describe("groupColours", () => {
  it("colours selected amber, else top blue and bottom red", () => {
    const components = [component("R1"), component("R2", undefined, { side: "BOTTOM" }), component("R3")];
    const layout = layoutComponents(components, 1.6, "idf");
    const colours = Array.from(groupColours(layout.groups[0], components, new Set(["R3"])));
    const expected = [TOP_COLOR, BOTTOM_COLOR, SELECTED_COLOR].flatMap(hexToLinear);
    colours.forEach((value, at) => expect(value).toBeCloseTo(expected[at], 6));
  });
});
