// @vitest-environment jsdom
import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PartRecord } from "../../lib/bridge";
import { usePartList } from "./usePartList";

type Pending = { q: string | null; resolve: (records: PartRecord[]) => void };
const pending: Pending[] = [];

vi.mock("../../lib/bridge", () => ({
  getParts: (q: string | null) => new Promise<PartRecord[]>((resolve) => pending.push({ q, resolve })),
}));

function records(partNumber: string): PartRecord[] {
  return [{ partNumber } as PartRecord];
}

afterEach(() => {
  pending.length = 0;
  vi.useRealTimers();
});

describe("usePartList", () => {
  it("fetches once typing has rested for 300 ms, with the text as typed", async () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => usePartList());
    act(() => vi.advanceTimersByTime(300));
    expect(pending.map((p) => p.q)).toEqual([null]);
    act(() => result.current.setSearch(" a"));
    act(() => vi.advanceTimersByTime(200));
    act(() => result.current.setSearch(" ab"));
    act(() => vi.advanceTimersByTime(299));
    expect(pending).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1));
    expect(pending.map((p) => p.q)).toEqual([null, " ab"]);
  });

  it("keeps the answer of the latest fetch when an older one arrives late", async () => {
    const { result } = renderHook(() => usePartList());
    await act(async () => {
      void result.current.fetchNow("old");
      void result.current.fetchNow("new");
    });
    const [older, newer] = pending.filter((p) => p.q !== null);
    await act(async () => newer.resolve(records("NEW")));
    await act(async () => older.resolve(records("OLD")));
    await waitFor(() => expect(result.current.records.map((r) => r.partNumber)).toEqual(["NEW"]));
  });
});
