// The component list's rows: the items that pass the search, grouped by part number, the
// groups and their members sorted, flattened into the rows the virtual list draws.
//
// Sorting compares texts in the user's locale. Such comparisons are slow next to numbers,
// so `indexComponentItems` ranks every reference designator and group key once per item
// list; a keystroke in the search field then only filters, groups and sorts by those ranks.
import type { ComponentListItem } from "./items";
import { groupKeyOf, isItemActive, isItemShown, powerValue } from "./items";

export type SortKey = "partNumber" | "power";
export type SortDirection = "asc" | "desc";
export type TriState = boolean | "indeterminate";

export interface ComponentGroupRow {
  type: "group";
  /** The group key: the part number, or "Unknown". */
  partNumber: string;
  count: number;
  activeState: TriState;
  isExpanded: boolean;
  /** The group's reference designators in item order. */
  refDesList: string[];
  totalPower: number;
  visibleState: TriState;
}

export interface ComponentItemRow {
  type: "component";
  data: ComponentListItem;
}

export type ComponentListRow = ComponentGroupRow | ComponentItemRow;

export interface ComponentListIndex {
  items: readonly ComponentListItem[];
  /** Per item: refDes, partNumber, description and packageType in lower case. */
  searchFields: readonly (readonly string[])[];
  groupKeys: readonly string[];
  /** Per item: the place of its refDes in locale order; equal texts share a place. */
  refDesRank: Int32Array;
  /** Per group key: its place by lower-case key, ties by the key itself. */
  groupNameRank: ReadonlyMap<string, number>;
  /** Per group key: its place by the key itself. */
  groupKeyRank: ReadonlyMap<string, number>;
}

export interface ComponentListView {
  search: string;
  expanded: ReadonlySet<string>;
  sortKey: SortKey;
  sortDirection: SortDirection;
  activeOnly: boolean;
}

export interface ComponentRowsResult {
  rows: ComponentListRow[];
  /** The items that pass the search, in item order, in every group, expanded or not. */
  filtered: ComponentListItem[];
}

/** Places of `texts` in `compare` order; equal texts share a place. */
function rankTexts(texts: readonly string[], compare: (a: string, b: string) => number): Map<string, number> {
  const distinct = [...new Set(texts)].sort(compare);
  const ranks = new Map<string, number>();
  let rank = 0;
  distinct.forEach((text, index) => {
    if (index > 0 && compare(distinct[index - 1], text) !== 0) rank = index;
    ranks.set(text, rank);
  });
  return ranks;
}

/** Ranks the items' texts once; rebuild it whenever the items change. */
export function indexComponentItems(
  items: readonly ComponentListItem[],
  collator: Intl.Collator = new Intl.Collator(),
): ComponentListIndex {
  const compare = collator.compare;
  const lower = (text: string | undefined) => (text ?? "").toLowerCase();
  const searchFields = items.map((item) => [lower(item.refDes), lower(item.partNumber), lower(item.description), lower(item.packageType)]);
  const groupKeys = items.map(groupKeyOf);
  const refDesRanks = rankTexts(
    items.map((item) => item.refDes),
    compare,
  );
  const refDesRank = Int32Array.from(items, (item) => refDesRanks.get(item.refDes) ?? 0);
  const groupKeyRank = rankTexts(groupKeys, compare);
  const byName = (a: string, b: string) => compare(a.toLowerCase(), b.toLowerCase()) || compare(a, b);
  const groupNameRank = rankTexts([...groupKeyRank.keys()], byName);
  return { items, searchFields, groupKeys, refDesRank, groupNameRank, groupKeyRank };
}

/** Whether the item's texts contain the search text (compared in lower case). */
export function matchesSearch(fields: readonly string[], needle: string): boolean {
  if (needle === "") return true;
  for (const field of fields) if (field.includes(needle)) return true;
  return false;
}

function triState(count: number, total: number): TriState {
  if (count === total) return true;
  return count > 0 ? "indeterminate" : false;
}

