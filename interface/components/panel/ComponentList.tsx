// The component list: every placed instance grouped by part number, with search, sorting,
// the active-only switch, active and visibility toggles, Ctrl/Shift selection and a context
// menu. It never changes the project itself: it reports through the handlers it is given.
import { useVirtualizer } from "@tanstack/react-virtual";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { MouseEvent as ReactMouseEvent } from "react";
import {
  buildComponentRows,
  clickSelection,
  contextMenuPosition,
  contextMenuTargets,
  displayedRefDes,
  followPrimary,
  rowsInView,
  groupClickSelection,
  hideOthersChanges,
  indexComponentItems,
  isItemActive,
  isItemShown,
  nextSortState,
  readFlag,
  selectSamePartNumberInList,
  type ComponentGroupRow,
  type ComponentListIndex,
  type ComponentListItem,
  type InstanceChange,
  type InstancePatch,
  type ListSelection,
  type SortKey,
  type SortState,
} from "../../lib/componentList";
import { cx } from "../shell/cx";
import { ComponentContextMenu, type ComponentMenuCommand } from "./ComponentContextMenu";
import { ComponentRowView, GroupRowView, ROW_GRID, ROW_HEIGHT } from "./ComponentListRow";
import { ClearIcon, EyeIcon, EyeOffIcon, FilterIcon, SearchIcon, SortIcon } from "./panelIcons";
import { TriStateCheckbox } from "./TriStateCheckbox";

export interface ComponentListProps {
  components: readonly ComponentListItem[];
  primaryRefDes: string | null;
  selectedRefDes: readonly string[];
  /** The page's active-only switch; without it the list keeps its own. */
  showActiveOnly?: boolean;
  onShowActiveOnlyChange?: (value: boolean) => void;
  onSelectRefDes?: (refDes: string | null) => void;
  onSelectRefDesList?: (refDes: string[], primary: string | null) => void;
  onUpdateInstances: (refDes: string[], patch: InstancePatch) => void;
  /** Several patches as one change of the project ("Hide others"); else one call per patch. */
  onApplyInstanceChanges?: (changes: InstanceChange[]) => void;
}

interface MenuState {
  x: number;
  y: number;
  targets: string[];
}

// One collator for every list: building it is slower than comparing with it.
const COLLATOR = new Intl.Collator();
const EMPTY_SET: ReadonlySet<string> = new Set();

