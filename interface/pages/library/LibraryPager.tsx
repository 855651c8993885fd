import { cx } from "../../components/shell/cx";
import { pagerItems } from "./libraryPaging";

export interface LibraryPagerProps {
  page: number;
  count: number;
  onPage: (page: number) => void;
}

const PAGE_BUTTON = "min-w-8 rounded-md px-2 py-1 text-sm hover:bg-accent";

/** Previous, the page numbers with ellipses, Next. */
export function LibraryPager({ page, count, onPage }: LibraryPagerProps) {
  const first = page <= 1;
  const last = page >= count;
  return (
    <nav aria-label="Pagination" className="flex items-center gap-1">
      <button
        type="button"
        className={cx(PAGE_BUTTON, first && "pointer-events-none opacity-50")}
        aria-disabled={first}
        onClick={() => !first && onPage(page - 1)}
      >
        Previous
      </button>
      {pagerItems(page, count).map((item) =>
        item.kind === "ellipsis" ? (
          <span key={item.key} className="px-1 text-sm text-muted-foreground">
            <span aria-hidden="true">…</span>
            <span className="sr-only">More pages</span>
          </span>
        ) : (
          <button
            key={item.page}
            type="button"
            aria-current={item.page === page ? "page" : undefined}
            className={cx(PAGE_BUTTON, item.page === page && "border border-border bg-accent font-medium")}
            onClick={() => onPage(item.page)}
          >
            {item.page}
          </button>
        ),
      )}
      <button
        type="button"
        className={cx(PAGE_BUTTON, last && "pointer-events-none opacity-50")}
        aria-disabled={last}
        onClick={() => !last && onPage(page + 1)}
      >
        Next
      </button>
    </nav>
  );
}
