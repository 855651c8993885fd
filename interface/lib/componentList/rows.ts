// The component list's rows: the items that pass the search, grouped by part number, the
// groups and their members sorted, flattened into the rows the virtual list draws.
//
// Sorting compares texts in the user's locale. Such comparisons are slow next to numbers,
// so `indexComponentItems` ranks every reference designator and group key once per item
// list (and keeps the ranks through edits that change no text); a keystroke in the search
// field then only filters, groups and sorts by those ranks.
import type { ComponentListItem } from "./items";
import { groupKeyOf, isItemActive, powerValue, readFlag } from "./items";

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

/** What the items' texts give: it survives edits of power and flags. */
interface ItemTexts {
  /** Per item: refDes, partNumber, description and packageType in lower case, joined by SEARCH_SEPARATOR. */
  searchText: readonly string[];
  /** Per item: the number of its group key in `groupKeyList`. */
  groupIds: Int32Array;
  /** The distinct group keys in order of first appearance. */
  groupKeyList: readonly string[];
  /** Per item: the place of its refDes in locale order; equal texts share a place. */
  refDesRank: Int32Array;
  /** Per group key: its place by lower-case key, ties by the key itself. */
  groupNameRank: ReadonlyMap<string, number>;
  /** Per group key: its place by the key itself. */
  groupKeyRank: ReadonlyMap<string, number>;
  /** Member orders that depend on the texts alone (part-number sort, switch off). */
  memberOrders: Map<string, Int32Array>;
}

/**
 * The items with what sorting and searching need, computed once per item list. Build it
 * with `indexComponentItems`; `buildComponentRows` keeps the member orders it sorts in it.
 */
export interface ComponentListIndex {
  items: readonly ComponentListItem[];
  texts: ItemTexts;
  /** Per item: the power that sums and sorts. */
  power: Float64Array;
  /** Per item: 1 when active. */
  active: Uint8Array;
  /** Per item: 1 when its `visible` flag reads true. */
  visible: Uint8Array;
  /** Per item: its component row, made once. */
  componentRows: readonly ComponentItemRow[];
  /** Every item's index in member order, per sort key, direction and switch. */
  memberOrders: Map<string, Int32Array>;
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

function sameTexts(a: readonly ComponentListItem[], b: readonly ComponentListItem[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) {
    const x = a[i];
    const y = b[i];
    if (x.refDes !== y.refDes || x.partNumber !== y.partNumber || x.description !== y.description || x.packageType !== y.packageType) return false;
  }
  return true;
}

function rankItemTexts(items: readonly ComponentListItem[], collator: Intl.Collator): ItemTexts {
  const compare = collator.compare;
  const lower = (text: string | undefined) => (text ?? "").toLowerCase();
  const searchText = items.map((item) =>
    [lower(item.refDes), lower(item.partNumber), lower(item.description), lower(item.packageType)].join(SEARCH_SEPARATOR),
  );
  const groupKeys = items.map(groupKeyOf);
  const groupNumbers = new Map<string, number>();
  const groupIds = Int32Array.from(groupKeys, (key) => {
    let id = groupNumbers.get(key);
    if (id === undefined) groupNumbers.set(key, (id = groupNumbers.size));
    return id;
  });
  const groupKeyList = [...groupNumbers.keys()];
  const refDesRanks = rankTexts(
    items.map((item) => item.refDes),
    compare,
  );
  const refDesRank = Int32Array.from(items, (item) => refDesRanks.get(item.refDes) ?? 0);
  const groupKeyRank = rankTexts(groupKeys, compare);
  const byName = (a: string, b: string) => compare(a.toLowerCase(), b.toLowerCase()) || compare(a, b);
  const groupNameRank = rankTexts([...groupKeyRank.keys()], byName);
  return { searchText, groupIds, groupKeyList, refDesRank, groupNameRank, groupKeyRank, memberOrders: new Map() };
}

/**
 * Indexes the items; rebuild it whenever the items change. Given the index of the previous
 * items, their text ranks are reused when every item's texts are the same, so an edit of
 * power or flags does not sort the texts again.
 */
export function indexComponentItems(
  items: readonly ComponentListItem[],
  collator: Intl.Collator = new Intl.Collator(),
  previous?: ComponentListIndex | null,
): ComponentListIndex {
  const texts = previous && sameTexts(previous.items, items) ? previous.texts : rankItemTexts(items, collator);
  const count = items.length;
  const power = new Float64Array(count);
  const active = new Uint8Array(count);
  const visible = new Uint8Array(count);
  const componentRows: ComponentItemRow[] = new Array<ComponentItemRow>(count);
  for (let i = 0; i < count; i += 1) {
    const item = items[i];
    power[i] = powerValue(item.powerDissipationW);
    active[i] = isItemActive(item) ? 1 : 0;
    visible[i] = readFlag(item.visible) ? 1 : 0;
    componentRows[i] = { type: "component", data: item };
  }
  return { items, texts, power, active, visible, componentRows, memberOrders: new Map() };
}

// Joins an item's search fields; a needle holding it is tested field by field instead.
const SEARCH_SEPARATOR = "\u0000";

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
  shownCount: number;
  totalPower: number;
  rows: ComponentItemRow[];
}

