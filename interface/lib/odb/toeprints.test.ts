import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { placedBodyBox } from "../model/partOutline";
import type { OdbComponentRecord } from "./components";
import { buildOdbProject } from "./odbProject";
import { previewFromEntries } from "./preview";
import { encodeText } from "../archive/archiveEntry";
import { entriesOfFolder } from "../../testSupport/odb/testEntries";
import { fitToeprints } from "./toeprints";

// Two hand-made products of one board (tests/fixtures/odb): a connector J2 turned 30° and a
// polarised part D2 turned 90° on the bottom, each with a body that is not symmetric, and
// the same two parts on the top. One product draws its bottom-side packages as seen from the
// bottom (as KiCad 9.0.3 does: mirrored in y, placed turned clockwise without a mirror), the
// other as seen from the top (placed turned clockwise and mirrored, as Altium does). Their
// toeprints are the same, as the board is.
const folder = (name: string) => fixturePath(`odb/${name}/`);
const preview = (name: string, mode = "auto") => previewFromEntries(entriesOfFolder(folder(name), name), mode);
const text = (name: string, path: string) => readFileSync(folder(name) + path, "utf8");

type Point = [number, number];

/** The outline points of package `index` of a product's eda/data, as written. */
function packageOutline(name: string, index: number): Point[] {
  const block = text(name, "steps/pcb/eda/data").split(/^PKG /m)[index + 1].split(/^PIN /m)[0];
  return [...block.matchAll(/^O[BS] (\S+) (\S+)/gm)].map((m): Point => [Number(m[1]), Number(m[2])]);
}

/** Where a point lands turned clockwise by `degrees` about the position, mirrored in x when asked. */
function land([x, y]: Point, [px, py]: Point, degrees: number, mirror: boolean): Point {
  const r = (degrees * Math.PI) / 180;
  const u = x * Math.cos(r) + y * Math.sin(r);
  return [px + (mirror ? -u : u), py - x * Math.sin(r) + y * Math.cos(r)];
}

function boxOf(points: readonly Point[]): number[] {
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
}

// The board's bottom-side bodies worked out from the bottom-view product's own text: its
// mirrored packages 2 (J_TAB) and 3 (D_POL), turned clockwise by the written angles without
// a mirror; the top-view product's packages 0 and 1, turned by its angles and mirrored,
// give the same.
const BODIES = {
  J2: boxOf(packageOutline("bottom_view_packages", 2).map((p) => land(p, [30, 15], 30, false))),
  D2: boxOf(packageOutline("bottom_view_packages", 3).map((p) => land(p, [20, 20], 90, false))),
};

function placedBoxes(name: string, mode = "auto") {
  const { project } = buildOdbProject(preview(name, mode), `${name}.tgz`);
  const boxes: Record<string, number[] | undefined> = {};
  for (const instance of Object.values(project.instances)) {
    const box = placedBodyBox(project.parts[instance.partId], instance, "odb");
    boxes[instance.refDes] = box ? [box.x, box.y, box.x + box.width, box.y + box.height] : undefined;
  }
  return { project, boxes };
}

const expectBox = (found: number[] | undefined, wanted: number[]) => wanted.forEach((value, k) => expect(found?.[k]).toBeCloseTo(value, 6));

