import { describe, expect, it } from "vitest";
import type { MaterialRecord } from "../../lib/bridge";
import {
  EMPTY_MATERIAL_FORM,
  conductivityText,
  filterMaterials,
  materialDialogTitle,
  materialFormFromRecord,
  materialInputFromForm,
  switchConductivityMode,
} from "./materialForm";
import type { MaterialForm } from "./materialForm";

function material(overrides: Partial<MaterialRecord> = {}): MaterialRecord {
  return {
    id: 3,
    name: "Copper",
    thermalConductivity: 385,
    thermalConductivityHorizontal: 385,
    thermalConductivityVertical: 385,
    density: 8960,
    specificHeat: 385,
    emissivity: 0.05,
    notes: null,
    createdAt: "",
    updatedAt: "",
    ...overrides,
  };
}

function form(overrides: Partial<MaterialForm>): MaterialForm {
  return { ...EMPTY_MATERIAL_FORM, name: "M", ...overrides };
}

describe("conductivityText", () => {
  it.each([
    ["both directions equal to k", material({ thermalConductivity: 3, thermalConductivityHorizontal: 3, thermalConductivityVertical: 3 }), "3"],
    ["directions absent", material({ thermalConductivity: 0.25, thermalConductivityHorizontal: null, thermalConductivityVertical: null }), "0.25"],
    ["directions that differ", material({ thermalConductivity: 10, thermalConductivityHorizontal: 10, thermalConductivityVertical: 38 }), "10/38"],
    ["one direction absent", material({ thermalConductivity: 10, thermalConductivityHorizontal: null, thermalConductivityVertical: 0.3 }), "10/0.3"],
  ])("shows %s", (_name, record, expected) => {
    expect(conductivityText(record)).toBe(expected);
  });
});

describe("materialFormFromRecord", () => {
  it("reopens an isotropic material in isotropic mode", () => {
    const opened = materialFormFromRecord(material({ thermalConductivity: 3, thermalConductivityHorizontal: 3, thermalConductivityVertical: 3 }));
    expect(opened).toMatchObject({ id: 3, conductivityMode: "isotropic", thermalConductivity: "3", notes: "" });
    expect(materialDialogTitle(opened)).toBe("Edit Material");
  });

  it("reopens a bidirectional material in bidirectional mode with its directions", () => {
    const opened = materialFormFromRecord(material({ thermalConductivity: 10, thermalConductivityHorizontal: 10, thermalConductivityVertical: 38, notes: "FR4 core" }));
    expect(opened).toMatchObject({
      conductivityMode: "bidirectional",
      thermalConductivityHorizontal: "10",
      thermalConductivityVertical: "38",
      density: "8960",
      emissivity: "0.05",
      notes: "FR4 core",
    });
  });

  it("titles a new material Add Material", () => {
    expect(materialDialogTitle(EMPTY_MATERIAL_FORM)).toBe("Add Material");
  });
});

describe("switchConductivityMode", () => {
  it("fills the empty directions with k when switching to bidirectional, keeping filled ones", () => {
    expect(switchConductivityMode(form({ thermalConductivity: "5" }), "bidirectional")).toMatchObject({
      conductivityMode: "bidirectional",
      thermalConductivityHorizontal: "5",
      thermalConductivityVertical: "5",
    });
    const partly = form({ thermalConductivity: "5", thermalConductivityVertical: "0.3" });
    expect(switchConductivityMode(partly, "bidirectional")).toMatchObject({
      thermalConductivityHorizontal: "5",
      thermalConductivityVertical: "0.3",
    });
  });

  it("copies k, not the directions, into both directions when switching back to isotropic", () => {
    const bidirectional = form({
      conductivityMode: "bidirectional",
      thermalConductivity: "5",
      thermalConductivityHorizontal: "10",
      thermalConductivityVertical: "38",
    });
    expect(switchConductivityMode(bidirectional, "isotropic")).toMatchObject({
      conductivityMode: "isotropic",
      thermalConductivityHorizontal: "5",
      thermalConductivityVertical: "5",
    });
  });

  it("changes nothing when the mode in force is chosen", () => {
    const current = form({ thermalConductivity: "5", thermalConductivityHorizontal: "7" });
    expect(switchConductivityMode(current, "isotropic")).toBe(current);
  });
});

