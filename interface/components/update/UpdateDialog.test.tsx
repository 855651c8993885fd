// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { UpdateCheckResult } from "../../lib/bridge";
import { EDITION } from "../../lib/edition";
import { UpdateDialog } from "./UpdateDialog";

beforeAll(() => {
  Element.prototype.scrollIntoView ??= () => {};
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const RESULT: UpdateCheckResult = {
  currentVersion: "0.1.0",
  latestVersion: "0.2.0",
  updateAvailable: true,
  upgradeRequired: false,
  channel: "stable",
  notes: "",
  publishedAt: null,
  downloadUrl: "https://www.dravonk.cn/ostravane-0.2.0.exe",
  filename: null,
  sha256: null,
  size: null,
  minSupportedVersion: null,
};

type Answer = (command: string, args: Record<string, unknown>) => unknown;

/** A desktop host whose commands answer through `answer`. */
function installHost(answer: Answer) {
  const invoke = vi.fn(async (command: string, args: Record<string, unknown>) => answer(command, args));
  vi.stubGlobal("__OSTRAVANE_INTERNALS__", { invoke, listen: vi.fn(), windowLabel: "main" });
  return invoke;
}

function checks(invoke: ReturnType<typeof installHost>) {
  return invoke.mock.calls.filter(([command]) => command === "update_check_latest");
}

/** Answers of the update check that the test settles by hand. */
function deferredAnswers() {
  const pending: ((value: unknown) => void)[] = [];
  const failures: ((error: unknown) => void)[] = [];
  const answer: Answer = (command) =>
    command === "update_check_latest"
      ? new Promise((resolve, reject) => {
          pending.push(resolve);
          failures.push(reject);
        })
      : null;
  return { answer, pending, failures };
}

function renderDialog(open = true) {
  const onOpenChange = vi.fn();
  const view = render(<UpdateDialog open={open} onOpenChange={onOpenChange} />);
  return { ...view, onOpenChange, reopen: (next: boolean) => view.rerender(<UpdateDialog open={next} onOpenChange={onOpenChange} />) };
}

/** Lets the pending promise callbacks run. */
async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

describe("UpdateDialog", () => {
  it("in a plain browser says at once that checking needs the desktop program", async () => {
    renderDialog();
    expect(await screen.findByText("检查更新仅在 Ostravane 桌面版中可用。")).toBeInTheDocument();
    expect(screen.getByText("当前版本 v0.1.0")).toBeInTheDocument();
  });

  it("shows the checking text, then a failure as a sentence whose words stay whole, with the detail in the log", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { answer, failures } = deferredAnswers();
    const invoke = installHost(answer);
    renderDialog();
    expect(screen.getByText("正在检查更新…")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "重新检查" })).toBeDisabled();
    const detail = "无法获取德拉沃版本信息：Failed to connect to static.dravonk.cn port 443 after 3 ms: Couldn't connect to server";
    await act(async () => failures[0]({ code: "NETWORK_ERROR", message: detail }));
    const shown = screen.getByText("无法连接更新服务器，请检查网络连接后重试。");
    expect(shown).not.toHaveClass("break-all");
    expect(screen.queryByText(/static\.dravonk/)).not.toBeInTheDocument();
    expect(invoke).toHaveBeenCalledWith("fs_append_log", { level: "error", message: `[Update] Update check failed: NETWORK_ERROR: ${detail}` });
    expect(screen.getByRole("button", { name: "重新检查" })).toBeEnabled();
  });

  it.each([
    ["RELEASE_NOT_FOUND", { code: "RELEASE_NOT_FOUND", message: "暂无可用的更新版本。" }, "暂无可用的更新版本。"],
    ["a text", "host said no", "host said no"],
    ["something without a message", { code: "X" }, "操作失败，请稍后重试。"],
  ])("a failure of %s shows its message", async (_name, error, shown) => {
    installHost((command) => {
      if (command === "update_check_latest") throw error;
      return null;
    });
    renderDialog();
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "前往下载" })).not.toBeInTheDocument();
  });

  it("without a newer version says so and offers no download", async () => {
    installHost(() => ({ ...RESULT, updateAvailable: false, latestVersion: "0.1.0" }));
    renderDialog();
    expect(await screen.findByText("已是最新版本 v0.1.0")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "前往下载" })).not.toBeInTheDocument();
  });

  it("shows a newer version with its badges, date, notes, installer and hash", async () => {
    installHost(() => ({
      ...RESULT,
      upgradeRequired: true,
      publishedAt: "2025-01-31T12:00:00",
      notes: "修复若干问题\n  缩进的一行",
      filename: "ostravane-0.2.0-setup.exe",
      size: 1048576,
      sha256: "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
    }));
    renderDialog();
    expect(await screen.findByText("发现新版本")).toBeInTheDocument();
    expect(screen.getByText("v0.2.0")).toBeInTheDocument();
    expect(screen.getByText("建议尽快升级")).toBeInTheDocument();
    expect(screen.getByText("发布于 2025/1/31")).toBeInTheDocument();
    expect(screen.getByText(/修复若干问题/).textContent).toBe("修复若干问题\n  缩进的一行");
    expect(screen.getByText("安装包：ostravane-0.2.0-setup.exe（1.0 MB）")).toBeInTheDocument();
    expect(screen.getByText("SHA-256：9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "前往下载" })).toBeInTheDocument();
  });

  it.each([
    ["size 0", { filename: "setup.exe", size: 0 }, "安装包：setup.exe"],
    ["no size", { filename: "setup.exe", size: null }, "安装包：setup.exe"],
    ["a date that does not parse", { publishedAt: "next week" }, "发布于 next week"],
  ])("with %s shows %s", async (_name, fields, shown) => {
    installHost(() => ({ ...RESULT, ...fields }));
    renderDialog();
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(screen.queryByText(/^发布于/) === null).toBe(!("publishedAt" in fields));
    expect(screen.queryByText("建议尽快升级")).not.toBeInTheDocument();
  });

  it("drops the answer of a check when the dialog closed meanwhile, and checks again on reopening", async () => {
    vi.useFakeTimers();
    const { answer, pending } = deferredAnswers();
    const invoke = installHost(answer);
    const view = renderDialog();
    view.reopen(false);
    view.reopen(true);
    expect(checks(invoke)).toHaveLength(2);
    await act(async () => pending[0]({ ...RESULT, latestVersion: "9.9.9" }));
    expect(screen.queryByText("v9.9.9")).not.toBeInTheDocument();
    expect(screen.getByText("正在检查更新…")).toBeInTheDocument();
    await act(async () => pending[1]({ ...RESULT, updateAvailable: false, latestVersion: "0.1.0" }));
    expect(screen.getByText("已是最新版本 v0.1.0")).toBeInTheDocument();
  });

  it("checks again with 重新检查, showing the checking text until the answer", async () => {
    vi.useFakeTimers();
    const { answer, pending } = deferredAnswers();
    const invoke = installHost(answer);
    renderDialog();
    await act(async () => pending[0]({ ...RESULT, updateAvailable: false, latestVersion: "0.1.0" }));
    act(() => screen.getByRole("button", { name: "重新检查" }).click());
    expect(screen.getByText("正在检查更新…")).toBeInTheDocument();
    expect(checks(invoke)).toHaveLength(2);
    expect(checks(invoke)[1][1]).toEqual({ channel: null });
    await act(async () => pending[1](RESULT));
    expect(screen.getByText("发现新版本")).toBeInTheDocument();
  });

  it("calls the open-change handler with false from 关闭", async () => {
    installHost(() => RESULT);
    const { onOpenChange } = renderDialog();
    await screen.findByText("发现新版本");
    act(() => screen.getByRole("button", { name: "关闭" }).click());
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });
});

