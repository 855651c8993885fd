import { useEffect } from "react";
import { AppShell } from "../components/shell";
import type { AppMenubarProps } from "../components/shell/AppMenubar";

// Drawn inside the shell: in the frameless window the menus and the window buttons are the
// only way on, so an unknown address must never take them away.
const MENUBAR_PROPS: AppMenubarProps = { onNew: () => window.location.reload() };

/**
 * Any route the interface does not know. Its head adds a second title element
 * after the shared one (which stays the document's title) and keeps robots out.
 */
export function NotFoundPage() {
  useEffect(() => {
    const title = document.createElement("title");
    title.textContent = "404: This page could not be found.";
    const robots = document.createElement("meta");
    robots.name = "robots";
    robots.content = "noindex";
    document.head.append(title, robots);
    return () => {
      title.remove();
      robots.remove();
    };
  }, []);
  return (
    <AppShell menubarProps={MENUBAR_PROPS}>
      <div className="flex h-full items-center justify-center bg-white text-black dark:bg-black dark:text-white">
        <h1 className="mr-5 border-r border-current/30 pr-6 text-2xl leading-[49px] font-medium">404</h1>
        <p className="text-sm">This page could not be found.</p>
      </div>
    </AppShell>
  );
}
