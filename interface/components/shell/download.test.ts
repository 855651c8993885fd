// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { downloadBlob } from "./download";

// The host's events by name; the page subscribes once per run.
const listeners = new Map<string, (payload: unknown) => void>();
// How the host ends the next download the page clicks.
let hostEnds: (name: string) => { path: string; failure: string | null } | null = () => null;
const clicked: string[] = [];

beforeAll(() => {
  URL.createObjectURL ??= () => "blob:test";
  URL.revokeObjectURL ??= () => {};
  document.addEventListener(
    "click",
    (event) => {
      const link = event.target;
      if (!(link instanceof HTMLAnchorElement) || !link.download) return;
      clicked.push(link.download);
      const end = hostEnds(link.download);
      if (!end) return;
      if (end.path) listeners.get("download-destination")?.({ suggestedName: link.download, path: end.path });
      listeners.get("download-end")?.({ suggestedName: link.download, ...end });
    },
    true,
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
  clicked.length = 0;
});

function desktopHost() {
  vi.stubGlobal("__OSTRAVANE_INTERNALS__", {
    invoke: vi.fn(),
    listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
      listeners.set(event, handler);
      return async () => {};
    }),
  });
}

const blob = () => new Blob(["{}"], { type: "application/json" });

describe("downloadBlob", () => {
  it("in a browser is done once the download is offered", async () => {
    await expect(downloadBlob(blob(), "a.json")).resolves.toBeUndefined();
    expect(clicked).toEqual(["a.json"]);
  });

  it.each([
    ["the file is whole on disk", { path: "/home/u/Downloads/a.json", failure: null }, undefined],
    [
      "the disk is full",
      { path: "/home/u/Downloads/a.json", failure: "The file could not be written to /home/u/Downloads/a.json: No space left on device (os error 28)" },
      "The file could not be written to /home/u/Downloads/a.json: No space left on device (os error 28)",
    ],
    [
      "the Downloads folder is a plain file",
      { path: "", failure: 'The file could not be written to /home/u/Downloads: "/home/u/Downloads" is a file, not a folder' },
      'The file could not be written to /home/u/Downloads: "/home/u/Downloads" is a file, not a folder',
    ],
  ])("in the desktop host waits for the host's word: %s", async (_case, end, failure) => {
    desktopHost();
    hostEnds = () => end;
    const done = downloadBlob(blob(), "a.json");
    if (failure === undefined) await expect(done).resolves.toBeUndefined();
    else await expect(done).rejects.toBe(failure);
  });

  it("in the desktop host fails a download the host says nothing of", async () => {
    vi.useFakeTimers();
    try {
      desktopHost();
      hostEnds = () => null;
      const done = downloadBlob(blob(), "quiet.json");
      const outcome = done.then(
        () => "resolved",
        (reason: unknown) => reason,
      );
      await vi.advanceTimersByTimeAsync(60_000);
      expect(await outcome).toBe("The program did not say whether quiet.json was written to the Downloads folder; look there before using it.");
    } finally {
      vi.useRealTimers();
    }
  });
});
