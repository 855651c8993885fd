import { useEffect, useRef } from "react";
import { toast } from "sonner";
import { checkLatestRelease, isDesktopHost } from "../../lib/bridge";
import { PRODUCT_NAME } from "../../lib/edition";

/** How long after a page opens its menu bar asks for updates. */
export const UPDATE_NOTICE_DELAY_MS = 8000;

/**
 * Inside the desktop host, asks for updates once the page has stayed open for
 * a while and offers the update dialog when a newer version exists. Leaving
 * the page earlier cancels the check; an answer after that is dropped; every
 * failure is silent.
 */
export function useUpdateNotice(openUpdateDialog: () => void): void {
  const opener = useRef(openUpdateDialog);
  opener.current = openUpdateDialog;
  useEffect(() => {
    if (!isDesktopHost()) return;
    let mounted = true;
    const timer = setTimeout(() => {
      checkLatestRelease().then(
        (result) => {
          if (!mounted || !result?.updateAvailable) return;
          toast.info(`${PRODUCT_NAME} 有新版本 v${result.latestVersion}`, {
            description: "点击查看更新内容并下载。",
            action: { label: "查看", onClick: () => opener.current() },
          });
        },
        () => {},
      );
    }, UPDATE_NOTICE_DELAY_MS);
    return () => {
      mounted = false;
      clearTimeout(timer);
    };
  }, []);
}
