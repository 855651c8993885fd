// Switches the editor between the 2D and the 3D board view and, in 2D, chooses which board
// side the 2D view shows.
//
// Props: every one is optional; what is left out is read from, or written to, the store.
// - `viewMode`: "2d" or "3d"; default the store's `viewMode`.
// - `onViewModeChange(mode)`: default stores the mode; going to 3D clears `viewerCoords`
//   and `currentSide`, coming back to 2D restores the side shown before.
// - `sideFilter`: "all", "top" or "bottom"; default the store's `currentSide`, else "all".
// - `onSideFilterChange(side)`: default stores it as `currentSide`.
// - `className`: classes of the toolbar's row.
import { useEffect, useRef } from "react";
import type { ReactNode } from "react";
import type { SideFilter, ViewMode } from "../../lib/model";
import { useWorkspaceStore } from "../workspaceStore";
import { cx } from "../shell/cx";
import { BoxIcon, GridIcon } from "./viewIcons";

export interface ViewModeToolbarProps {
  viewMode?: ViewMode;
  onViewModeChange?: (mode: ViewMode) => void;
  sideFilter?: SideFilter;
  onSideFilterChange?: (side: SideFilter) => void;
  className?: string;
}

interface Tab<T extends string> {
  value: T;
  label: string;
  icon?: ReactNode;
}

const VIEW_TABS: readonly Tab<ViewMode>[] = [
  { value: "2d", label: "2D", icon: <GridIcon /> },
  { value: "3d", label: "3D", icon: <BoxIcon /> },
];

const swatch = (color: string) => <span aria-hidden="true" className="inline-block h-2.5 w-2.5 rounded-[2px]" style={{ background: color }} />;

const SIDE_TABS: readonly Tab<SideFilter>[] = [
  { value: "all", label: "All" },
  { value: "top", label: "Top", icon: swatch("#4285f4") },
  { value: "bottom", label: "Bottom", icon: swatch("#ea4335") },
];

function TabRow<T extends string>({ label, tabs, value, onChange }: { label: string; tabs: readonly Tab<T>[]; value: T; onChange: (value: T) => void }) {
  return (
    <div role="tablist" aria-label={label} className="inline-flex h-8 items-center rounded-md bg-muted p-0.5 text-sm">
      {tabs.map((tab) => (
        <button
          key={tab.value}
          type="button"
          role="tab"
          aria-selected={tab.value === value}
          className={cx(
            "flex h-7 items-center gap-1.5 rounded px-3 outline-none focus-visible:ring-2 focus-visible:ring-primary",
            tab.value === value ? "bg-background font-medium text-foreground shadow-sm" : "text-muted-foreground hover:text-foreground",
          )}
          onClick={() => onChange(tab.value)}
        >
          {tab.icon}
          {tab.label}
        </button>
      ))}
    </div>
  );
}

export function ViewModeToolbar(props: ViewModeToolbarProps) {
  const storeMode = useWorkspaceStore((state) => state.viewMode);
  const storeSide = useWorkspaceStore((state) => state.currentSide);
  const viewMode = props.viewMode ?? storeMode;
  const sideFilter: SideFilter = props.sideFilter ?? storeSide ?? "all";
  const lastSide = useRef<SideFilter>(sideFilter);
  if (viewMode === "2d") lastSide.current = sideFilter;

  // In 2D the store holds the side shown, which the status bar reads.
  useEffect(() => {
    if (props.sideFilter === undefined && viewMode === "2d" && storeSide === null) useWorkspaceStore.getState().setCurrentSide("all");
  }, [props.sideFilter, viewMode, storeSide]);

  const changeMode = (mode: ViewMode) => {
    if (props.onViewModeChange) return props.onViewModeChange(mode);
    const store = useWorkspaceStore.getState();
    store.setViewMode(mode);
    if (mode === "3d") {
      store.setViewerCoords(null);
      store.setCurrentSide(null);
    } else {
      store.setCurrentSide(lastSide.current);
    }
  };

  const changeSide = (side: SideFilter) => {
    if (props.onSideFilterChange) return props.onSideFilterChange(side);
    useWorkspaceStore.getState().setCurrentSide(side);
  };

  return (
    <div className={cx("flex shrink-0 items-center gap-2 p-1.5", props.className)}>
      <TabRow label="View mode" tabs={VIEW_TABS} value={viewMode} onChange={changeMode} />
      {viewMode === "2d" && <TabRow label="Board side" tabs={SIDE_TABS} value={sideFilter} onChange={changeSide} />}
    </div>
  );
}
