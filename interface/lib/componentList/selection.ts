// How clicks, the context menu and the sort buttons of the component list change the
// selection, the expanded groups and the sort; pure functions of the list's state.
import type { ComponentListItem } from "./items";
import { groupKeyOf } from "./items";
import type { ComponentGroupRow, SortDirection, SortKey } from "./rows";

export interface ListSelection {
  selectedRefDes: string[];
  primaryRefDes: string | null;
}

export interface RowClick {
  /** The displayed component rows' reference designators, in display order. */
  displayed: readonly string[];
  selected: readonly string[];
  primary: string | null;
  anchor: string | null;
  clicked: string;
  shift: boolean;
  /** Ctrl, or Cmd. */
  toggle: boolean;
}

/** The selection after a click on a component row. */
export function clickSelection(click: RowClick): ListSelection {
  const { displayed, selected, clicked } = click;
  const anchorAt = click.anchor === null ? -1 : displayed.indexOf(click.anchor);
  const clickedAt = displayed.indexOf(clicked);
  if (click.shift && anchorAt >= 0 && clickedAt >= 0) {
    const range = displayed.slice(Math.min(anchorAt, clickedAt), Math.max(anchorAt, clickedAt) + 1);
    if (!click.toggle) return { selectedRefDes: range, primaryRefDes: clicked };
    const taken = new Set(selected);
    return { selectedRefDes: [...selected, ...range.filter((refDes) => !taken.has(refDes))], primaryRefDes: clicked };
  }
  if (click.toggle) {
    if (!selected.includes(clicked)) return { selectedRefDes: [...selected, clicked], primaryRefDes: clicked };
    const rest = selected.filter((refDes) => refDes !== clicked);
    const primary = click.primary !== null && rest.includes(click.primary) ? click.primary : (rest[rest.length - 1] ?? null);
    return { selectedRefDes: rest, primaryRefDes: primary };
  }
  return { selectedRefDes: [clicked], primaryRefDes: clicked };
}

export interface GroupClickResult extends ListSelection {
  expanded: Set<string>;
  anchor: string | null;
}

/**
 * A click on a group row: an expanded group whose items are all selected collapses and its
 * items leave the selection; any other group expands and its items become the selection.
 */
export function groupClickSelection(
  group: Pick<ComponentGroupRow, "partNumber" | "refDesList">,
  expanded: ReadonlySet<string>,
  selected: readonly string[],
  primary: string | null,
): GroupClickResult {
  const next = new Set(expanded);
  const selectedSet = new Set(selected);
  if (expanded.has(group.partNumber) && group.refDesList.every((refDes) => selectedSet.has(refDes))) {
    next.delete(group.partNumber);
    const members = new Set(group.refDesList);
    const rest = selected.filter((refDes) => !members.has(refDes));
    const first = rest[0] ?? null;
    return { expanded: next, selectedRefDes: rest, primaryRefDes: first, anchor: first };
  }
  next.add(group.partNumber);
  const keep = primary !== null && group.refDesList.includes(primary) ? primary : (group.refDesList[0] ?? null);
  return { expanded: next, selectedRefDes: [...group.refDesList], primaryRefDes: keep, anchor: keep };
}

export interface ContextTargets {
  targets: string[];
  /** The selection the right click makes, or null when it keeps the current one. */
  selection: ListSelection | null;
}

/** A right click acts on the selection when it hits a selected row, else on that row alone. */
export function contextMenuTargets(clicked: string, selected: readonly string[]): ContextTargets {
  if (selected.length > 0 && selected.includes(clicked)) return { targets: [...selected], selection: null };
  return { targets: [clicked], selection: { selectedRefDes: [clicked], primaryRefDes: clicked } };
}

/**
 * "Select Same PN": the targets, then every displayed component row whose group is one of
 * the targets' groups; the primary stays when among them, else the first.
 */
