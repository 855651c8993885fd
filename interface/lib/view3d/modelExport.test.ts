import { describe, expect, it } from "vitest";
import { composeInstanceMatrix } from "./components";
import { linearDeterminant, modelExportItems, multiplyMatrices, translationMatrix, writeObj, writeStl, type ExportItem } from "./modelExport";
import { boundingBox, isClosedAndConsistent, parseObj, parseStl, signedVolume, unitCube } from "../../testSupport/view3d/testMeshes";

const cube = unitCube();
const identity = translationMatrix(0, 0, 0);
const mirrored = Float64Array.of(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1);

/** A board cube and a group of two cubes, one placed plainly and one mirrored in x. */
function sceneItems(): ExportItem[] {
  const matrices = new Float32Array(32);
  composeInstanceMatrix(matrices, 0, [2, 1, 1], 0, 0, [10, 0, 0]);
  composeInstanceMatrix(matrices, 16, [-2, 1, 1], Math.PI / 2, 0, [20, 0, 0]);
  return [...modelExportItems(cube, [{ mesh: cube, matrices }], translationMatrix(0, 0, -0.5))];
}

describe("modelExportItems", () => {
  it("yields the board, then each instance placed by the model and its own matrix", () => {
    const items = sceneItems();
    expect(items).toHaveLength(3);
    expect(Array.from(items[1].matrix)).toEqual([2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, -0.5, 1]);
    expect(linearDeterminant(items[2].matrix)).toBeLessThan(0);
  });
});

describe("writeStl", () => {
  it("writes one facet per triangle between the solid's name lines", () => {
    const text = writeStl([{ mesh: cube, matrix: identity }]).join("");
    expect(text.startsWith("solid exported\n\tfacet normal 0 0 -1\n\t\touter loop\n\t\t\tvertex 0 0 0\n")).toBe(true);
    expect(text.endsWith("\t\tendloop\n\tendfacet\nendsolid exported\n")).toBe(true);
    expect(parseStl(text).triangles).toHaveLength(12);
  });

  it("keeps mirrored instances facing outwards, with normals that agree", () => {
    const { triangles, normals } = parseStl(writeStl(sceneItems()).join(""));
    expect(triangles).toHaveLength(36);
    // Board 1 + plain instance 2 + mirrored instance 2.
    expect(signedVolume(triangles)).toBeCloseTo(5, 6);
    expect(isClosedAndConsistent(triangles)).toBe(true);
    const box = boundingBox(triangles);
    const round = (values: number[]) => values.map((v) => Math.round(v * 1e6) / 1e6 + 0);
    expect({ min: round(box.min), max: round(box.max) }).toEqual({ min: [0, -2, -0.5], max: [20, 1, 0.5] });
    triangles.forEach(([a, b, c], at) => {
      const cross = [
        (c[1] - b[1]) * (a[2] - b[2]) - (c[2] - b[2]) * (a[1] - b[1]),
        (c[2] - b[2]) * (a[0] - b[0]) - (c[0] - b[0]) * (a[2] - b[2]),
        (c[0] - b[0]) * (a[1] - b[1]) - (c[1] - b[1]) * (a[0] - b[0]),
      ];
      expect(cross[0] * normals[at][0] + cross[1] * normals[at][1] + cross[2] * normals[at][2]).toBeGreaterThan(0);
    });
  });

  it("hands the text back in chunks of about the given size that join to the whole", () => {
    const items = sceneItems();
    const whole = writeStl(items, Number.MAX_SAFE_INTEGER);
    const chunks = writeStl(items, 500);
    expect(whole).toHaveLength(1);
    expect(chunks.length).toBeGreaterThan(5);
    expect(chunks.join("")).toBe(whole[0]);
    for (const chunk of chunks) expect(chunk.length).toBeLessThan(500 + 80);
  });
});

describe("writeObj", () => {
  it("writes an object per mesh with faces counted across the file", () => {
    const text = writeObj(sceneItems()).join("");
    const { triangles, objects } = parseObj(text);
    expect(objects).toBe(3);
    expect(triangles).toHaveLength(36);
    expect(signedVolume(triangles)).toBeCloseTo(5, 6);
    expect(isClosedAndConsistent(triangles)).toBe(true);
    expect(text).toContain("\nf 9/9/9 ");
  });

  it("turns normals with the placement, mirrors included", () => {
    const mesh = { ...cube, normals: Float32Array.from({ length: 24 }, (_, at) => (at % 3 === 0 ? 1 : 0)) };
    const { normalsAt } = parseObj(writeObj([{ mesh, matrix: mirrored }]).join(""));
    expect(normalsAt[0][0]).toEqual([-1, 0, 0]);
    const turned = multiplyMatrices(translationMatrix(1, 2, 3), Float64Array.of(0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    expect(parseObj(writeObj([{ mesh, matrix: turned }]).join("")).normalsAt[0][0].map((v) => Math.round(v) + 0)).toEqual([0, 1, 0]);
  });
});
