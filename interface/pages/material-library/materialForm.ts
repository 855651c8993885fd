// The material dialog's form: its two conductivity modes, what it shows for a record, its
// checks and what it sends. All values are texts as typed.

import type { MaterialInput, MaterialRecord } from "../../lib/bridge";
import { typedNumberProblem } from "../../lib/core/numberText";
import { numberText, readNumberText } from "../../lib/library";

export type ConductivityMode = "isotropic" | "bidirectional";

export interface MaterialForm {
  id?: number;
  conductivityMode: ConductivityMode;
  name: string;
  thermalConductivity: string;
  thermalConductivityHorizontal: string;
  thermalConductivityVertical: string;
  density: string;
  specificHeat: string;
  emissivity: string;
  notes: string;
}

export const EMPTY_MATERIAL_FORM: MaterialForm = {
  conductivityMode: "isotropic",
  name: "",
  thermalConductivity: "",
  thermalConductivityHorizontal: "",
  thermalConductivityVertical: "",
  density: "",
  specificHeat: "",
  emissivity: "",
  notes: "",
};

/** In-plane and through-plane conductivity of a record; a missing direction takes k. */
function directions(record: MaterialRecord): { k: number; h: number; v: number } {
  const k = record.thermalConductivity;
  return { k, h: record.thermalConductivityHorizontal ?? k, v: record.thermalConductivityVertical ?? k };
}

/** The table's "k" cell: k alone when both directions equal it, else "{h}/{v}". */
export function conductivityText(record: MaterialRecord): string {
  const { k, h, v } = directions(record);
  return h === k && v === k ? numberText(k) : `${numberText(h)}/${numberText(v)}`;
}

export function materialFormFromRecord(record: MaterialRecord): MaterialForm {
  const { k, h, v } = directions(record);
  return {
    id: record.id,
    conductivityMode: h === k && v === k ? "isotropic" : "bidirectional",
    name: record.name,
    thermalConductivity: numberText(k),
    thermalConductivityHorizontal: numberText(h),
    thermalConductivityVertical: numberText(v),
    density: numberText(record.density),
    specificHeat: numberText(record.specificHeat),
    emissivity: numberText(record.emissivity),
    notes: record.notes ?? "",
  };
}

export function materialDialogTitle(form: MaterialForm): string {
  return form.id !== undefined ? "Edit Material" : "Add Material";
}

/**
 * Switching the conductivity mode: to isotropic copies k into both directions; to
 * bidirectional fills only the empty directions with k. The mode in force changes nothing.
 */
export function switchConductivityMode(form: MaterialForm, mode: ConductivityMode): MaterialForm {
  if (mode === form.conductivityMode) return form;
  const k = form.thermalConductivity;
  if (mode === "isotropic") {
    return { ...form, conductivityMode: mode, thermalConductivityHorizontal: k, thermalConductivityVertical: k };
  }
  return {
    ...form,
    conductivityMode: mode,
    thermalConductivityHorizontal: form.thermalConductivityHorizontal === "" ? k : form.thermalConductivityHorizontal,
    thermalConductivityVertical: form.thermalConductivityVertical === "" ? k : form.thermalConductivityVertical,
  };
}

/** A conductivity that is filled in: not blank and a finite number. */
function givenConductivity(text: string): number | undefined {
  if (text.trim() === "") return undefined;
  const value = readNumberText(text);
  return Number.isFinite(value) ? value : undefined;
}

/** Density, heat and emissivity: an empty field is 0. */
function valueOrZero(text: string): number {
  return text.trim() === "" ? 0 : readNumberText(text);
}

export type MaterialSaving = { ok: true; input: MaterialInput } | { ok: false; message: string };

/**
 * The first number field of the form whose text is refused by the one reading of typed
 * numbers, with its reason; an empty field is no refusal (it is required, or 0, below).
 */
function refusedNumberField(form: MaterialForm): string | null {
  const fields: [string, string][] =
    form.conductivityMode === "isotropic"
      ? [["k Isotropic", form.thermalConductivity]]
      : [
          ["k Isotropic", form.thermalConductivity],
          ["k Horizontal", form.thermalConductivityHorizontal],
          ["k Vertical", form.thermalConductivityVertical],
        ];
  fields.push(["Density", form.density], ["Specific heat", form.specificHeat], ["Emissivity", form.emissivity]);
  for (const [label, text] of fields) {
    const problem = typedNumberProblem(text);
    if (problem) return `${label}: ${problem}`;
  }
  return null;
}

/** Checks the form in the dialog's order and builds what Save sends. */
export function materialInputFromForm(form: MaterialForm): MaterialSaving {
  const name = form.name.trim();
  if (name === "") return { ok: false, message: "Material name is required" };
  const refused = refusedNumberField(form);
  if (refused) return { ok: false, message: refused };
  const k = givenConductivity(form.thermalConductivity);
  const h = givenConductivity(form.thermalConductivityHorizontal);
  const v = givenConductivity(form.thermalConductivityVertical);
  let conductivity: Pick<MaterialInput, "thermalConductivity" | "thermalConductivityHorizontal" | "thermalConductivityVertical">;
  if (form.conductivityMode === "isotropic") {
    if (k === undefined) return { ok: false, message: "k Isotropic is required" };
    conductivity = { thermalConductivity: k, thermalConductivityHorizontal: k, thermalConductivityVertical: k };
  } else {
    if (h === undefined || v === undefined) return { ok: false, message: "k Horizontal and k Vertical are required" };
    conductivity = { thermalConductivity: k ?? h, thermalConductivityHorizontal: h, thermalConductivityVertical: v };
  }
  const density = valueOrZero(form.density);
  const specificHeat = valueOrZero(form.specificHeat);
  const emissivity = valueOrZero(form.emissivity);
  if (!Number.isFinite(density)) return { ok: false, message: "Density must be a number" };
  if (!Number.isFinite(specificHeat)) return { ok: false, message: "Specific heat must be a number" };
  if (!(emissivity >= 0 && emissivity <= 1)) return { ok: false, message: "Emissivity must be between 0 and 1" };
  const input: MaterialInput = { name, ...conductivity, density, specificHeat, emissivity, notes: form.notes.trim() };
  if (form.id !== undefined) input.id = form.id;
  return { ok: true, input };
}

/** The records shown for a search text: name or notes containing it, ignoring case; all for an empty text. */
export function filterMaterials(records: readonly MaterialRecord[], search: string): MaterialRecord[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return [...records];
  return records.filter(
    (record) => record.name.toLowerCase().includes(needle) || (record.notes ?? "").toLowerCase().includes(needle),
  );
}
