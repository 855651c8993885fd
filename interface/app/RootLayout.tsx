import * as Tooltip from "@radix-ui/react-tooltip";
import { Suspense } from "react";
import { Outlet, useLocation } from "react-router";
import { AppToaster } from "../components/shell/AppToaster";
import { DesktopContextMenuDisabler } from "../components/shell/DesktopContextMenuDisabler";
import { PageLoadBoundary } from "./PageLoadBoundary";

/**
 * Around every page: tooltips that open without delay, the desktop
 * context-menu suppression and the toast host. The page head (language, title,
 * description, icon, content policy) is in index.html. No outside script is
 * ever loaded: this page holds the native file bridge.
 *
 * The one Suspense boundary stays mounted across pages: a change of page runs in a
 * transition, so while the next page's chunk comes the current page stays on screen (a
 * boundary of the page's own would show its fallback and take the focus away).
 */
export function RootLayout() {
  const { pathname } = useLocation();
  return (
    <Tooltip.Provider delayDuration={0}>
      <DesktopContextMenuDisabler />
      <Suspense fallback={null}>
        <PageLoadBoundary pathname={pathname}>
          <Outlet />
        </PageLoadBoundary>
      </Suspense>
      <AppToaster />
    </Tooltip.Provider>
  );
}
