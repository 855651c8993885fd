import { useEffect } from "react";
import { isDesktopHost } from "../../lib/bridge";

/**
 * Inside the desktop host, keeps the web view's own context menu from opening;
 * components that draw their own menu still receive the event.
 */
export function DesktopContextMenuDisabler() {
  useEffect(() => {
    if (!isDesktopHost()) return;
    const suppress = (event: Event) => event.preventDefault();
    document.addEventListener("contextmenu", suppress);
    return () => document.removeEventListener("contextmenu", suppress);
  }, []);
  return null;
}
