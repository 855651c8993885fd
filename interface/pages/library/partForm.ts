// The part edit dialog's form: what it shows for a record and what it sends back.

import type { PartRecord, PartRecordInput } from "../../lib/bridge";
import { typedNumberProblem } from "../../lib/core/numberText";
import { numberText, readOptionalNumberText } from "../../lib/library";

export type PartNumberField = "power" | "rjb" | "rjc" | "tjLimit" | "tcLimit" | "height";
export type PartTextField = "partNumber" | "vendorCode" | "description" | "packageType";

/** The dialog's fields as typed, with the record it was opened on (none for a new part). */
export interface PartForm {
  source: PartRecord | null;
  partNumber: string;
  vendorCode: string;
  description: string;
  packageType: string;
  power: string;
  rjb: string;
  rjc: string;
  tjLimit: string;
  tcLimit: string;
  height: string;
  materialName: string;
  thermalModelPath: string;
}

export const EMPTY_PART_FORM: PartForm = {
  source: null,
  partNumber: "",
  vendorCode: "",
  description: "",
  packageType: "",
  power: "",
  rjb: "",
  rjc: "",
  tjLimit: "",
  tcLimit: "",
  height: "",
  materialName: "",
  thermalModelPath: "",
};

/** Limits and height of 0 mean "not set" in the dialog and show as an empty field. */
function zeroAsEmpty(value: number | null): string {
  return value === 0 ? "" : numberText(value);
}

export function partFormFromRecord(record: PartRecord): PartForm {
  return {
    source: record,
    partNumber: record.partNumber ?? "",
    vendorCode: record.vendorCode ?? "",
    description: record.description ?? "",
    packageType: record.packageType ?? "",
    power: numberText(record.power),
    rjb: numberText(record.rjb),
    rjc: numberText(record.rjc),
    tjLimit: zeroAsEmpty(record.tjLimit),
    tcLimit: zeroAsEmpty(record.tcLimit),
    height: zeroAsEmpty(record.height),
    materialName: record.materialName ?? "",
    thermalModelPath: record.thermalModelPath ?? "",
  };
}

/** "Edit Part" for a form opened on a stored record, "Add Part" for a new one, whatever is typed. */
export function partDialogTitle(form: PartForm): string {
  return form.source !== null ? "Edit Part" : "Add Part";
}

function trimmedOrAbsent(text: string | null | undefined): string | undefined {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? undefined : trimmed;
}

const NUMBER_FIELDS: readonly [keyof PartForm, string][] = [
  ["power", "Default power"],
  ["rjb", "Rjb"],
  ["rjc", "Rjc"],
  ["tjLimit", "Tj limit"],
  ["tcLimit", "Tc limit"],
  ["height", "Height"],
];

/**
 * Why Save cannot send the form as it stands: a number field whose text does not read as a
 * number (by the interface's one reading of typed numbers), or null. A field left empty is
 * no problem: it stores no value.
 */
export function partFormProblem(form: PartForm): string | null {
  for (const [key, label] of NUMBER_FIELDS) {
    const problem = typedNumberProblem(form[key] as string);
    if (problem) return `${label}: ${problem}`;
  }
  return null;
}

/**
 * What Save sends: the typed values, trimmed texts with empty ones left out and number
 * readings with unreadable ones left out; Rja and the footprint, which the dialog does not
 * show, come from the record it was opened on.
 */
export function partInputFromForm(form: PartForm): PartRecordInput {
  const input: PartRecordInput = { partNumber: form.partNumber.trim() };
  const set = <K extends keyof PartRecordInput>(key: K, value: PartRecordInput[K] | undefined) => {
    if (value !== undefined) input[key] = value;
  };
  set("vendorCode", trimmedOrAbsent(form.vendorCode));
  set("description", trimmedOrAbsent(form.description));
  set("power", readOptionalNumberText(form.power));
  set("rja", typeof form.source?.rja === "number" ? form.source.rja : undefined);
  set("rjb", readOptionalNumberText(form.rjb));
  set("rjc", readOptionalNumberText(form.rjc));
  set("tjLimit", readOptionalNumberText(form.tjLimit));
  set("tcLimit", readOptionalNumberText(form.tcLimit));
  set("packageType", trimmedOrAbsent(form.packageType));
  set("footprint", trimmedOrAbsent(form.source?.footprint));
  set("height", readOptionalNumberText(form.height));
  set("materialName", trimmedOrAbsent(form.materialName));
  set("thermalModelPath", trimmedOrAbsent(form.thermalModelPath));
  return input;
}

/** True when saving would overwrite another record than the one the dialog was opened on. */
export function replacesOtherRecord(form: PartForm, existing: readonly PartRecord[]): boolean {
  const target = form.partNumber.trim();
  if (form.source && form.source.partNumber === target) return false;
  return existing.some((record) => record.partNumber === target);
}

