// Paging of the part-library table: page count, the rows of a page, the pager's buttons.

export const PAGE_SIZES = [25, 50, 100] as const;
export const DEFAULT_PAGE_SIZE = 25;

/** Pages for a number of records: rounded up, at least one. */
export function pageCount(total: number, size: number): number {
  return Math.max(1, Math.ceil(total / size));
}

/** The page to show: never past the last page, never below the first. */
export function clampPage(page: number, total: number, size: number): number {
  return Math.min(Math.max(1, page), pageCount(total, size));
}

/** The records of one page. */
export function pageSlice<T>(records: readonly T[], page: number, size: number): T[] {
  const start = (page - 1) * size;
  return records.slice(start, start + size);
}

/** "Showing {first}-{last} of {total}", the total grouped by the locale's digits; empty for no records. */
export function showingText(page: number, size: number, total: number, locale?: string): string {
  if (total === 0) return "";
  const first = (page - 1) * size + 1;
  const last = Math.min(page * size, total);
  return `Showing ${first}-${last} of ${total.toLocaleString(locale)}`;
}

export type PagerItem = { kind: "page"; page: number } | { kind: "ellipsis"; key: string };

/**
 * The pager's buttons: every page up to seven pages; beyond that the first and last page,
 * the current one with its neighbours, and an ellipsis wherever pages are left out.
 */
export function pagerItems(page: number, count: number): PagerItem[] {
  if (count <= 7) return Array.from({ length: count }, (_, i) => ({ kind: "page", page: i + 1 }));
  const items: PagerItem[] = [{ kind: "page", page: 1 }];
  const from = Math.max(2, page - 1);
  const to = Math.min(count - 1, page + 1);
  if (from > 2) items.push({ kind: "ellipsis", key: "before" });
  for (let p = from; p <= to; p += 1) items.push({ kind: "page", page: p });
  if (to < count - 1) items.push({ kind: "ellipsis", key: "after" });
  items.push({ kind: "page", page: count });
  return items;
}
