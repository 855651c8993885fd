import { describe, expect, it } from "vitest";
import { createEmptyProject } from "../../lib/model";
import type { ComponentInstance, PartDefinition, PartMatchStatus, ProjectPayload } from "../../lib/model";
import {
  countedText,
  cursorText,
  formatThickness,
  libraryText,
  mappingCounts,
  mappingTexts,
  parseThickness,
  sideText,
  sourceLabel,
  sourceLabelShown,
  totalHeatText,
} from "./statusBarText";

function instance(refDes: string, partId: string, extra: Partial<ComponentInstance> = {}): ComponentInstance {
  return { refDes, partId, x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true, ...extra };
}

function part(partNumber: string, status?: PartMatchStatus): PartDefinition {
  return {
    partNumber,
    thermal: { tim: { enabled: false, thicknessMm: 0, materialName: "" }, via: { enabled: false, materialName: "" } },
    ...(status ? { match: { status, confidence: 100, source: "partNumber" as const } } : {}),
  };
}

/** A project of `mapped` instances on a matched part and `unmapped` on an unmatched one. */
function project(mapped: number, unmapped: number, metadata: ProjectPayload["metadata"] = {}): ProjectPayload {
  const base = createEmptyProject();
  const instances: Record<string, ComponentInstance> = {};
  for (let i = 0; i < mapped; i++) instances[`M${i}`] = instance(`M${i}`, "A");
  for (let i = 0; i < unmapped; i++) instances[`U${i}`] = instance(`U${i}`, "B");
  return { ...base, parts: { A: part("A", "matched"), B: part("B", "unmatched") }, instances, metadata };
}

describe("sourceLabel", () => {
  it.each([
    ["no project", null, null, "No project loaded"],
    ["project without instances", project(0, 0), null, "No project loaded"],
    ["project with instances, no names", project(1, 0), null, "Project loaded"],
    ["imported name", project(1, 0), "board.emn", "board.emn"],
    ["empty imported name", project(1, 0), "", null],
    ["metadata name", project(1, 0, { sourceFileName: "  a.emn " }), null, "a.emn"],
    ["blank metadata name", project(1, 0, { sourceFileName: "  " }), null, null],
    ["imported path wins over metadata", project(1, 0, { sourceFileName: "a.emn" }), "/b/c.emn", "/b/c.emn"],
    ["metadata path wins over a plain imported name", project(1, 0, { sourceFileName: "C:\\b\\a.emn" }), "a.emn", "C:\\b\\a.emn"],
    ["ODB++ archive path wins", project(1, 0, { odbSourcePath: " /odb/x.tgz " }), "x.tgz", "/odb/x.tgz"],
  ])("%s", (_name, p, imported, expected) => {
    expect(sourceLabel(p, imported)).toBe(expected);
  });
});

describe("sourceLabelShown", () => {
  it.each([
    ["an IDF board file", "board.emn", "board.emn"],
    ["an ODB++ archive's path", "/odb/jobs/x.tgz", "x.tgz"],
    ["a Windows path", "C:\\b\\a.emn", "a.emn"],
    ["a path ending in a separator", "/odb/jobs/", "jobs"],
    ["a label without a file", "No project loaded", "No project loaded"],
  ])("shows %s by its name and keeps the whole label for the hover", (_name, label, name) => {
    expect(sourceLabelShown(label)).toEqual({ name, whole: label });
  });
});

