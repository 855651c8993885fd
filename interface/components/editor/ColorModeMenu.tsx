// The colour-mode switch of the 2D board view: a button at the bottom left opening a menu
// upward with the three modes, the current one ticked.
import { useEffect, useRef, useState } from "react";
import type { ReactNode } from "react";
import type { ColorMode } from "../../lib/view2d";
import { cx } from "../shell/cx";
import { CheckIcon, FlameIcon, LayersIcon, LightningIcon } from "./viewIcons";

export interface ColorModeMenuProps {
  mode: ColorMode;
  onModeChange: (mode: ColorMode) => void;
}

const MODES: readonly { mode: ColorMode; label: string; icon: ReactNode }[] = [
  { mode: "side", label: "Top/Bottom", icon: <LayersIcon /> },
  { mode: "power", label: "Power", icon: <FlameIcon /> },
  { mode: "powerDensity", label: "Power Density", icon: <LightningIcon /> },
];

export function ColorModeMenu({ mode, onModeChange }: ColorModeMenuProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const current = MODES.find((entry) => entry.mode === mode) ?? MODES[0];

  useEffect(() => {
    if (!open) return;
    const close = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    document.addEventListener("pointerdown", close);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("pointerdown", close);
      document.removeEventListener("keydown", escape);
    };
  }, [open]);

  return (
    <div ref={root} className="absolute bottom-3 left-3">
      {open && (
        <div
          role="menu"
          aria-label="Color Mode"
          className="absolute bottom-full left-0 mb-1.5 w-[180px] rounded-md border border-border bg-popover p-1 text-sm text-popover-foreground shadow-md"
        >
          <div className="px-2 py-1.5 text-xs font-medium text-muted-foreground">Color Mode</div>
          {MODES.map((entry) => (
            <button
              key={entry.mode}
              type="button"
              role="menuitemradio"
              aria-checked={entry.mode === mode}
              className="flex w-full cursor-default items-center gap-2 rounded-sm px-2 py-1.5 text-left outline-none hover:bg-accent focus-visible:bg-accent"
              onClick={() => {
                setOpen(false);
                onModeChange(entry.mode);
              }}
            >
              {entry.icon}
              <span className="flex-1">{entry.label}</span>
              <CheckIcon className={cx(entry.mode !== mode && "invisible")} />
            </button>
          ))}
        </div>
      )}
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        className="flex h-8 items-center gap-2 rounded-md border border-border bg-background/95 px-3 text-sm shadow-sm hover:bg-accent"
        onClick={() => setOpen((value) => !value)}
      >
        {current.icon}
        <span>{current.label}</span>
      </button>
    </div>
  );
}
