// The component list's context menu: opens at a given point and closes on any press outside
// it, on Escape and after each command.
import { useEffect, useRef } from "react";
import { CONTEXT_MENU_WIDTH } from "../../lib/componentList";

export interface ComponentMenuCommand {
  label: string;
  run: () => void;
  disabled?: boolean;
  separatorBefore?: boolean;
}

export interface ComponentContextMenuProps {
  x: number;
  y: number;
  commands: readonly ComponentMenuCommand[];
  onClose: () => void;
}

export function ComponentContextMenu({ x, y, commands, onClose }: ComponentContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onPointerDown = (event: PointerEvent) => {
      if (!ref.current?.contains(event.target as Node)) onClose();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      // The Escape closes the menu only: the board view, which listens on the window,
      // would clear the selection too.
      event.stopPropagation();
      onClose();
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown, true);
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [onClose]);
  useEffect(() => {
    ref.current?.querySelector<HTMLButtonElement>("button:not(:disabled)")?.focus();
  }, []);

  return (
    <div
      ref={ref}
      role="menu"
      aria-label="Component actions"
      className="fixed z-50 rounded-md border border-border bg-popover p-1 text-sm text-popover-foreground shadow-md"
      style={{ left: x, top: y, minWidth: CONTEXT_MENU_WIDTH }}
      onContextMenu={(event) => event.preventDefault()}
    >
      {commands.map((command) => (
        <div key={command.label}>
          {command.separatorBefore && <div role="separator" className="-mx-1 my-1 h-px bg-border" />}
          <button
            type="button"
            role="menuitem"
            disabled={command.disabled}
            className="flex w-full items-center rounded-sm px-2 py-1.5 text-left outline-none hover:bg-accent focus-visible:bg-accent disabled:pointer-events-none disabled:opacity-50"
            onClick={() => {
              onClose();
              command.run();
            }}
          >
            {command.label}
          </button>
        </div>
      ))}
    </div>
  );
}
