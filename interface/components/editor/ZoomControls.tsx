// Zoom in, zoom out and fit buttons of the 2D board view (one column, bottom right).
import { FitIcon, MinusIcon, PlusIcon } from "./viewIcons";

export interface ZoomControlsProps {
  onZoomIn: () => void;
  onZoomOut: () => void;
  onFit: () => void;
}

const BUTTON =
  "flex h-8 w-8 items-center justify-center rounded-md border border-border bg-background/95 text-foreground shadow-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-primary";

export function ZoomControls({ onZoomIn, onZoomOut, onFit }: ZoomControlsProps) {
  return (
    <div className="absolute right-3 bottom-3 flex flex-col gap-1.5">
      <button type="button" className={BUTTON} onClick={onZoomIn} aria-label="Zoom in" title="Zoom in">
        <PlusIcon />
      </button>
      <button type="button" className={BUTTON} onClick={onZoomOut} aria-label="Zoom out" title="Zoom out">
        <MinusIcon />
      </button>
      <button type="button" className={BUTTON} onClick={onFit} aria-label="Fit to view" title="Fit to view (F)">
        <FitIcon />
      </button>
    </div>
  );
}
