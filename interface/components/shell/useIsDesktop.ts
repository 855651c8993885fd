import { useState } from "react";
import { isDesktopHost } from "../../lib/bridge";

/**
 * Whether the page runs inside the desktop host. The interface is rendered in
 * the page only (nothing is pre-rendered), so the test is made once, on the
 * first render, and stays fixed for the life of the page.
 */
export function useIsDesktop(): boolean {
  const [desktop] = useState(isDesktopHost);
  return desktop;
}
