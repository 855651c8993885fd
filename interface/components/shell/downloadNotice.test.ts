import { afterEach, describe, expect, it, vi } from "vitest";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn() }));
vi.mock("sonner", () => ({ toast }));
const bridge = vi.hoisted(() => ({ appendLog: vi.fn(async () => null), openFolder: vi.fn<(folder: string) => Promise<unknown>>(async () => null) }));
vi.mock("../../lib/bridge", async (original) => ({ ...(await original<typeof import("../../lib/bridge")>()), ...bridge }));

const { notifyDownloadStarted, openFolderAction } = await import("./downloadNotice");

afterEach(() => {
  vi.clearAllMocks();
  vi.restoreAllMocks();
});

describe("openFolderAction", () => {
  it.each<[string, () => Promise<unknown>, [string, { description: string }][], [string, string][]]>([
    ["opens the folder and says nothing more", async () => null, [], []],
    [
      "says in a notice and the log that the folder did not open",
      async () => Promise.reject("No application is registered for folders"),
      [["Open folder failed", { description: "/home/u/Downloads: No application is registered for folders" }]],
      [["error", "Open folder failed: /home/u/Downloads: No application is registered for folders"]],
    ],
  ])("%s", async (_name, answer, notices, logLines) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    bridge.openFolder.mockImplementationOnce(answer);
    const action = openFolderAction("/home/u/Downloads");
    expect(action.label).toBe("Open folder");
    action.onClick();
    await vi.waitFor(() => expect(bridge.openFolder).toHaveBeenCalledWith("/home/u/Downloads"));
    await new Promise((done) => setTimeout(done, 0));
    expect(toast.error.mock.calls).toEqual(notices);
    expect(bridge.appendLog.mock.calls).toEqual(logLines);
  });
});

describe("notifyDownloadStarted", () => {
  it("gives the download notice the action that says when the folder does not open", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await notifyDownloadStarted("JSON export complete", "board_diagnostics.json", async () => "/home/u/Downloads", async () => null);
    const [, options] = toast.success.mock.calls[0] as [string, { action: { label: string; onClick: () => void } }];
    bridge.openFolder.mockRejectedValueOnce("Folder is gone");
    options.action.onClick();
    await vi.waitFor(() => expect(toast.error).toHaveBeenCalledWith("Open folder failed", { description: "/home/u/Downloads: Folder is gone" }));
  });
});
