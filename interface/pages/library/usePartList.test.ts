// @vitest-environment jsdom
import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PartRecord } from "../../lib/bridge";
import { BUSY_RETRY_MS, usePartList } from "./usePartList";

type Pending = { q: string | null; resolve: (records: PartRecord[]) => void; reject: (error: unknown) => void };
const pending: Pending[] = [];

vi.mock("../../lib/bridge", () => ({
  getParts: (q: string | null) => new Promise<PartRecord[]>((resolve, reject) => pending.push({ q, resolve, reject })),
  errorText: (error: unknown) => String(error),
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

  it("says the library is busy, drops the rows of the earlier search and asks again until it answers", async () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => usePartList());
    expect(result.current.status).toEqual({ kind: "loading" });
    await act(async () => vi.advanceTimersByTime(300));
    await act(async () => pending[0].resolve(records("ALL")));
    expect(result.current.status).toEqual({ kind: "ready" });

    act(() => result.current.setSearch("u"));
    await act(async () => vi.advanceTimersByTime(300));
    await act(async () => pending[1].reject("database is locked"));
    expect(result.current.status).toEqual({ kind: "busy", reason: "database is locked" });
    expect(result.current.records).toEqual([]);

    await act(async () => vi.advanceTimersByTime(BUSY_RETRY_MS));
    expect(pending.map((p) => p.q)).toEqual([null, "u", "u"]);
    await act(async () => pending[2].reject("database is locked"));
    await act(async () => vi.advanceTimersByTime(BUSY_RETRY_MS));
    await act(async () => pending[3].resolve(records("U1")));
    expect(result.current.status).toEqual({ kind: "ready" });
    expect(result.current.records.map((r) => r.partNumber)).toEqual(["U1"]);
    await act(async () => vi.advanceTimersByTime(10 * BUSY_RETRY_MS));
    expect(pending).toHaveLength(4);
  });

  it("keeps the rows of the same search through a failed refresh; a new search replaces the busy retry", async () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => usePartList());
    await act(async () => vi.advanceTimersByTime(300));
    await act(async () => pending[0].resolve(records("ALL")));
    void act(() => void result.current.fetchNow());
    await act(async () => pending[1].reject("disk I/O error"));
    expect(result.current.status).toEqual({ kind: "failed", reason: "disk I/O error" });
    expect(result.current.records.map((r) => r.partNumber)).toEqual(["ALL"]);

    void act(() => void result.current.fetchNow());
    await act(async () => pending[2].reject("database is locked"));
    act(() => result.current.setSearch("x"));
    await act(async () => vi.advanceTimersByTime(300));
    expect(pending.map((p) => p.q)).toEqual([null, null, null, "x"]);
  });
});