export function selectSamePartNumberInList(
  targets: readonly string[],
  displayed: readonly ComponentListItem[],
  itemsByRefDes: ReadonlyMap<string, ComponentListItem>,
  primary: string | null,
): ListSelection {
  const keys = new Set<string>();
  for (const refDes of targets) {
    const item = itemsByRefDes.get(refDes);
    if (item) keys.add(groupKeyOf(item));
  }
  const taken = new Set(targets);
  const selection = [...targets];
  for (const item of displayed) {
    if (!taken.has(item.refDes) && keys.has(groupKeyOf(item))) {
      taken.add(item.refDes);
      selection.push(item.refDes);
    }
  }
  const keep = primary !== null && taken.has(primary) ? primary : (selection[0] ?? null);
  return { selectedRefDes: selection, primaryRefDes: keep };
}

export const CONTEXT_MENU_WIDTH = 190;
export const CONTEXT_MENU_HEIGHT = 210;
export const CONTEXT_MENU_MARGIN = 8;

/** The menu's top left: at the pointer, moved in so the menu stays inside the window. */
export function contextMenuPosition(x: number, y: number, windowWidth: number, windowHeight: number): { x: number; y: number } {
  return {
    x: Math.max(CONTEXT_MENU_MARGIN, Math.min(x, windowWidth - CONTEXT_MENU_WIDTH)),
    y: Math.max(CONTEXT_MENU_MARGIN, Math.min(y, windowHeight - CONTEXT_MENU_HEIGHT)),
  };
}

export interface SortState {
  sortKey: SortKey;
  sortDirection: SortDirection;
}

/** The key in force flips the direction; the other key starts descending for power, ascending for part number. */
export function nextSortState(current: SortState, chosen: SortKey): SortState {
  if (current.sortKey === chosen) return { sortKey: chosen, sortDirection: current.sortDirection === "asc" ? "desc" : "asc" };
  return { sortKey: chosen, sortDirection: chosen === "power" ? "desc" : "asc" };
}

export type FollowStep =
  | { kind: "expand"; group: string }
  | { kind: "scroll"; index: number }
  | { kind: "none" };

export interface FollowInput {
  primary: string | null;
  itemsByRefDes: ReadonlyMap<string, ComponentListItem>;
  /** The group noted at the previous check; null before the first. */
  notedGroup: string | null;
  search: string;
  expanded: ReadonlySet<string>;
  /** Row index of each displayed component row. */
  rowIndexByRefDes: ReadonlyMap<string, number>;
  /**
   * The primary was just chosen in this list (a click, a group, the context menu): the list
   * stays where it is, so the next click lands on the row the user aims at.
   */
  chosenInList?: boolean;
  /** The rows wholly in view, first to last; absent when not known. */
  rowsInView?: { first: number; last: number };
}

/**
 * What the list does to keep the primary in view, and the group to note for the next check
 * (null when the primary is not an item: nothing is checked then and the old note stays).
 * It scrolls only to bring a row that is out of view into sight (centred), and never for a
 * primary just chosen in the list itself.
 */
export function followPrimary(input: FollowInput): { step: FollowStep; noted: string | null } {
  const item = input.primary === null ? undefined : input.itemsByRefDes.get(input.primary);
  if (!item) return { step: { kind: "none" }, noted: input.notedGroup };
  const group = groupKeyOf(item);
  if (group !== input.notedGroup && input.search === "" && !input.expanded.has(group)) {
    return { step: { kind: "expand", group }, noted: group };
  }
  const index = input.rowIndexByRefDes.get(item.refDes);
  if (index === undefined || input.chosenInList) return { step: { kind: "none" }, noted: group };
  const view = input.rowsInView;
  if (view && index >= view.first && index <= view.last) return { step: { kind: "none" }, noted: group };
  return { step: { kind: "scroll", index }, noted: group };
}

/** The rows wholly inside a scrolled view of fixed-height rows (last below first when none is). */
export function rowsInView(scrollTop: number, viewHeight: number, rowHeight: number): { first: number; last: number } {
  return { first: Math.ceil(scrollTop / rowHeight), last: Math.floor((scrollTop + viewHeight) / rowHeight) - 1 };
}