interface Group {
  key: string;
  members: number[];
  activeCount: number;
  totalPower: number;
}

/** 0 when every item is active, 1 when some are, 2 when none is. */
function activeLevel(group: Group): number {
  if (group.activeCount === group.members.length) return 0;
  return group.activeCount > 0 ? 1 : 2;
}

function groupComparator(index: ComponentListIndex, view: ComponentListView): (a: Group, b: Group) => number {
  const sign = view.sortDirection === "desc" ? -1 : 1;
  const keyRank = (group: Group) => index.groupKeyRank.get(group.key) ?? 0;
  const sortValue =
    view.sortKey === "power"
      ? (a: Group, b: Group) => a.totalPower - b.totalPower || keyRank(a) - keyRank(b)
      : (a: Group, b: Group) => (index.groupNameRank.get(a.key) ?? 0) - (index.groupNameRank.get(b.key) ?? 0);
  if (!view.activeOnly) return (a, b) => sign * sortValue(a, b);
  return (a, b) => activeLevel(a) - activeLevel(b) || sign * sortValue(a, b);
}

function memberComparator(index: ComponentListIndex, view: ComponentListView, active: Uint8Array): (a: number, b: number) => number {
  const sign = view.sortDirection === "desc" ? -1 : 1;
  const { refDesRank, items } = index;
  const byRefDes = (a: number, b: number) => refDesRank[a] - refDesRank[b];
  const sortValue =
    view.sortKey === "power"
      ? (a: number, b: number) => powerValue(items[a].powerDissipationW) - powerValue(items[b].powerDissipationW) || byRefDes(a, b)
      : byRefDes;
  if (!view.activeOnly) return (a, b) => sign * sortValue(a, b);
  return (a, b) => active[b] - active[a] || sign * sortValue(a, b);
}

/**
 * The rows of the list in display order. A group is expanded when its key is in
 * `view.expanded` or while the search text is not empty.
 */
export function buildComponentRows(index: ComponentListIndex, view: ComponentListView): ComponentRowsResult {
  const needle = view.search.toLowerCase();
  const { items, searchFields, groupKeys } = index;
  const groups = new Map<string, Group>();
  const filtered: ComponentListItem[] = [];
  const active = new Uint8Array(items.length);
  for (let i = 0; i < items.length; i += 1) {
    if (!matchesSearch(searchFields[i], needle)) continue;
    const item = items[i];
    filtered.push(item);
    const key = groupKeys[i];
    let group = groups.get(key);
    if (!group) {
      group = { key, members: [], activeCount: 0, totalPower: 0 };
      groups.set(key, group);
    }
    group.members.push(i);
    if (isItemActive(item)) {
      active[i] = 1;
      group.activeCount += 1;
    }
    group.totalPower += powerValue(item.powerDissipationW);
  }

  const ordered = [...groups.values()].sort(groupComparator(index, view));
  const compareMembers = memberComparator(index, view, active);
  const rows: ComponentListRow[] = [];
  for (const group of ordered) {
    const isExpanded = needle !== "" || view.expanded.has(group.key);
    let shownCount = 0;
    for (const i of group.members) if (isItemShown(items[i], view.activeOnly)) shownCount += 1;
    rows.push({
      type: "group",
      partNumber: group.key,
      count: group.members.length,
      activeState: triState(group.activeCount, group.members.length),
      isExpanded,
      refDesList: group.members.map((i) => items[i].refDes),
      totalPower: group.totalPower,
      visibleState: triState(shownCount, group.members.length),
    });
    if (!isExpanded) continue;
    for (const i of [...group.members].sort(compareMembers)) rows.push({ type: "component", data: items[i] });
  }
  return { rows, filtered };
}

/** The reference designators of the displayed component rows, in display order. */
export function displayedRefDes(rows: readonly ComponentListRow[]): string[] {
  const list: string[] = [];
  for (const row of rows) if (row.type === "component") list.push(row.data.refDes);
  return list;
}