/** 0 when every item is active, 1 when some are, 2 when none is. */
function activeLevel(group: Group): number {
  if (group.activeCount === group.members.length) return 0;
  return group.activeCount > 0 ? 1 : 2;
}

function groupComparator(index: ComponentListIndex, view: ComponentListView): (a: Group, b: Group) => number {
  const sign = view.sortDirection === "desc" ? -1 : 1;
  const { groupKeyRank, groupNameRank } = index.texts;
  const keyRank = (group: Group) => groupKeyRank.get(group.key) ?? 0;
  const sortValue =
    view.sortKey === "power"
      ? (a: Group, b: Group) => a.totalPower - b.totalPower || keyRank(a) - keyRank(b)
      : (a: Group, b: Group) => (groupNameRank.get(a.key) ?? 0) - (groupNameRank.get(b.key) ?? 0);
  if (!view.activeOnly) return (a, b) => sign * sortValue(a, b);
  return (a, b) => activeLevel(a) - activeLevel(b) || sign * sortValue(a, b);
}

/**
 * Every item in the order rows take inside their group. The order inside a group does not
 * depend on the search, so one sort of all items serves every keystroke.
 */
function memberOrder(index: ComponentListIndex, view: ComponentListView): Int32Array {
  const cacheKey = `${view.sortKey}|${view.sortDirection}|${view.activeOnly}`;
  // Without power or the switch the order follows the texts alone and outlives edits.
  const cache = view.sortKey === "partNumber" && !view.activeOnly ? index.texts.memberOrders : index.memberOrders;
  const cached = cache.get(cacheKey);
  if (cached) return cached;
  const sign = view.sortDirection === "desc" ? -1 : 1;
  const { refDesRank } = index.texts;
  const { power, active } = index;
  const byRefDes = (a: number, b: number) => refDesRank[a] - refDesRank[b];
  const sortValue = view.sortKey === "power" ? (a: number, b: number) => power[a] - power[b] || byRefDes(a, b) : byRefDes;
  const compare = view.activeOnly ? (a: number, b: number) => active[b] - active[a] || sign * sortValue(a, b) : (a: number, b: number) => sign * sortValue(a, b);
  const order = new Int32Array(index.items.length);
  for (let i = 0; i < order.length; i += 1) order[i] = i;
  // A stable sort: items that compare equal keep their item order.
  order.sort(compare);
  cache.set(cacheKey, order);
  return order;
}

/**
 * The rows of the list in display order. A group is expanded when its key is in
 * `view.expanded` or while the search text is not empty.
 */
export function buildComponentRows(index: ComponentListIndex, view: ComponentListView): ComponentRowsResult {
  const needle = view.search.toLowerCase();
  const { items, active, visible, power, componentRows } = index;
  const { searchText, groupIds, groupKeyList } = index.texts;
  const byField = needle.includes(SEARCH_SEPARATOR);
  const groupsById: (Group | undefined)[] = new Array<Group | undefined>(groupKeyList.length).fill(undefined);
  const groups: Group[] = [];
  const passed = new Uint8Array(items.length);
  const filtered: ComponentListItem[] = [];
  for (let i = 0; i < items.length; i += 1) {
    if (needle !== "" && !(byField ? matchesSearch(searchText[i].split(SEARCH_SEPARATOR), needle) : searchText[i].includes(needle))) continue;
    passed[i] = 1;
    filtered.push(items[i]);
    const id = groupIds[i];
    let group = groupsById[id];
    if (!group) {
      group = { key: groupKeyList[id], members: [], activeCount: 0, shownCount: 0, totalPower: 0, rows: [] };
      groupsById[id] = group;
      groups.push(group);
    }
    group.members.push(i);
    group.activeCount += active[i];
    if (visible[i] && (!view.activeOnly || active[i])) group.shownCount += 1;
    group.totalPower += power[i];
  }

  const ordered = groups.sort(groupComparator(index, view));
  const expanded = groupsById.map((group) => group !== undefined && (needle !== "" || view.expanded.has(group.key)));
  for (const i of memberOrder(index, view)) {
    if (passed[i] && expanded[groupIds[i]]) groupsById[groupIds[i]]!.rows.push(componentRows[i]);
  }
  const rows: ComponentListRow[] = [];
  for (const group of ordered) {
    rows.push({
      type: "group",
      partNumber: group.key,
      count: group.members.length,
      activeState: triState(group.activeCount, group.members.length),
      isExpanded: needle !== "" || view.expanded.has(group.key),
      refDesList: group.members.map((i) => items[i].refDes),
      totalPower: group.totalPower,
      visibleState: triState(group.shownCount, group.members.length),
    });
    for (const row of group.rows) rows.push(row);
  }
  return { rows, filtered };
}

/** The reference designators of the displayed component rows, in display order. */
export function displayedRefDes(rows: readonly ComponentListRow[]): string[] {
  const list: string[] = [];
  for (const row of rows) if (row.type === "component") list.push(row.data.refDes);
  return list;
}