describe("placeByToeprints on the two writers' products of one board", () => {
  it("works the bottom bodies out by hand: the mirrored and the unmirrored reading differ", () => {
    expect(BODIES.J2.map((v) => Number(v.toFixed(4)))).toEqual([26.1519, 12.201, 33.3481, 17.799]);
    expect(BODIES.D2).toEqual([18.4, 18, 21, 22]);
    expect(boxOf(packageOutline("top_view_packages", 0).map((p) => land(p, [30, 15], 150, true)))).toEqual(BODIES.J2.map((v) => expect.closeTo(v, 9)));
  });

  it.each(["bottom_view_packages", "top_view_packages"])("%s: every body lands where the board has it, the top ones as written", (name) => {
    const { project, boxes } = placedBoxes(name);
    expectBox(boxes.J2, BODIES.J2);
    expectBox(boxes.D2, BODIES.D2);
    expectBox(boxes.J1, boxOf(packageOutline(name, 0).map((p) => land(p, [10, 10], 0, false))));
    expect(Object.fromEntries(Object.values(project.instances).map((i) => [i.refDes, [i.x, i.y, i.rotation, i.side]]))).toEqual({
      J1: [10, 10, 0, "TOP"],
      D1: [10, 20, 0, "TOP"],
      J2: [30, 15, 150, "BOTTOM"],
      D2: [20, 20, 90, "BOTTOM"],
    });
  });

  it("gives both products the same parts: a bottom package drawn from below is the top one mirrored in y", () => {
    const geometry = (name: string) => Object.fromEntries(Object.entries(placedBoxes(name).project.parts).map(([key, part]) => [key, part.geometry]));
    const bottomView = geometry("bottom_view_packages");
    expect(Object.keys(bottomView).sort()).toEqual(["D_POL::D_POL", "J_TAB::J_TAB"]);
    expect(bottomView).toEqual(geometry("top_view_packages"));
  });

  it.each([
    ["bottom_view_packages", "drawn as seen from the bottom, placed turned clockwise without a mirror (toeprints of the bottom-side components: 1 fit only this, 1 either way)", ["PACKAGES_DRAWN_FROM_BOTTOM"]],
    ["top_view_packages", "drawn as seen from the top, placed turned clockwise and mirrored (toeprints of the bottom-side components: 1 fit only this, 1 either way)", []],
  ])("%s: the diagnostics say which rule the product used", (name, words, codes) => {
    const { debug } = preview(name);
    expect(debug.bottomPackages).toBe(words);
    expect(debug.diagnostics.issues.map((issue) => issue.code).filter((code) => code !== "DRILL_HOLES_MISSING" && code !== "STACKUP_MISSING")).toEqual(codes);
  });

  // The first product with one more bottom-side connector, J3, written as the other writer
  // writes it (the top-drawn package 0, turned 150° and mirrored): its toeprints fit only the
  // top view, so it is placed by that view, and the count of the bottom-side records says so.
  it("counts every bottom-side record, those that fit only the other view too", () => {
    const entries = entriesOfFolder(folder("bottom_view_packages"), "bottom_view_packages");
    const bottomLayer = entries.find((entry) => entry.path.endsWith("comp_+_bot/components"))!;
    const j3 = ["# CMP 2", "CMP 0 30.000 5.000 150.000 N J3 J_TAB", "TOP 0 28.268 6.000 150.000 N 0 0 1", "TOP 1 31.732 4.000 150.000 N 1 0 2", "TOP 2 30.366 3.634 150.000 N 2 0 3", ""];
    bottomLayer.data = encodeText(new TextDecoder().decode(bottomLayer.data) + j3.join("\n"));
    const result = previewFromEntries(entries, "auto");
    const bottomRefs = result.components.filter((component) => component.side === "BOTTOM").map((component) => component.refDes);
    expect(bottomRefs.sort()).toEqual(["D2", "J2", "J3"]);
    expect(result.debug.bottomPackages).toBe(
      "drawn as seen from the top, placed turned clockwise and mirrored (toeprints of the bottom-side components: 1 fit only this, 1 either way, 1 fit only the bottom view)",
    );
  });

  it("keeps the rotation mode: cw turns every angle, and the toeprints then fit no rule, which the diagnostics name", () => {
    const result = preview("bottom_view_packages", "cw");
    expect(Object.fromEntries(result.components.map((c) => [c.refDes, c.rotation]))).toEqual({ J1: 0, D1: 0, J2: 330, D2: 270 });
    const unfit = result.debug.diagnostics.issues.find((issue) => issue.code === "TOEPRINTS_UNFIT");
    expect(unfit).toMatchObject({ level: "warning" });
    expect(unfit?.message).toContain("2 component(s) fit their package's pins by no placement rule (J2, D2)");
    expect(result.debug.bottomPackages).toMatch(/^drawn as seen from the top, .*2 neither\)$/);
  });
});

describe("fitToeprints", () => {
  const pins = [
    { x: -2, y: 0 },
    { x: 2, y: 0 },
    { x: 1, y: 1 },
  ];
  const record = (side: "TOP" | "BOTTOM", rotation: number, toeprints: Array<[number, number]>, extra: Partial<OdbComponentRecord> = {}): OdbComponentRecord => ({
    refDes: "J1",
    pkg: "J",
    x: 10,
    y: 10,
    rotation,
    side,
    pkgPins: pins,
    topPins: toeprints.map(([x, y], pin) => ({ pin, x, y })),
    ...extra,
  });

  it.each([
    ["a top part where its pins land", "top", record("TOP", 90, [[10, 12], [10, 8], [11, 9]])],
    ["a top part turned the other way", "neither", record("TOP", 270, [[10, 12], [10, 8], [11, 9]])],
    ["a bottom part mirrored onto its pins", "top", record("BOTTOM", 0, [[12, 10], [8, 10], [9, 11]])],
    ["a bottom part whose pins land without a mirror", "bottom", record("BOTTOM", 0, [[8, 10], [12, 10], [11, 11]])],
    ["a bottom part whose pins lie on the mirror's axis", "either", record("BOTTOM", 90, [[10, 12], [10, 8]], { pkgPins: pins.slice(0, 2) })],
    ["toeprints off by the writer's rounding", "bottom", record("BOTTOM", 0, [[8.004, 9.996], [12.003, 10], [11, 11.004]])],
    ["a package without pins", "unchecked", record("BOTTOM", 0, [[8, 10]], { pkgPins: undefined })],
    ["toeprints of pins the package lacks", "unchecked", record("BOTTOM", 0, [], { topPins: [{ pin: 7, x: 1, y: 1 }] })],
  ])("%s: %s", (_name, fit, given) => {
    expect(fitToeprints(given)).toBe(fit);
  });
});
