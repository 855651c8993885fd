import * as Dialog from "@radix-ui/react-dialog";
import { useRef } from "react";
import type { ChangeEvent, FormEvent } from "react";
import { BUTTON, DIALOG_CONTENT, DIALOG_OVERLAY, FIELD, LABEL, PRIMARY_BUTTON, SMALL_BUTTON } from "./libraryStyles";
import { basename } from "../../lib/core/basename";
import { partDialogTitle } from "./partForm";
import type { PartForm, PartNumberField, PartTextField } from "./partForm";

/** A material the dialog offers. */
export interface MaterialChoice {
  id: number;
  name: string;
}

export interface PartEditDialogProps {
  open: boolean;
  form: PartForm;
  materials: readonly MaterialChoice[];
  busy: boolean;
  onChange: (form: PartForm) => void;
  onCancel: () => void;
  onSave: () => void;
  onUploadModel: (file: File) => void;
  onDownloadModel: (path: string) => void;
}

const NO_MATERIAL = "__none__";

// The number fields are text fields with a decimal keyboard: a browser's number field hands
// over an empty text (or the digits alone) for what it cannot read, and the one reading of
// typed numbers must see what was typed to say why it refuses it.
const NUMBER_FIELDS: readonly { field: PartNumberField; label: string }[] = [
  { field: "power", label: "Default Power (W)" },
  { field: "rjb", label: "Rjb (K/W)" },
  { field: "rjc", label: "Rjc (K/W)" },
  { field: "tjLimit", label: "Tj Limit (°C)" },
  { field: "tcLimit", label: "Tc Limit (°C)" },
];

/** Adds or edits one part-library record. */
export function PartEditDialog(props: PartEditDialogProps) {
  const { open, form, materials, busy, onChange, onCancel, onSave, onUploadModel, onDownloadModel } = props;
  const fileInput = useRef<HTMLInputElement>(null);

  const text = (field: PartTextField | PartNumberField | "height") => ({
    value: form[field],
    onChange: (event: ChangeEvent<HTMLInputElement>) => onChange({ ...form, [field]: event.target.value }),
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave();
  };

  const chooseModel = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (file) onUploadModel(file);
  };

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onCancel()}>
      <Dialog.Portal>
        <Dialog.Overlay className={DIALOG_OVERLAY} />
        <Dialog.Content className={DIALOG_CONTENT} aria-describedby={undefined}>
          <Dialog.Title className="text-lg font-semibold">{partDialogTitle(form)}</Dialog.Title>
          <form className="grid grid-cols-2 gap-3" onSubmit={submit} noValidate>
            <label className={LABEL}>
              Part Number *
              <input type="text" required className={FIELD} {...text("partNumber")} />
            </label>
            <label className={LABEL}>
              Vendor Code
              <input type="text" className={FIELD} {...text("vendorCode")} />
            </label>
            <label className={`${LABEL} col-span-2`}>
              Description
              <input type="text" className={FIELD} {...text("description")} />
            </label>
            {NUMBER_FIELDS.map(({ field, label }) => (
              <label key={field} className={LABEL}>
                {label}
                <input type="text" inputMode="decimal" className={FIELD} {...text(field)} />
              </label>
            ))}
            <label className={LABEL}>
              Package Type
              <input type="text" className={FIELD} {...text("packageType")} />
            </label>
            <label className={LABEL}>
              Height (mm)
              <input type="text" inputMode="decimal" className={FIELD} {...text("height")} />
            </label>
            <label className={`${LABEL} col-span-2`}>
              Material
              <select
                className={FIELD}
                value={form.materialName === "" ? "" : form.materialName}
                onChange={(event) =>
                  onChange({ ...form, materialName: event.target.value === NO_MATERIAL ? "" : event.target.value })
                }
              >
                <option value="" disabled hidden>
                  Assign material
                </option>
                <option value={NO_MATERIAL}>None</option>
                {form.materialName !== "" && !materials.some((m) => m.name === form.materialName) && (
                  <option value={form.materialName}>{form.materialName}</option>
                )}
                {materials.map((material) => (
                  <option key={material.id} value={material.name}>
                    {material.name}
                  </option>
                ))}
              </select>
            </label>
            <div className={`${LABEL} col-span-2`}>
              Thermal Model
              <div className="flex min-w-0 items-center gap-2">
                <button type="button" className={BUTTON} disabled={busy} onClick={() => fileInput.current?.click()}>
                  {form.thermalModelPath ? "Replace Model" : "Upload Model"}
                </button>
                <input ref={fileInput} type="file" className="hidden" aria-label="Thermal model file" onChange={chooseModel} />
                {form.thermalModelPath && (
                  <>
                    <span className="max-w-[200px] truncate text-sm font-normal" title={form.thermalModelPath}>
                      {basename(form.thermalModelPath)}
                    </span>
                    <button
                      type="button"
                      className={SMALL_BUTTON}
                      title="Download Model"
                      onClick={() => onDownloadModel(form.thermalModelPath)}
                    >
                      Download
                    </button>
                  </>
                )}
              </div>
            </div>
            <div className="col-span-2 flex justify-end gap-2">
              <button type="button" className={BUTTON} onClick={onCancel}>
                Cancel
              </button>
              <button type="submit" className={PRIMARY_BUTTON} disabled={busy}>
                Save
              </button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
