import type { CSSProperties } from "react";
import { Toaster } from "sonner";
import { ErrorIcon, InfoIcon, LoadingIcon, SuccessIcon, WarningIcon } from "./icons";

/** The one host of toast notifications, drawn with the palette's popover colours. */
export function AppToaster() {
  return (
    <Toaster
      position="bottom-right"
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
