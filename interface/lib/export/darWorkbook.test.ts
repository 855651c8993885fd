import * as XLSX from "@e965/xlsx";
import { describe, expect, it } from "vitest";
import { testInstance, testPart, testProject } from "../../testSupport/model/testProjects";
import { darFileName, darRowOf, darRowsOf, exportComponentsExcel, thermalModelId } from "./darWorkbook";
import { datedToday, zipEntryTimes } from "../../testSupport/export/testZipDates";

describe("thermalModelId", () => {
  it.each([
    ["C:\\models\\U1 model.rev.xml", "U1 model.rev"],
    ["/lib/models/", ""],
    ["  ", ""],
    [undefined, ""],
    ["plain", "plain"],
    ["/models/U7 model.tar.gz", "U7 model"],
    ["D:\\models\\U8.TAR.GZ", "U8"],
  ])("%j gives %j", (path, id) => {
    expect(thermalModelId(path)).toBe(id);
  });
});

describe("darRowOf", () => {
  it("is Simple with the missing resistance at 1e10 when only rjb is known", () => {
    const row = darRowOf({ instance: testInstance("U1", "p", { powerDissipationW: 0.5 }), part: testPart("P", { rjbKPerW: 12.5, tjLimitC: 105 }) });
    expect(row).toMatchObject({ "Model Type": "Simple", "Resistance J/B": 12.5, "Resistance J/C": 1e10, "Max T. Junction": 105, Power: 0.5 });
  });

  it("fills the defaults for an instance without a part", () => {
    expect(Object.values(darRowOf({ instance: testInstance("R7", "missing", { powerDissipationW: 0.25 }), part: undefined }))).toEqual([
      "R7", "", "Simple", 0, 90, 75, 1e10, 1e10, 0.25,
    ]);
  });

  it("is 2Resistor with both resistances", () => {
    expect(darRowOf({ instance: testInstance("U2", "p"), part: testPart("P", { rjbKPerW: 3, rjcKPerW: 1 }) })["Model Type"]).toBe("2Resistor");
  });
});

describe("darRowsOf", () => {
  it("takes the active instances only, absent flags included", () => {
    const project = testProject();
    project.instances.R2 = { ...project.instances.R2, active: false };
    delete (project.instances.R3 as { active?: boolean }).active;
    expect(darRowsOf(project).map((row) => row["Reference Designator"])).toEqual(["R1", "R3"]);
  });
});

describe("darFileName", () => {
  it.each([
    ["board.emn", "board_floefd.xlsx"],
    ["board.tar.gz", "board_floefd.xlsx"],
    ["   ", "active_components_floefd.xlsx"],
    [null, "active_components_floefd.xlsx"],
  ])("%j gives %s", (source, name) => {
    expect(darFileName(source)).toBe(name);
  });
});

describe("exportComponentsExcel", () => {
  it("writes one sheet that reads back with its headers, units, typed cells and widths", async () => {
    const bytes = await exportComponentsExcel([darRowOf({ instance: testInstance("U1", "p"), part: testPart("P", { rjbKPerW: 2, rjcKPerW: 1 }) })]);
    const book = XLSX.read(bytes, { type: "array", cellStyles: true });
    expect(book.SheetNames).toEqual(["Active Components"]);
    const sheet = book.Sheets["Active Components"];
    const rows = XLSX.utils.sheet_to_json<unknown[]>(sheet, { header: 1, defval: null });
    expect(rows[0]).toEqual(["Reference Designator", "Thermal Model ID", "Model Type", "Filtered", "Max T. Junction", "Max T. Case", "Resistance J/B", "Resistance J/C", "Power"]);
    expect(rows[1]).toEqual(["", "", "", "", "degC", "degC", "K/W", "K/W", "W"]);
    expect(rows[2]).toEqual(["U1", "", "2Resistor", 0, 90, 75, 2, 1, 0]);
    expect(sheet.A3.t).toBe("s");
    expect(sheet.G3.t).toBe("n");
    expect((sheet["!cols"] ?? []).map((col) => col.wch)).toEqual([20, 18, 14, 10, 16, 14, 16, 16, 10]);
  });

  it("dates every zip entry at the time of writing", async () => {
    const bytes = await exportComponentsExcel([darRowOf({ instance: testInstance("U1", "p"), part: undefined })]);
    const times = zipEntryTimes(bytes);
    expect(times.map((time) => time.month)).not.toContain(0);
    expect(datedToday(times)).toBe(true);
  });
});