describe("UpdateDialog's 前往下载", () => {
  async function clickDownload(result: UpdateCheckResult, openAnswer: () => unknown = () => null) {
    const invoke = installHost((command) => (command === "update_check_latest" ? result : openAnswer()));
    renderDialog();
    (await screen.findByRole("button", { name: "前往下载" })).click();
    await settle();
    return invoke.mock.calls.filter(([command]) => command === "fs_open_path").map(([, args]) => args);
  }

  it("opens the release's address with the system's handler", async () => {
    expect(await clickDownload(RESULT)).toEqual([{ path: RESULT.downloadUrl }]);
  });

  it("falls back to the edition's web page when the release names no address", async () => {
    expect(await clickDownload({ ...RESULT, downloadUrl: null })).toEqual([{ path: EDITION.websiteUrl }]);
  });

  it.each(["http://www.dravonk.cn/setup.exe", "file:///usr/bin/xterm", "/usr/bin/xterm"])(
    "refuses to open %s, which is no https address",
    async (downloadUrl) => {
      expect(await clickDownload({ ...RESULT, downloadUrl })).toEqual([]);
      expect(screen.getByText("打开下载链接失败：下载地址不是 https 地址，已拒绝打开。")).toBeInTheDocument();
    },
  );

  it("shows the handler's failure", async () => {
    await clickDownload(RESULT, () => {
      throw "No application is registered to open https://www.dravonk.cn/ostravane-0.2.0.exe";
    });
    expect(
      screen.getByText("打开下载链接失败：No application is registered to open https://www.dravonk.cn/ostravane-0.2.0.exe"),
    ).toBeInTheDocument();
  });
});
