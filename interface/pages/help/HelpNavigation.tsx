import { useLocation, useNavigate } from "react-router";
import { HELP_PAGES } from "./helpRoutes";

/** The help section's page list; the entry of the current path is highlighted. */
export function HelpNavigation() {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  return (
    <nav aria-label="章节" className="flex flex-col gap-1">
      <p className="mb-1 px-3 text-xs font-medium text-gray-500">章节</p>
      {HELP_PAGES.map((page) => {
        const current = page.route === pathname;
        return (
          <button
            key={page.route}
            type="button"
            aria-current={current ? "page" : undefined}
            onClick={() => navigate(page.route)}
            className={
              current
                ? "flex w-full items-center justify-between rounded-md bg-gray-100 px-3 py-2 text-left text-[15px] font-medium text-gray-900"
                : "flex w-full items-center justify-between rounded-md px-3 py-2 text-left text-[15px] font-medium text-gray-600 hover:bg-gray-50 hover:text-gray-900"
            }
          >
            {page.label}
            {current && <span className="h-1.5 w-1.5 rounded-full bg-blue-500" aria-hidden="true" />}
          </button>
        );
      })}
    </nav>
  );
}
