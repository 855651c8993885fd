// The frame and fields both thermal export dialogs share.
import * as Dialog from "@radix-ui/react-dialog";
import type { ReactNode } from "react";
import type { MaterialRecord } from "../../lib/bridge";
import type { ExportSideFilter } from "../../lib/export";
import { SIDE_FILTER_LABELS } from "./thermalDialogRules";

const BUTTON = "rounded-md border border-border px-3 py-1 text-sm hover:bg-accent disabled:opacity-50";
const PRIMARY_BUTTON = "rounded-md bg-primary px-3 py-1 text-sm text-primary-foreground hover:opacity-90 disabled:opacity-50";
export const FIELD = "w-full rounded-md border border-border bg-background px-2 py-1 text-sm";

export interface ThermalDialogFrameProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description: string;
  exportDisabled: boolean;
  onExport: () => void;
  children: ReactNode;
}

export function ThermalDialogFrame({ open, onOpenChange, title, description, exportDisabled, onExport, children }: ThermalDialogFrameProps) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 grid w-[calc(100%-2rem)] max-w-[460px] -translate-x-1/2 -translate-y-1/2 gap-4 rounded-[var(--radius)] border border-border bg-background p-5 shadow-lg">
          <Dialog.Title className="text-base font-medium">{title}</Dialog.Title>
          <Dialog.Description className="text-sm text-muted-foreground">{description}</Dialog.Description>
          <div className="grid gap-3">{children}</div>
          <div className="flex justify-end gap-2">
            <button type="button" className={BUTTON} onClick={() => onOpenChange(false)}>
              Cancel
            </button>
            <button type="button" className={PRIMARY_BUTTON} disabled={exportDisabled} onClick={onExport}>
              Export
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export function LabelledField({ label, note, children }: { label: string; note?: string; children: ReactNode }) {
  return (
    <label className="grid gap-1 text-sm">
      <span className="font-medium">{label}</span>
      {children}
      {note && <span className="text-xs text-muted-foreground">{note}</span>}
    </label>
  );
}

export function SideFilterField({ value, onChange }: { value: ExportSideFilter; onChange: (value: ExportSideFilter) => void }) {
  return (
    <LabelledField label="Component Side">
      <select className={FIELD} value={value} onChange={(event) => onChange(event.target.value as ExportSideFilter)}>
        {SIDE_FILTER_LABELS.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </LabelledField>
  );
}

// A text field with a decimal keyboard, not a number field: a browser's number field hands
// over an empty text (or the digits alone) for what it cannot read, and the one reading of
// typed numbers must see what was typed to say why it refuses it.
export function ThicknessField(props: { label: string; note: string; value: string; onChange: (text: string) => void }) {
  return (
    <LabelledField label={props.label} note={props.note}>
      <input type="text" inputMode="decimal" className={FIELD} value={props.value} onChange={(event) => props.onChange(event.target.value)} />
    </LabelledField>
  );
}

export interface MaterialFieldProps {
  materials: readonly MaterialRecord[];
  loading: boolean;
  chosenName: string;
  onChoose: (name: string) => void;
  placeholder: string;
}

export function MaterialField({ materials, loading, chosenName, onChoose, placeholder }: MaterialFieldProps) {
  return (
    <LabelledField label="Material">
      <select className={FIELD} value={chosenName} disabled={loading} onChange={(event) => onChoose(event.target.value)}>
        <option value="" disabled>
          {loading ? "Loading materials..." : placeholder}
        </option>
        {materials.map((material) => (
          <option key={material.id} value={material.name}>
            {material.name}
          </option>
        ))}
      </select>
      {!loading && materials.length === 0 && (
        <span className="text-xs text-muted-foreground">No materials are available in the material library.</span>
      )}
    </LabelledField>
  );
}
