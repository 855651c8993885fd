import * as Tooltip from "@radix-ui/react-tooltip";
import { useCallback, useEffect, useState } from "react";
import type { MouseEvent, ReactNode } from "react";
import { errorText, getCurrentWindow } from "../../lib/bridge";
import type { Unlisten } from "../../lib/bridge";
import { noticeFailure } from "./failureNotice";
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
 * A window operation that failed leaves the window as it was; the user, who pressed the
 * button for nothing, is told in a notice and the log.
 */
function windowFailure(action: string): (error: unknown) => void {
  return (error) => {
    console.error(`Window ${action} failed:`, error);
    noticeFailure(`Window ${action} failed`, errorText(error));
  };
}

/**
 * The desktop window has no system frame: the strip drags it, and the three
 * buttons minimise, maximise or restore, and close it.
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
      .then(refreshMaximized, windowFailure("maximize/restore"));
  };

  const startDrag = (event: MouseEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    getCurrentWindow()
      .startDragging()
      .catch(windowFailure("drag"));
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
              .catch(windowFailure("minimize"))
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
              .catch(windowFailure("close"))
          }
        >
          <CloseIcon />
        </WindowButton>
      </div>
    </>
  );
}