describe("mappingTexts", () => {
  it.each([
    [2, 1, ["Mapped 2", "Unmapped 1"]],
    [3, 0, ["Mapped 100%"]],
    [999, 1, ["Mapped 100%"]],
    [0, 4, ["Mapped 0", "Unmapped 4"]],
    [1234, 1000, ["Mapped 1,234", "Unmapped 1,000"]],
  ])("%i mapped, %i unmapped", (mapped, unmapped, expected) => {
    expect(mappingTexts(mappingCounts(project(mapped, unmapped)))).toEqual(expected);
  });

  it("counts missing parts, parts without a match and every mapped status correctly", () => {
    const p = createEmptyProject();
    p.parts = { A: part("A", "partial"), B: part("B", "manual"), C: part("C") };
    p.instances = { R1: instance("R1", "A"), R2: instance("R2", "B"), R3: instance("R3", "C"), R4: instance("R4", "gone") };
    expect(mappingCounts(p)).toEqual({ total: 4, mapped: 2, unmapped: 2 });
  });

  it("does not take prototype members for parts", () => {
    const p = createEmptyProject();
    p.instances = { R1: instance("R1", "constructor") };
    expect(mappingCounts(p)).toEqual({ total: 1, mapped: 0, unmapped: 1 });
  });
});

describe("totalHeatText", () => {
  it.each([
    ["inactive 5 W and active without power", [instance("A", "p", { active: false, powerDissipationW: 5 }), instance("B", "p")], "Total Heat: 0.000 W"],
    ["sum without grouping", [instance("A", "p", { powerDissipationW: 1000 }), instance("B", "p", { powerDissipationW: 234.5 })], "Total Heat: 1234.500 W"],
    ["non-finite power counts 0", [instance("A", "p", { powerDissipationW: Number.NaN }), instance("B", "p", { powerDissipationW: 0.25 })], "Total Heat: 0.250 W"],
    [
      "powers that add up past any number",
      [instance("A", "p", { powerDissipationW: 1e308 }), instance("B", "p", { powerDissipationW: 1e308 })],
      "Total Heat: too large to add up (check the parts' powers)",
    ],
    ["missing active flag counts active", [{ ...instance("A", "p", { powerDissipationW: 2 }), active: undefined as unknown as boolean }], "Total Heat: 2.000 W"],
  ])("%s", (_name, instances, expected) => {
    expect(totalHeatText(instances)).toBe(expected);
  });
});

describe("formatThickness and parseThickness", () => {
  it.each([
    [1.6, "1.6"],
    [1.5748, "1.5748"],
    [0.0004, "0.0004"],
    [0, ""],
  ])("format %d -> %j", (value, text) => {
    expect(formatThickness(value)).toBe(text);
  });
  it.each([
    ["2", 2],
    [" 0.0004 ", 0.0004],
    ["0", null],
    ["-1", null],
    ["", null],
    ["abc", null],
    ["Infinity", null],
    ["100", 100],
    ["100.5", null],
  ])("parse %j -> %j", (text, value) => {
    expect(parseThickness(text)).toBe(value);
  });
});

describe("right group texts", () => {
  it.each([
    ["2d", "top", "Top"],
    ["2d", "bottom", "Bottom"],
    ["2d", "all", null],
    ["2d", null, null],
    ["3d", "top", null],
  ] as const)("side %s %s -> %j", (mode, side, expected) => {
    expect(sideText(mode, side)).toBe(expected);
  });

  it.each([
    ["2d", { x: 12.345, y: -3.05 }, "X 12.3 Y -3.0 mm"],
    ["2d", null, null],
    ["3d", { x: 1, y: 2 }, null],
  ] as const)("cursor %s %j -> %j", (mode, coords, expected) => {
    expect(cursorText(mode, coords)).toBe(expected);
  });

  it.each([
    [null, null],
    [0, "Library empty"],
    [1, "Library: 1 part"],
    [2, "Library: 2 parts"],
    [1234, "Library: 1,234 parts"],
  ])("library %j -> %j", (count, expected) => {
    expect(libraryText(count)).toBe(expected);
  });

  it.each([
    [1, "1 component"],
    [0, "0 components"],
    [2, "2 components"],
    [12345, "12,345 components"],
  ])("components %j -> %j", (count, expected) => {
    expect(countedText(count, "component", "components")).toBe(expected);
  });
});
