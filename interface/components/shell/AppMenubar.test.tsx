// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import * as Tooltip from "@radix-ui/react-tooltip";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "../workspaceStore";
import { testProject } from "../../testSupport/model/testProjects";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn(), warning: vi.fn() }));
vi.mock("sonner", () => ({ toast }));

const { AppMenubar } = await import("./AppMenubar");
const { DesktopContextMenuDisabler } = await import("./DesktopContextMenuDisabler");
const { UPDATE_NOTICE_DELAY_MS } = await import("./useUpdateNotice");
const { SET_ASIDE_NOTICE_TITLE } = await import("./useSetAsideNotice");
const { registerShellServices } = await import("./shellServices");
const { NO_SHELL_SERVICES } = await import("../../testSupport/shell/testShellServices");
const { editorActionOf } = await import("./editorActions");
type Props = import("./AppMenubar").AppMenubarProps;

beforeAll(() => {
  // What Radix's popper and pointer handling need from the browser.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
});

/** The editor's route: what the navigation asked it for. */
function EditorAsked() {
  return <output data-testid="editor-asked">{String(editorActionOf(useLocation().state))}</output>;
}

function Where() {
  return <output data-testid="route">{useLocation().pathname}</output>;
}

function renderMenubar(route: string, props: Props = {}) {
  return render(
    <Tooltip.Provider>
      <MemoryRouter initialEntries={[route]}>
        <Routes>
          <Route
            path="*"
            element={
              <>
                <AppMenubar {...props} />
                <Where />
              </>
            }
          />
        </Routes>
      </MemoryRouter>
    </Tooltip.Provider>,
  );
}

interface FakeHost {
  invoke: ReturnType<typeof vi.fn>;
  resize: () => void;
  unlisten: ReturnType<typeof vi.fn>;
  maximized: boolean;
}

function installHost(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}): FakeHost {
  const host: FakeHost = { invoke: vi.fn(), resize: () => {}, unlisten: vi.fn(async () => {}), maximized: false };
  host.invoke.mockImplementation(async (command: string, args: Record<string, unknown>) => {
    if (command in answers) return answers[command](args);
    if (command === "plugin:window|is_maximized") return host.maximized;
    if (command === "update_check_latest") throw { code: "NETWORK_ERROR", message: "offline" };
    return null;
  });
  vi.stubGlobal("__OSTRAVANE_INTERNALS__", {
    invoke: host.invoke,
    windowLabel: "main",
    listen: vi.fn(async (_event: string, handler: () => void) => {
      host.resize = handler;
      return host.unlisten;
    }),
  });
  return host;
}

beforeEach(() => {
  useWorkspaceStore.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] });
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.clearAllMocks();
  registerShellServices(NO_SHELL_SERVICES);
});

function FakeUpdateDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  return open ? (
    <div role="alertdialog" aria-label="update">
      <button type="button" onClick={() => onOpenChange(false)}>
        close update
      </button>
    </div>
  ) : null;
}

async function openMenu(user: ReturnType<typeof userEvent.setup>, label: string) {
  await user.click(screen.getByRole("menuitem", { name: label }));
  return screen.findByRole("menu");
}

