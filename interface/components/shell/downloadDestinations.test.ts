import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createDownloadTracker } from "./downloadDestinations";

/** A host whose answers the test sends by hand. */
function fakeHost(subscribes: Promise<unknown> = Promise.resolve()) {
  let handler: ((payload: unknown) => void) | null = null;
  const listen = vi.fn((next: (payload: unknown) => void) => {
    handler = next;
    return subscribes;
  });
  return { listen, answer: (suggestedName: string, path: string) => handler?.({ suggestedName, path }) };
}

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

  it("is not ready where the host's events cannot be heard", async () => {
    const tracker = createDownloadTracker(() => Promise.reject(new Error("no host")));
    expect(await tracker.ready()).toBe(false);
    expect(tracker.isReady()).toBe(false);
  });
});
