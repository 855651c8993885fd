import { useEffect, useState } from "react";
import { errorText, getParts, isDesktopHost, onPartLibraryChange } from "../../lib/bridge";
import { isLibraryBusyText } from "../../lib/library";
import { useWorkspaceStore } from "../workspaceStore";

/** Wait before asking again for the count of a library another program holds locked. */
export const LIBRARY_COUNT_BUSY_RETRY_MS = 1000;

/** What the latest answer said beside the count: the library busy, or why it could not be read. */
export interface LibraryCountState {
  busy: boolean;
  /** The host's words when the library could not be read (a damaged file, another program's database). */
  failure: string | null;
}

/**
 * Keeps the store's library count: asked once when mounted and again after every change of
 * the library this page makes. Only the latest answer counts; a library that cannot be read
 * hides the count, one that is busy keeps the last count and is asked again until it answers.
 * Answers whether the latest answer found the library busy or unreadable (and why, in the
 * desktop host), so the page can say so.
 */
export function useLibraryCount(): LibraryCountState {
  const setLibraryCount = useWorkspaceStore((state) => state.setLibraryCount);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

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
          setFailure(null);
          setLibraryCount(parts.length);
        },
        (error: unknown) => {
          if (cancelled || ticket !== latest) return;
          const text = errorText(error);
          const isBusy = isLibraryBusyText(text);
          setBusy(isBusy);
          // Outside the desktop host there is no library to speak of.
          setFailure(isBusy || !isDesktopHost() ? null : text);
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
  return { busy, failure };
}