describe("AppMenubar in a plain browser", () => {
  it("shows the logo and the four menus, no drag strip and no window buttons", () => {
    renderMenubar("/");
    expect(screen.getByAltText("Ostravane logo")).toBeInTheDocument();
    for (const label of ["File", "Library", "Tool", "Help"]) expect(screen.getByRole("menuitem", { name: label })).toBeInTheDocument();
    expect(screen.queryByTestId("window-drag-strip")).toBeNull();
    expect(screen.queryByRole("button", { name: "Minimize" })).toBeNull();
  });

  it.each(["Import IDF...", "Open Project..."])("on /library and on a help page, %s is enabled and goes to the editor", async (name) => {
    const user = userEvent.setup();
    for (const route of ["/library", "/help/exports"]) {
      const page = renderMenubar(route);
      await openMenu(user, "File");
      const item = screen.getByRole("menuitem", { name });
      expect(item).not.toHaveAttribute("data-disabled");
      await user.click(item);
      expect(screen.getByTestId("route")).toHaveTextContent(/^\/$/);
      page.unmount();
    }
  });

  it("on the editor, a passed handler runs from its item", async () => {
    const user = userEvent.setup();
    const onSaveProject = vi.fn();
    renderMenubar("/", { onSaveProject });
    await openMenu(user, "File");
    await user.click(screen.getByRole("menuitem", { name: "Save Project..." }));
    expect(onSaveProject).toHaveBeenCalledOnce();
  });

  it("on a settings page after a reload, Export STEP Solid logs the missing project and opens no dialog", async () => {
    const user = userEvent.setup();
    renderMenubar("/settings");
    await openMenu(user, "Tool");
    await user.click(screen.getByRole("menuitem", { name: "Export STEP Solid" }));
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("[error] No project data available for STEP export."));
  });

  it("away from the editor, Export STEP Solid with a project open goes to the editor, asking it for its STEP flow", async () => {
    useWorkspaceStore.getState().replaceProject(testProject(), null);
    const user = userEvent.setup();
    render(
      <Tooltip.Provider>
        <MemoryRouter initialEntries={["/library"]}>
          <Routes>
            <Route path="/library" element={<AppMenubar />} />
            <Route path="/" element={<EditorAsked />} />
          </Routes>
        </MemoryRouter>
      </Tooltip.Provider>,
    );
    await openMenu(user, "Tool");
    await user.click(screen.getByRole("menuitem", { name: "Export STEP Solid" }));
    expect(await screen.findByTestId("editor-asked")).toHaveTextContent("exportStepSolid");
  });

  it("away from the editor, Tool > Diagnostics downloads the diagnostics of the open project's ODB++ import", async () => {
    await import("../../app/shellServices");
    const archive = new File([], "pads_product.tgz");
    const issue = { level: "warning" as const, code: "BOARD_THICKNESS_MISSING", message: "No board thickness is named." };
    useWorkspaceStore.getState().replaceProject(testProject(), {
      kind: "odb",
      archive,
      stackup: null,
      explicitThicknessMm: null,
      diagnostics: { total: 1, warningCount: 1, errorCount: 0, issues: [issue] },
      diagnosticsMetadata: { diagnosticsRunAt: 1, componentCount: 3 },
    });
    const saved: { name: string; blob: Blob }[] = [];
    let blob: Blob | null = null;
    vi.spyOn(URL, "createObjectURL").mockImplementation((made) => {
      blob = made as Blob;
      return "blob:fake";
    });
    vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      saved.push({ name: this.download, blob: blob! });
    });
    const user = userEvent.setup();
    renderMenubar("/settings");
    await openMenu(user, "Tool");
    await user.click(screen.getByRole("menuitem", { name: "Diagnostics" }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith("Diagnostics exported", { description: "pads_product_diagnostics.json" }));
    expect(saved.map((file) => file.name)).toEqual(["pads_product_diagnostics.json"]);
    const payload = JSON.parse(await saved[0].blob.text());
    expect(payload).toMatchObject({ sourceFileName: "pads_product.tgz", diagnostics: { total: 1, issues: [issue] } });
    expect(toast.error).not.toHaveBeenCalled();
  });

  it("Help > 关于 opens the About dialog; its 检查更新 closes it", async () => {
    const user = userEvent.setup();
    renderMenubar("/help");
    await openMenu(user, "Help");
    await user.click(screen.getByRole("menuitem", { name: "关于" }));
    const dialog = await screen.findByRole("dialog");
    expect(dialog).toHaveTextContent("About Ostravane");
    expect(dialog).toHaveTextContent("Ostravane 由德拉沃出品，将 PCB 设计数据转换为可直接用于热仿真的干净模型文件。");
    expect(dialog).toHaveTextContent("v0.1.0");
    const link = screen.getByRole("link", { name: "访问德拉沃官网" });
    expect(link).toHaveAttribute("target", "_blank");
    expect(link.getAttribute("rel")).toContain("noreferrer");
    await user.click(screen.getByRole("button", { name: "检查更新" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("starts no update check", async () => {
    vi.useFakeTimers();
    renderMenubar("/");
    await act(async () => vi.advanceTimersByTimeAsync(UPDATE_NOTICE_DELAY_MS * 2));
    expect(toast.info).not.toHaveBeenCalled();
  });
});

describe("AppMenubar inside the desktop host", () => {
  it("shows the window buttons; each runs its window operation", async () => {
    const host = installHost();
    const user = userEvent.setup();
    renderMenubar("/");
    await user.click(screen.getByRole("button", { name: "Minimize" }));
    await user.click(screen.getByRole("button", { name: "Close" }));
    expect(host.invoke).toHaveBeenCalledWith("plugin:window|minimize", { label: "main" });
    expect(host.invoke).toHaveBeenCalledWith("plugin:window|close", { label: "main" });
  });

  it("turns Maximize into Restore after toggling and after an outside resize", async () => {
    const host = installHost({ "plugin:window|toggle_maximize": () => ((host.maximized = !host.maximized), null) });
    const user = userEvent.setup();
    renderMenubar("/");
    await user.click(await screen.findByRole("button", { name: "Maximize" }));
    expect(await screen.findByRole("button", { name: "Restore" })).toBeInTheDocument();
    host.maximized = false;
    await act(async () => host.resize());
    expect(await screen.findByRole("button", { name: "Maximize" })).toBeInTheDocument();
  });

  it("drags on a primary press of the strip, toggles on a double click, and ignores other buttons", async () => {
    const host = installHost();
    const user = userEvent.setup();
    renderMenubar("/");
    const strip = screen.getByTestId("window-drag-strip");
    await user.pointer({ keys: "[MouseRight]", target: strip });
    expect(host.invoke).not.toHaveBeenCalledWith("plugin:window|start_dragging", expect.anything());
    await user.pointer({ keys: "[MouseLeft]", target: strip });
    expect(host.invoke).toHaveBeenCalledWith("plugin:window|start_dragging", { label: "main" });
    await user.dblClick(strip);
    expect(host.invoke).toHaveBeenCalledWith("plugin:window|toggle_maximize", { label: "main" });
  });

  it.each<[string, string, (user: ReturnType<typeof userEvent.setup>) => Promise<void>]>([
    ["minimize", "minimize", (user) => user.click(screen.getByRole("button", { name: "Minimize" }))],
    ["maximize/restore", "toggle_maximize", (user) => user.click(screen.getByRole("button", { name: "Maximize" }))],
    ["close", "close", (user) => user.click(screen.getByRole("button", { name: "Close" }))],
    ["drag", "start_dragging", (user) => user.pointer({ keys: "[MouseLeft]", target: screen.getByTestId("window-drag-strip") })],
  ])("says in a notice and the log that the window did not %s, and keeps the button", async (action, command, press) => {
    const reason = `Command plugin:window|${command} not allowed by ACL`;
    const host = installHost({
      [`plugin:window|${command}`]: () => {
        throw reason;
      },
    });
    const user = userEvent.setup();
    renderMenubar("/");
    await press(user);
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith(`Window ${action} failed`, { description: reason }));
    expect(console.error).toHaveBeenCalledWith(`Window ${action} failed:`, reason);
    expect(host.invoke).toHaveBeenCalledWith("fs_append_log", { level: "error", message: `Window ${action} failed: ${reason}` });
    expect(screen.getByRole("button", { name: "Maximize" })).toBeInTheDocument();
  });

  it("ends the resize subscription on unmount", async () => {
    const host = installHost();
    const { unmount } = renderMenubar("/");
    await waitFor(() => expect(host.invoke).toHaveBeenCalledWith("plugin:window|is_maximized", { label: "main" }));
    await act(async () => {});
    unmount();
    expect(host.unlisten).toHaveBeenCalledOnce();
  });

  it("opens the website through the host and reports a failure", async () => {
    installHost({
      fs_open_path: () => {
        throw "Path does not exist";
      },
    });
    const user = userEvent.setup();
    renderMenubar("/");
    await openMenu(user, "Help");
    await user.click(screen.getByRole("menuitem", { name: "关于" }));
    await user.click(await screen.findByRole("link", { name: "访问德拉沃官网" }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("无法打开德拉沃官网"));
    expect(console.error).toHaveBeenCalledWith("Open company website failed:", "Path does not exist");
  });
});

describe("the update dialog", () => {
  it.each([
    ["Help > 检查更新", ["Help", "检查更新"]],
    ["the About dialog's 检查更新", ["Help", "关于", "检查更新"]],
  ])("opens from %s and reports its closing back", async (_name, path) => {
    registerShellServices({ UpdateDialog: FakeUpdateDialog });
    const user = userEvent.setup();
    renderMenubar("/");
    await openMenu(user, path[0]);
    await user.click(screen.getByRole("menuitem", { name: path[1] }));
    if (path[2]) await user.click(await screen.findByRole("button", { name: path[2] }));
    expect(await screen.findByRole("alertdialog", { name: "update" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "close update" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  it("opens from the notice's 查看 action", async () => {
    vi.useFakeTimers();
    registerShellServices({ UpdateDialog: FakeUpdateDialog });
    installHost({ update_check_latest: () => ({ updateAvailable: true, latestVersion: "0.3.0" }) });
    renderMenubar("/");
    await act(async () => vi.advanceTimersByTimeAsync(UPDATE_NOTICE_DELAY_MS));
    const options = toast.info.mock.calls[0][1] as { action: { onClick: () => void } };
    act(() => options.action.onClick());
    expect(screen.getByRole("alertdialog", { name: "update" })).toBeInTheDocument();
  });
});

describe("the update notice", () => {
  const available = { updateAvailable: true, latestVersion: "0.2.0" };

  it("asks 8 seconds after mounting and offers the new version", async () => {
    vi.useFakeTimers();
    const host = installHost({ update_check_latest: () => available });
    renderMenubar("/");
    await act(async () => vi.advanceTimersByTimeAsync(UPDATE_NOTICE_DELAY_MS - 1));
    expect(host.invoke).not.toHaveBeenCalledWith("update_check_latest", expect.anything());
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(host.invoke).toHaveBeenCalledWith("update_check_latest", { channel: null });
    expect(toast.info).toHaveBeenCalledWith("Ostravane 有新版本 v0.2.0", {
      description: "点击查看更新内容并下载。",
      action: { label: "查看", onClick: expect.any(Function) },
    });
  });

  it("never asks when the page is left within 8 seconds", async () => {
    vi.useFakeTimers();
    const host = installHost({ update_check_latest: () => available });
    const { unmount } = renderMenubar("/");
    await act(async () => vi.advanceTimersByTimeAsync(UPDATE_NOTICE_DELAY_MS - 100));
    unmount();
    await act(async () => vi.advanceTimersByTimeAsync(UPDATE_NOTICE_DELAY_MS));
    expect(host.invoke).not.toHaveBeenCalledWith("update_check_latest", expect.anything());
    expect(toast.info).not.toHaveBeenCalled();
  });

  it("drops an answer that arrives after the page was left", async () => {
    vi.useFakeTimers();
    let answer!: (value: unknown) => void;
    installHost({ update_check_latest: () => new Promise((resolve) => (answer = resolve)) });
    const { unmount } = renderMenubar("/");
    await act(async () => vi.advanceTimersByTimeAsync(UPDATE_NOTICE_DELAY_MS));
    unmount();
    await act(async () => answer(available));
    expect(toast.info).not.toHaveBeenCalled();
  });

  it.each([
    ["no newer version", () => ({ updateAvailable: false, latestVersion: "0.1.0" })],
    [
      "a failed check",
      () => {
        throw { code: "SIGNATURE_INVALID", message: "bad" };
      },
    ],
  ])("stays silent on %s", async (_name, answer) => {
    vi.useFakeTimers();
    installHost({ update_check_latest: answer });
    renderMenubar("/");
    await act(async () => vi.advanceTimersByTimeAsync(UPDATE_NOTICE_DELAY_MS));
    expect(toast.info).not.toHaveBeenCalled();
    expect(toast.error).not.toHaveBeenCalled();
  });
});

describe("the notice of a damaged file set aside", () => {
  it("says each sentence the host hands out, once, whichever page asks later", async () => {
    const notes = [
      "settings.json could not be read; it was copied to settings.json.bad before being replaced",
      "workspace.projects.json could not be read; it was copied to workspace.projects.json.bad before being replaced",
    ];
    const held = [...notes];
    const host = installHost({ settings_take_set_aside_notes: () => held.splice(0) });
    const { unmount } = renderMenubar("/");
    await waitFor(() => expect(toast.warning).toHaveBeenCalledTimes(2));
    for (const note of notes) expect(toast.warning).toHaveBeenCalledWith(SET_ASIDE_NOTICE_TITLE, { description: note });
    unmount();
    renderMenubar("/workspace");
    await waitFor(() =>
      expect(host.invoke.mock.calls.filter(([command]) => command === "settings_take_set_aside_notes")).toHaveLength(2),
    );
    expect(toast.warning).toHaveBeenCalledTimes(2);
  });
});

describe("DesktopContextMenuDisabler", () => {
  function contextMenuPrevented() {
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    return event.defaultPrevented;
  }

  it("suppresses the web view's menu in the host until unmounted", () => {
    installHost();
    const { unmount } = render(<DesktopContextMenuDisabler />);
    expect(contextMenuPrevented()).toBe(true);
    unmount();
    expect(contextMenuPrevented()).toBe(false);
  });

  it("leaves the menu alone in a plain browser", () => {
    render(<DesktopContextMenuDisabler />);
    expect(contextMenuPrevented()).toBe(false);
  });
});
