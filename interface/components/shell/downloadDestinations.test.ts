import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createDownloadTracker } from "./downloadDestinations";

/** A host whose answers the test sends by hand. */
function fakeHost(subscribes: Promise<unknown> = Promise.resolve()) {
  let onDestination: ((payload: unknown) => void) | null = null;
  let onEnd: ((payload: unknown) => void) | null = null;
  const listen = vi.fn((destinations: (payload: unknown) => void, ends: (payload: unknown) => void) => {
    onDestination = destinations;
    onEnd = ends;
    return subscribes;
  });
  return {
    listen,
    answer: (suggestedName: string, path: string) => onDestination?.({ suggestedName, path }),
    end: (suggestedName: string, path: string, failure: string | null) => onEnd?.({ suggestedName, path, failure }),
  };
}

const FULL = "The file could not be written to /d/a.zip: No space left on device (os error 28)";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("createDownloadTracker", () => {
  it("pairs each download with the host's answer for its name, in order, so a taken name's notice says (1)", async () => {
    const host = fakeHost();
    const tracker = createDownloadTracker(host.listen);
    expect(await tracker.ready()).toBe(true);
    tracker.expect("job.tgz");
    host.answer("job.tgz", "/d/job.tgz");
    expect(await tracker.destinationOf("job.tgz")).toEqual({ suggestedName: "job.tgz", path: "/d/job.tgz" });
    tracker.expect("job.tgz");
    const second = tracker.destinationOf("job.tgz"); // the notice may ask before the host answers
    host.answer("other.zip", "/d/other.zip");
    host.answer("job.tgz", "/d/job (1).tgz");
    expect(await second).toEqual({ suggestedName: "job.tgz", path: "/d/job (1).tgz" });
    expect(host.listen).toHaveBeenCalledOnce();
  });

  it("never hands an earlier download's answer to a later notice of the same name", async () => {
    const host = fakeHost();
    const tracker = createDownloadTracker(host.listen);
    await tracker.ready();
    tracker.expect("report.json"); // a download without a notice of its own
    host.answer("report.json", "/d/report.json");
    tracker.expect("report.json");
    const notice = tracker.destinationOf("report.json");
    host.answer("report.json", "/d/report (1).json");
    expect((await notice)?.path).toBe("/d/report (1).json");
  });

  it.each([
    ["the host does not answer in time", () => {}],
    ["the answer is not a destination", (host: ReturnType<typeof fakeHost>) => host.answer("a.zip", "")],
  ])("answers null when %s", async (_case, act) => {
    const host = fakeHost();
    const tracker = createDownloadTracker(host.listen, 100);
    await tracker.ready();
    tracker.expect("a.zip");
    const destination = tracker.destinationOf("a.zip");
    act(host);
    await vi.advanceTimersByTimeAsync(100);
    expect(await destination).toBeNull();
    expect(await tracker.destinationOf("a.zip")).toBeNull();
  });

  it.each([
    ["written whole", (host: ReturnType<typeof fakeHost>) => host.end("a.zip", "/d/a.zip", null), { kind: "written", path: "/d/a.zip" }],
    ["not written", (host: ReturnType<typeof fakeHost>) => host.end("a.zip", "/d/a.zip", FULL), { kind: "failed", reason: FULL }],
  ])("ends a download the host placed once it says it was %s, however long that takes", async (_case, end, outcome) => {
    const host = fakeHost();
    const tracker = createDownloadTracker(host.listen, 100);
    await tracker.ready();
    const ended = tracker.expect("a.zip");
    let settled = false;
    void ended.then(() => (settled = true));
    host.answer("a.zip", "/d/a.zip");
    await vi.advanceTimersByTimeAsync(1000);
    expect(settled).toBe(false);
    end(host);
    expect(await ended).toEqual(outcome);
    expect(await tracker.destinationOf("a.zip")).toEqual({ suggestedName: "a.zip", path: "/d/a.zip" });
  });

  it("pairs each end with its own file when two downloads of one name run at once", async () => {
    const host = fakeHost();
    const tracker = createDownloadTracker(host.listen);
    await tracker.ready();
    const first = tracker.expect("job.tgz");
    const second = tracker.expect("job.tgz");
    host.answer("job.tgz", "/d/job.tgz");
    host.answer("job.tgz", "/d/job (1).tgz");
    host.end("job.tgz", "/d/job (1).tgz", null);
    host.end("job.tgz", "/d/job.tgz", "The file could not be written to /d/job.tgz: it holds 3 of the 9 bytes");
    expect(await first).toEqual({ kind: "failed", reason: "The file could not be written to /d/job.tgz: it holds 3 of the 9 bytes" });
    expect(await second).toEqual({ kind: "written", path: "/d/job (1).tgz" });
  });

  it("fails a download the host refused before choosing a file, and its notice names no destination", async () => {
    const host = fakeHost();
    const tracker = createDownloadTracker(host.listen);
    await tracker.ready();
    const ended = tracker.expect("report.json");
    const refusal = 'The file could not be written to /home/u/Downloads: "/home/u/Downloads" is a file, not a folder';
    host.end("report.json", "", refusal);
    expect(await ended).toEqual({ kind: "failed", reason: refusal });
    expect(await tracker.destinationOf("report.json")).toBeNull();
  });

  it("counts a download the host says nothing of within the wait as unanswered", async () => {
    const host = fakeHost();
    const tracker = createDownloadTracker(host.listen, 100);
    await tracker.ready();
    const ended = tracker.expect("a.zip");
    await vi.advanceTimersByTimeAsync(100);
    expect(await ended).toEqual({ kind: "unanswered" });
    host.end("a.zip", "/d/a.zip", null); // too late: nothing to pair it with
  });

  it("is not ready where the host's events cannot be heard", async () => {
    const tracker = createDownloadTracker(() => Promise.reject(new Error("no host")));
    expect(await tracker.ready()).toBe(false);
    expect(tracker.isReady()).toBe(false);
  });
});
