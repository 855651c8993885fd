import type { CSSProperties } from "react";
import { Toaster } from "sonner";
import { ErrorIcon, InfoIcon, LoadingIcon, SuccessIcon, WarningIcon } from "./icons";

/**
 * How far the toasts stay from the window's bottom edge: above the status bar and above the
 * controls the board views keep in their bottom right corner (the 2D view's zoom buttons,
 * the 3D view's Export STL and OBJ), which a toast must not cover.
 */
export const TOAST_BOTTOM_OFFSET_PX = 168;

/** The one host of toast notifications, drawn with the palette's popover colours. */
export function AppToaster() {
  return (
    <Toaster
      position="bottom-right"
      offset={{ bottom: TOAST_BOTTOM_OFFSET_PX, right: 24 }}
      icons={{
        success: <SuccessIcon />,
        info: <InfoIcon />,
        warning: <WarningIcon />,
        error: <ErrorIcon />,
        loading: <LoadingIcon />,
      }}
      style={
        {
          "--normal-bg": "var(--color-popover)",
          "--normal-text": "var(--color-popover-foreground)",
          "--normal-border": "var(--color-border)",
          "--border-radius": "var(--radius)",
        } as CSSProperties
      }
    />
  );
}
