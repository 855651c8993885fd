import { useEffect, useState } from "react";
import { errorText, getParts, onPartLibraryChange } from "../../lib/bridge";
import { isLibraryBusyText } from "../../lib/library";
import { useWorkspaceStore } from "../workspaceStore";

/** Wait before asking again for the count of a library another program holds locked. */
export const LIBRARY_COUNT_BUSY_RETRY_MS = 1000;

/**
 * Keeps the store's library count: asked once when mounted and again after every change of
 * the library this page makes. Only the latest answer counts; a library that cannot be read
 * hides the count, one that is busy keeps the last count and is asked again until it answers.
 * Answers whether the latest answer found the library busy, so the page can say so.
 */
export function useLibraryCount(): boolean {
  const setLibraryCount = useWorkspaceStore((state) => state.setLibraryCount);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let cancelled = false;
    let latest = 0;
    let retry: ReturnType<typeof setTimeout> | null = null;
    const ask = () => {
      if (retry !== null) clearTimeout(retry);
      retry = null;
      const ticket = ++latest;
      getParts().then(
        (parts) => {
          if (cancelled || ticket !== latest) return;
          setBusy(false);
          setLibraryCount(parts.length);
        },
        (error: unknown) => {
          if (cancelled || ticket !== latest) return;
          const isBusy = isLibraryBusyText(errorText(error));
          setBusy(isBusy);
          if (isBusy) retry = setTimeout(ask, LIBRARY_COUNT_BUSY_RETRY_MS);
          else setLibraryCount(null);
        },
      );
    };
    ask();
    const stop = onPartLibraryChange(ask);
    return () => {
      cancelled = true;
      stop();
      if (retry !== null) clearTimeout(retry);
    };
  }, [setLibraryCount]);
  return busy;
}
