import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, getParts } from "../../lib/bridge";
import type { PartRecord } from "../../lib/bridge";
import { isLibraryBusyText } from "../../lib/library";

/** Wait after the last keystroke before the search runs. */
export const SEARCH_DEBOUNCE_MS = 300;
/**
 * Wait before a fetch that found the library locked by another program asks again. Each ask
 * itself waits for the lock (the database's busy timeout) and is answered as soon as it ends.
 */
export const BUSY_RETRY_MS = 500;

/** What the list shows: nothing answered yet, an answer, or why the library gave none. */
export type PartListStatus =
  | { kind: "loading" }
  | { kind: "ready" }
  | { kind: "busy"; reason: string }
  | { kind: "failed"; reason: string };

export interface PartList {
  records: PartRecord[];
  status: PartListStatus;
  search: string;
  setSearch: (text: string) => void;
  /** Fetches with the given text (the current search when none) at once, dropping a pending wait. */
  fetchNow: (text?: string) => Promise<void>;
}

/**
 * The part records for a search text: fetched 300 ms after the page opens and after the last
 * change of the text. Answers can overlap; only the answer of the latest fetch is kept. A
 * fetch that fails keeps the records only when they answer the same text; one that finds the
 * library busy asks again until it answers, or until the next search.
 */
export function usePartList(): PartList {
  const [records, setRecords] = useState<PartRecord[]>([]);
  const [status, setStatus] = useState<PartListStatus>({ kind: "loading" });
  const [search, setSearchState] = useState("");
  const searchRef = useRef("");
  // The search text that the shown records answer (none before the first answer).
  const recordsFor = useRef<string | null>(null);
  const latest = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelWait = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  const fetchNow = useCallback(async (text?: string) => {
    cancelWait();
    const q = text ?? searchRef.current;
    const ticket = ++latest.current;
    try {
      const answer = await getParts(q === "" ? null : q);
      if (ticket !== latest.current) return;
      recordsFor.current = q;
      setRecords(answer);
      setStatus({ kind: "ready" });
    } catch (error) {
      console.error("Failed to fetch components", error);
      if (ticket !== latest.current) return;
      const reason = errorText(error);
      if (recordsFor.current !== q) {
        recordsFor.current = null;
        setRecords([]);
      }
      if (isLibraryBusyText(reason)) {
        setStatus({ kind: "busy", reason });
        timer.current = setTimeout(() => {
          timer.current = null;
          if (ticket === latest.current) void fetchNow(q);
        }, BUSY_RETRY_MS);
      } else {
        setStatus({ kind: "failed", reason });
      }
    }
  }, []);

  const schedule = useCallback(() => {
    cancelWait();
    timer.current = setTimeout(() => {
      timer.current = null;
      void fetchNow();
    }, SEARCH_DEBOUNCE_MS);
  }, [fetchNow]);

  const setSearch = useCallback(
    (text: string) => {
      searchRef.current = text;
      setSearchState(text);
      schedule();
    },
    [schedule],
  );

  useEffect(() => {
    schedule();
    return () => {
      // A retry or answer after the page is gone changes nothing.
      latest.current += 1;
      cancelWait();
    };
  }, [schedule]);

  return { records, status, search, setSearch, fetchNow };
}
