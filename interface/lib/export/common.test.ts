import { describe, expect, it } from "vitest";
import type { ComponentInstance, ProjectPayload } from "../model/types";
import { createEmptyProject } from "../model/types";
import {
  cleanExportName,
  collectActiveComponents,
  escapeXml,
  exportErrorText,
  filterComponentsBySide,
  formatEcxmlNumber,
  formatIdfTimestamp,
  readExportNumber,
  sideFilterSuffix,
} from "./common";

function instance(refDes: string, more: Partial<ComponentInstance> = {}): ComponentInstance {
  return { refDes, partId: "P1", x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true, ...more };
}

function projectWith(instances: ComponentInstance[]): ProjectPayload {
  const project = createEmptyProject();
  project.parts = { P1: { partNumber: "P1", thermal: { tim: { enabled: false, thicknessMm: 0, materialName: "" }, via: { enabled: false, materialName: "" } } } };
  for (const item of instances) project.instances[item.refDes] = item;
  return project;
}

describe("readExportNumber", () => {
  it.each([
    [2, 7, 2],
    [" 2.5 ", 7, 2.5],
    ["", 7, 0],
    ["   ", 7, 0],
    [null, 7, 0],
    ["2.5mm", 7, 7],
    [undefined, 7, 7],
    [Number.NaN, 7, 7],
    [Number.POSITIVE_INFINITY, 7, 7],
    ["Infinity", 7, 7],
    [true, 7, 7],
    [{}, 7, 7],
  ])("reads %j as %j", (value, fallback, expected) => {
    expect(readExportNumber(value, fallback)).toBe(expected);
  });

  it("gives NaN without a default", () => {
    expect(readExportNumber("x")).toBeNaN();
  });
});

describe("cleanExportName", () => {
  it.each([
    [' A"B ', "D", "A_B"],
    ["   ", "D", "D"],
    [undefined, "D", "D"],
    [null, "D", "D"],
    [12, "D", "12"],
  ])("cleans %j", (value, fallback, expected) => {
    expect(cleanExportName(value, fallback)).toBe(expected);
  });
});

describe("escapeXml", () => {
  it("escapes all five characters, the ampersand first", () => {
    expect(escapeXml("R&D <1>")).toBe("R&amp;D &lt;1&gt;");
    expect(escapeXml(`"it's" &amp;`)).toBe("&quot;it&apos;s&quot; &amp;amp;");
  });
});

describe("formatEcxmlNumber", () => {
  it.each([
    [0.001, "0.001000000000"],
    [-0.0015, "-0.001500000000"],
    [Number.NaN, "0.000000000000"],
    [Number.NEGATIVE_INFINITY, "0.000000000000"],
  ])("writes %j", (value, expected) => {
    expect(formatEcxmlNumber(value)).toBe(expected);
  });
});

describe("formatIdfTimestamp", () => {
  it("writes local time with leading zeros on a 24-hour clock", () => {
    expect(formatIdfTimestamp(new Date(2026, 2, 7, 9, 5, 1))).toBe("2026/03/07.09:05:01");
    expect(formatIdfTimestamp(new Date(2026, 11, 31, 23, 59, 59))).toBe("2026/12/31.23:59:59");
  });
});

describe("collectActiveComponents", () => {
  it("keeps instances whose active flag is not false, in map order, with their part or none", () => {
    const absent = instance("U3", { partId: "missing" });
    delete (absent as Partial<ComponentInstance>).active;
    const project = projectWith([instance("U1"), instance("U2", { active: false }), absent]);
    const components = collectActiveComponents(project);
    expect(components.map((c) => c.instance.refDes)).toEqual(["U1", "U3"]);
    expect(components[0].part?.partNumber).toBe("P1");
    expect(components[1].part).toBeUndefined();
  });

  it("does not find a part through the object prototype", () => {
    const project = projectWith([instance("U1", { partId: "constructor" })]);
    expect(collectActiveComponents(project)[0].part).toBeUndefined();
  });
});

describe("filterComponentsBySide", () => {
  const components = collectActiveComponents(
    projectWith([instance("T"), instance("B", { side: " bottom " }), instance("BOT", { side: "BOT" }), instance("N", { side: "" })]),
  );
  it.each([
    ["top", ["T", "N"]],
    ["bottom", ["B", "BOT"]],
    ["both", ["T", "B", "BOT", "N"]],
    ["other", ["T", "B", "BOT", "N"]],
  ])("side filter %j keeps %j", (filter, refs) => {
    expect(filterComponentsBySide(components, filter).map((c) => c.instance.refDes)).toEqual(refs);
  });
});

describe("sideFilterSuffix", () => {
  it.each([
    ["top", "_top"],
    ["bottom", "_bottom"],
    ["both", "_both"],
    [undefined, "_both"],
  ])("%j gives %j", (filter, suffix) => {
    expect(sideFilterSuffix(filter)).toBe(suffix);
  });
});

describe("exportErrorText", () => {
  it("prefixes the engine's errors and passes command texts through", () => {
    expect(exportErrorText(new Error("boom"))).toBe("Error: boom");
    expect(exportErrorText("no such file")).toBe("no such file");
  });
});
