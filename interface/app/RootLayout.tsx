import * as Tooltip from "@radix-ui/react-tooltip";
import { Outlet } from "react-router";
import { AppToaster } from "../components/shell/AppToaster";
import { DesktopContextMenuDisabler } from "../components/shell/DesktopContextMenuDisabler";

/**
 * Around every page: tooltips that open without delay, the desktop
 * context-menu suppression and the toast host. The page head (language, title,
 * description, icon, content policy) is in index.html. No outside script is
 * ever loaded: this page holds the native file bridge.
 */
export function RootLayout() {
  return (
    <Tooltip.Provider delayDuration={0}>
      <DesktopContextMenuDisabler />
      <Outlet />
      <AppToaster />
    </Tooltip.Provider>
  );
}
