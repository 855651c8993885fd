// A check box that can show the mixed state of a group.
import { useEffect, useRef } from "react";
import type { TriState } from "../../lib/componentList";

export interface TriStateCheckboxProps {
  state: TriState;
  onChange: () => void;
  label: string;
  title?: string;
}

export function TriStateCheckbox({ state, onChange, label, title }: TriStateCheckboxProps) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (ref.current) ref.current.indeterminate = state === "indeterminate";
  }, [state]);
  return (
    <input
      ref={ref}
      type="checkbox"
      aria-label={label}
      title={title}
      checked={state === true}
      aria-checked={state === "indeterminate" ? "mixed" : state}
      onChange={onChange}
      onClick={(event) => event.stopPropagation()}
      className="h-4 w-4 cursor-pointer accent-primary"
    />
  );
}
