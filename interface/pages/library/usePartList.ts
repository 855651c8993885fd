import { useCallback, useEffect, useRef, useState } from "react";
import { getParts } from "../../lib/bridge";
import type { PartRecord } from "../../lib/bridge";

/** Wait after the last keystroke before the search runs. */
export const SEARCH_DEBOUNCE_MS = 300;

export interface PartList {
  records: PartRecord[];
  search: string;
  setSearch: (text: string) => void;
  /** Fetches with the given text (the current search when none) at once, dropping a pending wait. */
  fetchNow: (text?: string) => Promise<void>;
}

/**
 * The part records for a search text: fetched 300 ms after the page opens and after the last
 * change of the text. Answers can overlap; only the answer of the latest fetch is kept.
 */
export function usePartList(): PartList {
  const [records, setRecords] = useState<PartRecord[]>([]);
  const [search, setSearchState] = useState("");
  const searchRef = useRef("");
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
      if (ticket === latest.current) setRecords(answer);
    } catch (error) {
      console.error("Failed to fetch components", error);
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
    return cancelWait;
  }, [schedule]);

  return { records, search, setSearch, fetchNow };
}
