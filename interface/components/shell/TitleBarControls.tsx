import * as Tooltip from "@radix-ui/react-tooltip";
import { useCallback, useEffect, useState } from "react";
import type { MouseEvent, ReactNode } from "react";
import { getCurrentWindow } from "../../lib/bridge";
import type { Unlisten } from "../../lib/bridge";
import { CloseIcon, MaximizeIcon, MinimizeIcon, RestoreIcon } from "./icons";

function WindowButton({ label, onClick, children }: { label: string; onClick: () => void; children: ReactNode }) {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>
        <button
          type="button"
          aria-label={label}
          className="flex h-7 w-7 items-center justify-center rounded text-foreground hover:bg-accent"
          onClick={onClick}
        >
          {children}
        </button>
      </Tooltip.Trigger>
      <Tooltip.Portal>
        <Tooltip.Content className="z-50 rounded-md bg-foreground px-2 py-1 text-xs text-background" sideOffset={4}>
          {label}
        </Tooltip.Content>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}

/**
 * The desktop window has no system frame: the strip drags it, and the three
 * buttons minimise, maximise or restore, and close it. Failures go to the
 * console and leave the window as it was.
 */
export function TitleBarControls() {
  const [maximized, setMaximized] = useState(false);

  const refreshMaximized = useCallback(() => {
    getCurrentWindow()
      .isMaximized()
      .then(setMaximized, () => {});
  }, []);

  useEffect(() => {
    let ended = false;
    let unlisten: Unlisten | null = null;
    refreshMaximized();
    getCurrentWindow()
      .onResized(() => refreshMaximized())
      .then(
        (stop) => {
          if (ended) void stop().catch(() => {});
          else unlisten = stop;
        },
        () => {},
      );
    return () => {
      ended = true;
      if (unlisten) void unlisten().catch(() => {});
    };
  }, [refreshMaximized]);

  const toggleMaximize = () => {
    getCurrentWindow()
      .toggleMaximize()
      .then(refreshMaximized, (error: unknown) => console.error("Window maximize/restore failed:", error));
  };

  const startDrag = (event: MouseEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    getCurrentWindow()
      .startDragging()
      .catch((error: unknown) => console.error("Window drag failed:", error));
  };

  return (
    <>
      <div data-testid="window-drag-strip" className="h-full flex-1 self-stretch" onMouseDown={startDrag} onDoubleClick={toggleMaximize} />
      <div className="flex items-center gap-0.5 pr-1">
        <WindowButton
          label="Minimize"
          onClick={() =>
            getCurrentWindow()
              .minimize()
              .catch((error: unknown) => console.error("Window minimize failed:", error))
          }
        >
          <MinimizeIcon />
        </WindowButton>
        <WindowButton label={maximized ? "Restore" : "Maximize"} onClick={toggleMaximize}>
          {maximized ? <RestoreIcon /> : <MaximizeIcon />}
        </WindowButton>
        <WindowButton
          label="Close"
          onClick={() =>
            getCurrentWindow()
              .close()
              .catch((error: unknown) => console.error("Window close failed:", error))
          }
        >
          <CloseIcon />
        </WindowButton>
      </div>
    </>
  );
}
