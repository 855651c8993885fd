import * as Dialog from "@radix-ui/react-dialog";
import type { ChangeEvent, FormEvent } from "react";
import { cx } from "../../components/shell/cx";
import { BUTTON, DIALOG_CONTENT, DIALOG_OVERLAY, FIELD, LABEL, PRIMARY_BUTTON } from "../library/libraryStyles";
import { materialDialogTitle, switchConductivityMode } from "./materialForm";
import type { ConductivityMode, MaterialForm } from "./materialForm";

export interface MaterialEditDialogProps {
  open: boolean;
  form: MaterialForm;
  busy: boolean;
  onChange: (form: MaterialForm) => void;
  onCancel: () => void;
  onSave: () => void;
}

type TextField = Exclude<keyof MaterialForm, "id" | "conductivityMode">;

const MODES: readonly { mode: ConductivityMode; label: string }[] = [
  { mode: "isotropic", label: "Isotropic" },
  { mode: "bidirectional", label: "Bidirectional" },
];

/** Adds or edits one material, its conductivity isotropic or split in-plane and through-plane. */
// The number fields are text fields with a decimal keyboard: a browser's number field hands
// over an empty text (or the digits alone) for what it cannot read, and the one reading of
// typed numbers must see what was typed to say why it refuses it.
export function MaterialEditDialog({ open, form, busy, onChange, onCancel, onSave }: MaterialEditDialogProps) {
  const bind = (field: TextField) => ({
    id: `material-${field}`,
    value: form[field],
    onChange: (event: ChangeEvent<HTMLInputElement>) => onChange({ ...form, [field]: event.target.value }),
  });
  const isotropic = form.conductivityMode === "isotropic";

  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave();
  };

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onCancel()}>
      <Dialog.Portal>
        <Dialog.Overlay className={DIALOG_OVERLAY} />
        <Dialog.Content className={DIALOG_CONTENT} aria-describedby={undefined}>
          <Dialog.Title className="text-lg font-semibold">{materialDialogTitle(form)}</Dialog.Title>
          <form className="grid grid-cols-2 gap-3" onSubmit={submit} noValidate>
            <label className={`${LABEL} col-span-2`}>
              Name *
              <input type="text" required className={FIELD} {...bind("name")} />
            </label>
            <div className={`${LABEL} col-span-2`}>
              <span id="material-mode-label">Conductivity Type</span>
              <div role="tablist" aria-labelledby="material-mode-label" className="grid grid-cols-2 gap-1 rounded-md bg-muted p-1">
                {MODES.map(({ mode, label }) => (
                  <button
                    key={mode}
                    type="button"
                    role="tab"
                    aria-selected={form.conductivityMode === mode}
                    className={cx(
                      "rounded px-2 py-1 text-sm",
                      form.conductivityMode === mode ? "bg-background font-medium shadow-sm" : "text-muted-foreground",
                    )}
                    onClick={() => onChange(switchConductivityMode(form, mode))}
                  >
                    {label}
                  </button>
                ))}
              </div>
            </div>
            <label className={LABEL}>
              k Isotropic (W/m.K)
              <input type="text" inputMode="decimal" className={FIELD} disabled={!isotropic} {...bind("thermalConductivity")} />
            </label>
            <label className={LABEL}>
              k Horizontal (W/m.K)
              <input
                type="text"
                inputMode="decimal"
                className={FIELD}
                disabled={isotropic}
                {...bind("thermalConductivityHorizontal")}
              />
            </label>
            <label className={LABEL}>
              k Vertical (W/m.K)
              <input
                type="text"
                inputMode="decimal"
                className={FIELD}
                disabled={isotropic}
                {...bind("thermalConductivityVertical")}
              />
            </label>
            <label className={LABEL}>
              Density (kg/m3)
              <input type="text" inputMode="decimal" className={FIELD} {...bind("density")} />
            </label>
            <label className={LABEL}>
              Specific Heat (J/kg.K)
              <input type="text" inputMode="decimal" className={FIELD} {...bind("specificHeat")} />
            </label>
            <label className={LABEL}>
              Emissivity
              <input type="text" inputMode="decimal" className={FIELD} {...bind("emissivity")} />
            </label>
            <label className={`${LABEL} col-span-2`}>
              Notes
              <input type="text" className={FIELD} {...bind("notes")} />
            </label>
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