export function ComponentList(props: ComponentListProps) {
  const { components, primaryRefDes, selectedRefDes, onUpdateInstances, onApplyInstanceChanges } = props;
  const [search, setSearch] = useState("");
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(EMPTY_SET);
  const [sort, setSort] = useState<SortState>({ sortKey: "partNumber", sortDirection: "asc" });
  const [localActiveOnly, setLocalActiveOnly] = useState(false);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const anchorRef = useRef<string | null>(null);
  const notedGroupRef = useRef<string | null>(null);
  // The primary this list chose last, and the primary the follow check saw last.
  const chosenHereRef = useRef<string | null | undefined>(undefined);
  const followedPrimaryRef = useRef<string | null>(null);
  const activeOnly = props.showActiveOnly ?? localActiveOnly;

  // The previous index lends its text ranks when an edit changed only power or flags.
  const previousIndex = useRef<ComponentListIndex | null>(null);
  const index = useMemo(() => indexComponentItems(components, COLLATOR, previousIndex.current), [components]);
  useEffect(() => {
    previousIndex.current = index;
  }, [index]);
  const { rows, filtered } = useMemo(
    () => buildComponentRows(index, { search, expanded, sortKey: sort.sortKey, sortDirection: sort.sortDirection, activeOnly }),
    [index, search, expanded, sort, activeOnly],
  );
  const displayed = useMemo(() => displayedRefDes(rows), [rows]);
  const itemsByRefDes = useMemo(() => new Map(components.map((item) => [item.refDes, item])), [components]);
  const rowIndexByRefDes = useMemo(() => {
    const map = new Map<string, number>();
    rows.forEach((row, i) => {
      if (row.type === "component") map.set(row.data.refDes, i);
    });
    return map;
  }, [rows]);
  const selectedSet = useMemo(() => new Set(selectedRefDes), [selectedRefDes]);

  const scrollRef = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 12,
  });

  // The anchor of Shift ranges is the item that last became primary.
  useEffect(() => {
    if (primaryRefDes !== null && itemsByRefDes.has(primaryRefDes)) anchorRef.current = primaryRefDes;
  }, [primaryRefDes, itemsByRefDes]);

  // Keep the primary in view: open its group, else bring its row into sight, centred. A
  // primary chosen in this list leaves the list where it is.
  useEffect(() => {
    const changed = primaryRefDes !== followedPrimaryRef.current;
    followedPrimaryRef.current = primaryRefDes;
    const chosenInList = changed && chosenHereRef.current === primaryRefDes;
    chosenHereRef.current = undefined;
    const scroller = scrollRef.current;
    const { step, noted } = followPrimary({
      primary: primaryRefDes,
      itemsByRefDes,
      notedGroup: notedGroupRef.current,
      search,
      expanded,
      rowIndexByRefDes,
      chosenInList,
      ...(scroller ? { rowsInView: rowsInView(scroller.scrollTop, scroller.clientHeight, ROW_HEIGHT) } : {}),
    });
    notedGroupRef.current = noted;
    if (step.kind === "expand") setExpanded((current) => new Set(current).add(step.group));
    else if (step.kind === "scroll") virtualizer.scrollToIndex(step.index, { align: "center", behavior: "smooth" });
  }, [primaryRefDes, rows, expanded, search, itemsByRefDes, rowIndexByRefDes, virtualizer]);

  const select = useCallback(
    (selection: ListSelection) => {
      chosenHereRef.current = selection.primaryRefDes;
      if (props.onSelectRefDesList) props.onSelectRefDesList(selection.selectedRefDes, selection.primaryRefDes);
      else props.onSelectRefDes?.(selection.primaryRefDes);
    },
    [props],
  );

  const update = useCallback(
    (refDes: string[], patch: InstancePatch) => {
      if (refDes.length > 0) onUpdateInstances(refDes, patch);
    },
    [onUpdateInstances],
  );

  const handleRowClick = (item: ComponentListItem, event: ReactMouseEvent) => {
    const selection = clickSelection({
      displayed,
      selected: selectedRefDes,
      primary: primaryRefDes,
      anchor: anchorRef.current,
      clicked: item.refDes,
      shift: event.shiftKey,
      toggle: event.ctrlKey || event.metaKey,
    });
    select(selection);
  };

  const handleGroupClick = (row: ComponentGroupRow) => {
    const result = groupClickSelection(row, expanded, selectedRefDes, primaryRefDes);
    setExpanded(result.expanded);
    anchorRef.current = result.anchor;
    select(result);
  };

  const handleContextMenu = (item: ComponentListItem, event: ReactMouseEvent) => {
    event.preventDefault();
    const { targets, selection } = contextMenuTargets(item.refDes, selectedRefDes);
    if (selection) {
      anchorRef.current = item.refDes;
      select(selection);
    }
    setMenu({ ...contextMenuPosition(event.clientX, event.clientY, window.innerWidth, window.innerHeight), targets });
  };
  const closeMenu = useCallback(() => setMenu(null), []);

  const menuCommands = (targets: string[]): ComponentMenuCommand[] => {
    const none = targets.length === 0;
    return [
      {
        label: "Select Same PN",
        disabled: none,
        run: () => {
          const displayedItems = displayed.map((refDes) => itemsByRefDes.get(refDes)).filter((i): i is ComponentListItem => i !== undefined);
          const selection = selectSamePartNumberInList(targets, displayedItems, itemsByRefDes, primaryRefDes);
          anchorRef.current = selection.primaryRefDes;
          select(selection);
        },
      },
      { label: "Activate Selected", disabled: none, run: () => update(targets, { active: true }) },
      { label: "Deactivate Selected", disabled: none, run: () => update(targets, { active: false }) },
      { label: "Hide", disabled: none, separatorBefore: true, run: () => update(targets, { visible: false }) },
      {
        label: "Hide others",
        disabled: none,
        run: () => {
          const changes = hideOthersChanges(
            targets,
            components.map((c) => c.refDes),
          );
          if (onApplyInstanceChanges) onApplyInstanceChanges(changes);
          else for (const change of changes) update([...change.refDes], change.patch);
        },
      },
    ];
  };

  // Header toggles act on every item the search lets through.
  const allFilteredActive = filtered.length > 0 && filtered.every(isItemActive);
  const allFilteredVisible = filtered.length > 0 && filtered.every((item) => readFlag(item.visible));
  const anyFilteredVisible = filtered.some((item) => readFlag(item.visible));
  const filteredRefDes = () => filtered.map((item) => item.refDes);

  const chooseSort = (key: SortKey) => setSort((current) => nextSortState(current, key));
  const sortDirectionOf = (key: SortKey) => (sort.sortKey === key ? sort.sortDirection : null);
  const toggleActiveOnly = () => {
    if (props.onShowActiveOnlyChange) props.onShowActiveOnlyChange(!activeOnly);
    if (props.showActiveOnly === undefined) setLocalActiveOnly(!activeOnly);
  };

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="component-list">
      <div className="flex h-11 shrink-0 items-center gap-2 border-b border-border px-2">
        <div className="relative min-w-0 flex-1">
          <SearchIcon className="pointer-events-none absolute top-1/2 left-2 -translate-y-1/2 text-muted-foreground" />
          <input
            type="text"
            value={search}
            placeholder="Search components..."
            aria-label="Search components"
            onChange={(event) => setSearch(event.target.value)}
            className="h-8 w-full rounded-md border border-input bg-background pr-7 pl-8 text-sm outline-none focus:ring-2 focus:ring-primary/40"
          />
          {search !== "" && (
            <button
              type="button"
              title="Clear search"
              aria-label="Clear search"
              className="absolute top-1/2 right-1 flex h-6 w-6 -translate-y-1/2 items-center justify-center rounded text-muted-foreground hover:text-foreground"
              onClick={() => setSearch("")}
            >
              <ClearIcon />
            </button>
          )}
        </div>
        <button
          type="button"
          title={activeOnly ? "Show all components" : "Show active only"}
          aria-label={activeOnly ? "Show all components" : "Show active only"}
          aria-pressed={activeOnly}
          onClick={toggleActiveOnly}
          className={cx(
            "flex h-8 w-8 shrink-0 items-center justify-center rounded-md border border-input",
            activeOnly ? "bg-primary text-primary-foreground" : "bg-background text-muted-foreground hover:text-foreground",
          )}
        >
          <FilterIcon />
        </button>
      </div>

      <div role="row" className={cx(ROW_GRID, "h-8 shrink-0 border-b border-border bg-background text-xs font-medium text-muted-foreground")}>
        <div className="flex justify-center">
          <TriStateCheckbox
            state={allFilteredActive}
            label="Toggle filtered active"
            title={allFilteredActive ? "Deactivate filtered" : "Activate filtered"}
            onChange={() => update(filteredRefDes(), { active: !allFilteredActive })}
          />
        </div>
        <button type="button" title="Sort by part number" className="flex items-center gap-1 text-left hover:text-foreground" onClick={() => chooseSort("partNumber")}>
          Part Number <SortIcon sortOrder={sortDirectionOf("partNumber")} />
        </button>
        <button type="button" title="Sort by power" className="flex items-center justify-end gap-1 pr-2 hover:text-foreground" onClick={() => chooseSort("power")}>
          Power (W) <SortIcon sortOrder={sortDirectionOf("power")} />
        </button>
        <button
          type="button"
          aria-label="Toggle all visibility"
          title={allFilteredVisible ? "Hide filtered" : "Show filtered"}
          className="flex h-7 w-7 items-center justify-center justify-self-center rounded hover:bg-accent hover:text-foreground"
          onClick={() => update(filteredRefDes(), { visible: !allFilteredVisible })}
        >
          {anyFilteredVisible ? <EyeIcon /> : <EyeOffIcon />}
        </button>
      </div>

      <div ref={scrollRef} role="grid" aria-label="Components" aria-multiselectable="true" className="min-h-0 flex-1 overflow-y-auto">
        {rows.length === 0 ? (
          <div className="p-6 text-center text-sm text-muted-foreground">No components found.</div>
        ) : (
          <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
            {virtualizer.getVirtualItems().map((virtual) => {
              const row = rows[virtual.index];
              return (
                <div key={virtual.key} className="absolute top-0 left-0 w-full" style={{ height: ROW_HEIGHT, transform: `translateY(${virtual.start}px)` }}>
                  {row.type === "group" ? (
                    <GroupRowView
                      row={row}
                      onClick={handleGroupClick}
                      onToggleActive={(group) => update(group.refDesList, { active: group.activeState !== true })}
                      onToggleVisible={(group) => update(group.refDesList, { visible: group.visibleState !== true })}
                    />
                  ) : (
                    <ComponentRowView
                      item={row.data}
                      selected={selectedSet.has(row.data.refDes)}
                      activeOnly={activeOnly}
                      onClick={handleRowClick}
                      onContextMenu={handleContextMenu}
                      onToggleActive={(item) => update([item.refDes], { active: !isItemActive(item) })}
                      onToggleVisible={(item) => update([item.refDes], { visible: !isItemShown(item, activeOnly) })}
                    />
                  )}
                </div>
              );
            })}
          </div>
        )}
      </div>
      {menu && <ComponentContextMenu x={menu.x} y={menu.y} commands={menuCommands(menu.targets)} onClose={closeMenu} />}
    </div>
  );
}