describe("materialInputFromForm", () => {
  it.each([
    ["an empty name", form({ name: "", thermalConductivity: "1" }), "Material name is required"],
    ["a name of blanks", form({ name: "   ", thermalConductivity: "1" }), "Material name is required"],
    ["isotropic without k", form({ thermalConductivity: "" }), "k Isotropic is required"],
    ["isotropic with blank k", form({ thermalConductivity: "  " }), "k Isotropic is required"],
    ["isotropic with unreadable k", form({ thermalConductivity: "abc" }), 'k Isotropic: "abc" is not a number.'],
    ["a k with a decimal comma", form({ thermalConductivity: "1,6" }), 'k Isotropic: "1,6" is not a number: write decimals with a point (1.6).'],
    [
      "an unreadable direction",
      form({ conductivityMode: "bidirectional", thermalConductivityHorizontal: "10", thermalConductivityVertical: "3W" }),
      'k Vertical: "3W" is not a number.',
    ],
    ["an unreadable density", form({ thermalConductivity: "1", density: "1.6abc" }), 'Density: "1.6abc" is not a number.'],
    [
      "bidirectional without vertical",
      form({ conductivityMode: "bidirectional", thermalConductivityHorizontal: "10" }),
      "k Horizontal and k Vertical are required",
    ],
    [
      "bidirectional without horizontal",
      form({ conductivityMode: "bidirectional", thermalConductivity: "3", thermalConductivityVertical: "1" }),
      "k Horizontal and k Vertical are required",
    ],
    ["emissivity above 1", form({ thermalConductivity: "1", emissivity: "1.2" }), "Emissivity must be between 0 and 1"],
    ["emissivity below 0", form({ thermalConductivity: "1", emissivity: "-0.1" }), "Emissivity must be between 0 and 1"],
  ])("refuses %s", (_name, input, message) => {
    expect(materialInputFromForm(input)).toEqual({ ok: false, message });
  });

  it("stores an isotropic k as k and both directions, and empty values as 0", () => {
    expect(materialInputFromForm(form({ name: " Mold ", thermalConductivity: "3", notes: "  epoxy " }))).toEqual({
      ok: true,
      input: {
        name: "Mold",
        thermalConductivity: 3,
        thermalConductivityHorizontal: 3,
        thermalConductivityVertical: 3,
        density: 0,
        specificHeat: 0,
        emissivity: 0,
        notes: "epoxy",
      },
    });
  });

  it("stores a bidirectional material without k under its horizontal value, keeping the id", () => {
    const saving = materialInputFromForm(
      form({
        id: 9,
        conductivityMode: "bidirectional",
        thermalConductivityHorizontal: "10",
        thermalConductivityVertical: "38",
        density: "1850",
        specificHeat: "0x10",
        emissivity: "0.9",
      }),
    );
    expect(saving).toEqual({
      ok: true,
      input: {
        id: 9,
        name: "M",
        thermalConductivity: 10,
        thermalConductivityHorizontal: 10,
        thermalConductivityVertical: 38,
        density: 1850,
        specificHeat: 16,
        emissivity: 0.9,
        notes: "",
      },
    });
  });

  it("keeps a given k in bidirectional mode", () => {
    const saving = materialInputFromForm(
      form({ conductivityMode: "bidirectional", thermalConductivity: "5", thermalConductivityHorizontal: "10", thermalConductivityVertical: "38" }),
    );
    expect(saving.ok && saving.input.thermalConductivity).toBe(5);
  });
});

describe("filterMaterials", () => {
  const records = [
    material({ id: 1, name: "Copper", notes: null }),
    material({ id: 2, name: "FR4", notes: "glass-epoxy, Cu clad" }),
    material({ id: 3, name: "Aluminium", notes: "6061" }),
  ];

  it.each([
    ["", [1, 2, 3]],
    ["   ", [1, 2, 3]],
    [" CU ", [2]],
    ["copp", [1]],
    ["606", [3]],
    ["steel", []],
  ])("the search %j shows ids %j", (search, ids) => {
    expect(filterMaterials(records, search).map((record) => record.id)).toEqual(ids);
  });
});
