import type { ReactNode } from "react";
import { AppMenubar } from "./AppMenubar";
import type { AppMenubarProps } from "./AppMenubar";
import { cx } from "./cx";
import { StatusBar } from "./StatusBar";

export interface AppShellProps {
  children?: ReactNode;
  menubarProps?: AppMenubarProps;
  /** Overflow and other styling of the content area. */
  contentClassName?: string;
  rootClassName?: string;
}

/** The frame of every page: menu bar, content, status bar, exactly as high as the window. */
export function AppShell({ children, menubarProps, contentClassName, rootClassName }: AppShellProps) {
  return (
    <div className={cx("flex h-dvh flex-col overflow-hidden", rootClassName)}>
      <AppMenubar {...menubarProps} />
      <main className={cx("min-h-0 flex-1", contentClassName)}>{children}</main>
      <StatusBar />
    </div>
  );
}
