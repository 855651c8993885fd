// One row of the component list: a part-number group or one of its components. Rows only
// draw and report; the list decides what a click does.
import type { MouseEvent as ReactMouseEvent } from "react";
import { formatPower, isItemActive, isItemShown, powerValue, type ComponentGroupRow, type ComponentListItem } from "../../lib/componentList";
import { cx } from "../shell/cx";
import { ChevronDownIcon, ChevronRightIcon, EyeIcon, EyeOffIcon } from "./panelIcons";
import { TriStateCheckbox } from "./TriStateCheckbox";

/** Active check box, name, power, visibility button. */
export const ROW_GRID = "grid grid-cols-[44px_minmax(80px,1fr)_104px_40px] items-center";
export const ROW_HEIGHT = 32;

function VisibilityButton({ shown, title, onClick }: { shown: boolean; title: string; onClick: () => void }) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      className="flex h-7 w-7 items-center justify-center justify-self-center rounded text-muted-foreground hover:bg-accent hover:text-foreground"
      onClick={(event) => {
        event.stopPropagation();
        onClick();
      }}
    >
      {shown ? <EyeIcon /> : <EyeOffIcon />}
    </button>
  );
}

export interface GroupRowViewProps {
  row: ComponentGroupRow;
  onToggleActive: (row: ComponentGroupRow) => void;
  onToggleVisible: (row: ComponentGroupRow) => void;
  onClick: (row: ComponentGroupRow) => void;
}

export function GroupRowView({ row, onToggleActive, onToggleVisible, onClick }: GroupRowViewProps) {
  return (
    <div
      role="row"
      aria-expanded={row.isExpanded}
      data-group={row.partNumber}
      className={cx(ROW_GRID, "h-8 cursor-pointer border-b border-border bg-muted/60 text-sm select-none hover:bg-muted")}
      onClick={() => onClick(row)}
    >
      <div className="flex justify-center">
        <TriStateCheckbox state={row.activeState} label={`Toggle active ${row.partNumber}`} onChange={() => onToggleActive(row)} />
      </div>
      <div className="flex min-w-0 items-center gap-1 font-medium">
        {row.isExpanded ? <ChevronDownIcon className="shrink-0" /> : <ChevronRightIcon className="shrink-0" />}
        <span className="truncate" title={row.partNumber}>
          {row.partNumber}
        </span>
        <span className="shrink-0 text-muted-foreground">({row.count})</span>
      </div>
      <div className="pr-2 text-right font-mono text-xs tabular-nums">{row.totalPower === 0 ? "" : row.totalPower.toFixed(3)}</div>
      <VisibilityButton
        shown={row.visibleState !== false}
        title={row.visibleState === true ? "Hide group" : "Show group"}
        onClick={() => onToggleVisible(row)}
      />
    </div>
  );
}

export interface ComponentRowViewProps {
  item: ComponentListItem;
  selected: boolean;
  activeOnly: boolean;
  onToggleActive: (item: ComponentListItem) => void;
  onToggleVisible: (item: ComponentListItem) => void;
  onClick: (item: ComponentListItem, event: ReactMouseEvent) => void;
  onContextMenu: (item: ComponentListItem, event: ReactMouseEvent) => void;
}

export function ComponentRowView({ item, selected, activeOnly, onToggleActive, onToggleVisible, onClick, onContextMenu }: ComponentRowViewProps) {
  const active = isItemActive(item);
  const shown = isItemShown(item, activeOnly);
  const power = formatPower(item.powerDissipationW);
  const filteredOut = activeOnly && !active;
  const visibilityTitle = filteredOut ? "Hidden by active-only filter" : shown ? "Hide component" : "Show component";
  return (
    <div
      role="row"
      aria-selected={selected}
      data-refdes={item.refDes}
      className={cx(
        ROW_GRID,
        "h-8 cursor-pointer border-b border-border/60 text-sm select-none",
        selected ? "bg-primary/10" : "hover:bg-accent",
        !shown && "text-muted-foreground",
        filteredOut && "opacity-70",
      )}
      onClick={(event) => onClick(item, event)}
      onContextMenu={(event) => onContextMenu(item, event)}
    >
      <div className="flex justify-center">
        <TriStateCheckbox state={active} label={`Toggle active ${item.refDes}`} onChange={() => onToggleActive(item)} />
      </div>
      <div className="truncate pl-5" title={item.description ? `${item.refDes} - ${item.description}` : item.refDes}>
        {item.refDes}
      </div>
      <div className={cx("pr-2 text-right font-mono text-xs tabular-nums", selected && powerValue(item.powerDissipationW) !== 0 && "font-semibold text-primary")}>
        {power}
      </div>
      <VisibilityButton shown={shown} title={visibilityTitle} onClick={() => onToggleVisible(item)} />
    </div>
  );
}
