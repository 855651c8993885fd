// The property editor's small form controls.
import type { ReactNode } from "react";
import { MATERIAL_NONE } from "../../lib/propertyEditor";

export interface MaterialOption {
  id: number;
  name: string;
}

const INPUT =
  "h-8 w-full rounded-md border border-input bg-background px-2 text-sm outline-none focus:ring-2 focus:ring-primary/40 disabled:cursor-not-allowed disabled:opacity-50";

export function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex min-w-0 flex-col gap-1 text-xs font-medium text-muted-foreground">
      <span>{label}</span>
      {children}
    </label>
  );
}

export function ReadOnlyField({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex min-w-0 flex-col gap-1 text-xs font-medium text-muted-foreground">
      <span>{label}</span>
      <span className="truncate rounded-md bg-muted px-2 py-1.5 font-mono text-sm text-foreground" title={value}>
        {value}
      </span>
    </div>
  );
}

/**
 * A text field. With `problem` (a typed number that does not read) the field says why under
 * it; the value stored before stays until the text reads again.
 */
export function TextInput(props: {
  label: string;
  value: string;
  placeholder?: string;
  disabled?: boolean;
  problem?: string | null;
  onChange: (text: string) => void;
}) {
  return (
    <Field label={props.label}>
      <input
        type="text"
        className={props.problem ? `${INPUT} border-destructive` : INPUT}
        value={props.value}
        placeholder={props.placeholder}
        disabled={props.disabled}
        aria-invalid={props.problem ? true : undefined}
        onChange={(event) => props.onChange(event.target.value)}
      />
      {props.problem && (
        <span role="alert" className="text-xs font-normal text-destructive">
          {props.problem}
        </span>
      )}
    </Field>
  );
}

export function CheckField(props: { label: string; checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label className="flex items-center gap-2 text-sm">
      <input type="checkbox" className="h-4 w-4 accent-primary" checked={props.checked} onChange={(event) => props.onChange(event.target.checked)} />
      {props.label}
    </label>
  );
}

/**
 * "None" and every material; a stored name missing from the list is offered too, so it
 * stays shown until the user chooses. An empty value shows the placeholder.
 */
export function MaterialSelect(props: {
  label: string;
  value: string;
  placeholder: string;
  materials: readonly MaterialOption[];
  disabled?: boolean;
  onChange: (choice: string) => void;
}) {
  const known = props.value === "" || props.value === MATERIAL_NONE || props.materials.some((m) => m.name === props.value);
  return (
    <Field label={props.label}>
      <select className={INPUT} value={props.value} disabled={props.disabled} onChange={(event) => props.onChange(event.target.value)}>
        <option value="" disabled hidden>
          {props.placeholder}
        </option>
        <option value={MATERIAL_NONE}>None</option>
        {!known && <option value={props.value}>{props.value}</option>}
        {props.materials.map((material) => (
          <option key={material.id} value={material.name}>
            {material.name}
          </option>
        ))}
      </select>
    </Field>
  );
}
