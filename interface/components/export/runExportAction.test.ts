import { beforeEach, describe, expect, it, vi } from "vitest";

const toast = { success: vi.fn(), error: vi.fn() };
vi.mock("sonner", () => ({ toast }));

const { runExportAction } = await import("./runExportAction");
const { notifyDownloadStarted } = await import("./exportNotices");

beforeEach(() => {
  toast.success.mockReset();
  toast.error.mockReset();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("runExportAction", () => {
  it("logs the success line and announces the download", async () => {
    const addLog = vi.fn();
    const notify = vi.fn(async () => {});
    const cleanup = vi.fn();
    await runExportAction({
      kind: "ECXML",
      noticeTitle: "ECXML export complete",
      addLog,
      notify,
      cleanup,
      work: async () => ({ fileName: "b.ecxml", successLine: "ECXML exported and downloaded: b.ecxml" }),
    });
    expect(addLog).toHaveBeenCalledWith("ECXML exported and downloaded: b.ecxml", "success");
    expect(notify).toHaveBeenCalledWith("ECXML export complete", "b.ecxml");
    expect(cleanup).toHaveBeenCalledOnce();
    expect(toast.error).not.toHaveBeenCalled();
  });

  it("announces a whole file whose names differ from the project's as complete, saying so first", async () => {
    const addLog = vi.fn();
    const notify = vi.fn(async () => {});
    const note = "The IDF library file gives each outline a name of its own: …";
    await runExportAction({
      kind: "FloTHERM",
      noticeTitle: "FloTHERM export complete",
      addLog,
      notify,
      work: async () => ({ fileName: "b_cleaned_idf.zip", successLine: "FloTHERM IDF package exported and downloaded (9 components).", instanceCount: 9, note }),
    });
    expect(addLog.mock.calls).toEqual([
      ["FloTHERM IDF package exported and downloaded (9 components).", "success"],
      [note, "warning"],
    ]);
    expect(notify).toHaveBeenCalledWith(expect.stringMatching(/^FloTHERM export complete/), "b_cleaned_idf.zip", note);
  });

  it.each([
    [new Error("Unable to generate ECXML from current project data."), "Error: Unable to generate ECXML from current project data."],
    ["read failed", "read failed"],
  ])("reports a failure (%s) in the log and as an error notice, then cleans up", async (thrown, text) => {
    const addLog = vi.fn();
    const notify = vi.fn(async () => {});
    const cleanup = vi.fn();
    await runExportAction({ kind: "Thermal pad ECXML", noticeTitle: "t", addLog, notify, cleanup, work: () => Promise.reject(thrown) });
    expect(addLog).toHaveBeenCalledWith(`Thermal pad ECXML export error: ${text}`, "error");
    expect(toast.error).toHaveBeenCalledWith("Thermal pad ECXML export failed", { description: text });
    expect(notify).not.toHaveBeenCalled();
    expect(cleanup).toHaveBeenCalledOnce();
  });
});

describe("notifyDownloadStarted", () => {
  it("names the Downloads folder and offers to open it", async () => {
    await notifyDownloadStarted("Done", "a.zip", async () => "/home/u/Downloads");
    const [title, options] = toast.success.mock.calls[0];
    expect(title).toBe("Done");
    expect(options.description).toBe("a.zip download started. Path: /home/u/Downloads");
    expect(options.action.label).toBe("Open folder");
  });

  it.each([
    ["the host fails", () => Promise.reject(new Error("no host"))],
    ["the folder is empty", async () => ""],
  ])("names no folder and offers no action when %s", async (_label, getFolder) => {
    await notifyDownloadStarted("Done", "a.zip", getFolder);
    expect(toast.success).toHaveBeenCalledWith("Done", { description: "a.zip download started." });
  });
});

describe("notifyDownloadStarted with the host's answer", () => {
  it("names the file the host actually wrote and its folder", async () => {
    const getFolder = vi.fn(async () => "/elsewhere");
    const savedAs = vi.fn(async () => ({ suggestedName: "job_floefd_odbpp.tgz", path: "/home/u/Downloads/job_floefd_odbpp (1).tgz" }));
    await notifyDownloadStarted("ODB++ export complete", "job_floefd_odbpp.tgz", getFolder, savedAs);
    expect(savedAs).toHaveBeenCalledWith("job_floefd_odbpp.tgz");
    expect(toast.success.mock.calls[0][1].description).toBe("job_floefd_odbpp (1).tgz download started. Path: /home/u/Downloads");
    expect(getFolder).not.toHaveBeenCalled();
  });

  it("updates the notice when the host's answer comes after it was shown", async () => {
    vi.useFakeTimers();
    try {
      toast.success.mockReturnValueOnce("notice-1");
      let answer!: (destination: { suggestedName: string; path: string }) => void;
      const savedAs = () => new Promise<{ suggestedName: string; path: string }>((resolve) => (answer = resolve));
      const shown = notifyDownloadStarted("Done", "a.zip", async () => "/home/u/Downloads", savedAs);
      await vi.advanceTimersByTimeAsync(300);
      await shown;
      expect(toast.success.mock.calls[0][1].description).toBe("a.zip download started. Path: /home/u/Downloads");
      answer({ suggestedName: "a.zip", path: "/home/u/Downloads/a (1).zip" });
      await vi.advanceTimersByTimeAsync(0);
      expect(toast.success.mock.calls[1][1]).toMatchObject({ id: "notice-1", description: "a (1).zip download started. Path: /home/u/Downloads" });
    } finally {
      vi.useRealTimers();
    }
  });

  it("names the suggested file when the host did not answer", async () => {
    await notifyDownloadStarted("Done", "a.zip", async () => "/home/u/Downloads", async () => null);
    expect(toast.success.mock.calls[0][1].description).toBe("a.zip download started. Path: /home/u/Downloads");
  });
});
