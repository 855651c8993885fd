import { afterEach, describe, expect, it, vi } from "vitest";
import { getCurrentWindow, hostInvoke, isDesktopHost, WINDOW_RESIZED_EVENT } from "./host";

afterEach(() => vi.unstubAllGlobals());

describe("isDesktopHost", () => {
  it.each([
    ["no globals", {}, false],
    ["the public object", { __OSTRAVANE__: {} }, true],
    ["the message entry", { __OSTRAVANE_IPC__: () => {} }, true],
    ["the internals", { __OSTRAVANE_INTERNALS__: { invoke: async () => null } }, true],
  ])("%s -> %s", (_name, globals, expected) => {
    vi.stubGlobal("window", globals);
    expect(isDesktopHost()).toBe(expected);
  });

  it("reads the globals again on every call", () => {
    const fakeWindow: Record<string, unknown> = {};
    vi.stubGlobal("window", fakeWindow);
    expect(isDesktopHost()).toBe(false);
    fakeWindow.__OSTRAVANE__ = {};
    expect(isDesktopHost()).toBe(true);
  });
});

describe("hostInvoke", () => {
  it("sends an absent argument object as {} and returns the host's answer", async () => {
    const invoke = vi.fn(async () => 42);
    vi.stubGlobal("window", { __OSTRAVANE_INTERNALS__: { invoke } });
    await expect(hostInvoke("settings_get")).resolves.toBe(42);
    expect(invoke).toHaveBeenCalledWith("settings_get", {});
  });

  it("rejects, without throwing, when only the public object is present", async () => {
    vi.stubGlobal("window", { __OSTRAVANE__: {} });
    const pending = hostInvoke("settings_get");
    await expect(pending).rejects.toBeInstanceOf(Error);
  });

  it("turns a host that throws synchronously into a rejection", async () => {
    vi.stubGlobal("window", {
      __OSTRAVANE_INTERNALS__: {
        invoke: () => {
          throw new Error("ipc gone");
        },
      },
    });
    await expect(hostInvoke("settings_get")).rejects.toThrow("ipc gone");
  });
});

describe("getCurrentWindow", () => {
  function fakeHost(answers: Record<string, unknown> = {}) {
    const invoke = vi.fn(async (command: string) => answers[command] ?? null);
    const unlisten = vi.fn(async () => {});
    const listen = vi.fn(async () => unlisten);
    vi.stubGlobal("window", { __OSTRAVANE_INTERNALS__: { invoke, listen, windowLabel: "main" } });
    return { invoke, listen, unlisten };
  }

  it.each([
    ["minimize", "plugin:window|minimize"],
    ["toggleMaximize", "plugin:window|toggle_maximize"],
    ["close", "plugin:window|close"],
    ["startDragging", "plugin:window|start_dragging"],
  ] as const)("%s invokes %s with the window label", async (operation, command) => {
    const { invoke } = fakeHost();
    await getCurrentWindow()[operation]();
    expect(invoke).toHaveBeenCalledWith(command, { label: "main" });
  });

  it.each([
    [true, true],
    [false, false],
    ["yes", false],
  ])("isMaximized answers %j as %s", async (answer, expected) => {
    fakeHost({ "plugin:window|is_maximized": answer });
    await expect(getCurrentWindow().isMaximized()).resolves.toBe(expected);
  });

  it("onResized listens to the resize event and hands back its unlisten", async () => {
    const { listen, unlisten } = fakeHost();
    const handler = vi.fn();
    const stop = await getCurrentWindow().onResized(handler);
    expect(listen).toHaveBeenCalledWith(WINDOW_RESIZED_EVENT, handler);
    await stop();
    expect(unlisten).toHaveBeenCalled();
  });

  it("every operation rejects in a plain browser", async () => {
    vi.stubGlobal("window", {});
    const win = getCurrentWindow();
    await expect(win.minimize()).rejects.toBeInstanceOf(Error);
    await expect(win.onResized(() => {})).rejects.toBeInstanceOf(Error);
  });
});
