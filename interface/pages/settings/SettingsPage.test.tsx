// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsPage } from "./SettingsPage";

const DATA = "/home/u/.ostravane";

// A native side that keeps the database folder as the folder change does: a path naming
// a ".db" file becomes its folder, nothing (or blanks) the data folder.
const host = vi.hoisted(() => ({
  folder: null as string | null,
  failLoad: null as string | null,
  failSet: null as string | null,
  holdSet: null as Promise<void> | null,
}));

vi.mock("../../lib/bridge", () => {
  const view = () => ({
    activeProjectPath: null,
    databaseFileName: "ostravane.db",
    databasePath: host.folder ?? DATA,
    defaultDatabasePath: DATA,
    recentProjects: [],
    workspaceProjects: [],
  });
  return {
    getDbSettings: vi.fn(async () => {
      if (host.failLoad) throw host.failLoad;
      return view();
    }),
    setDbPath: vi.fn(async (path?: string | null) => {
      if (host.holdSet) await host.holdSet;
      if (host.failSet) throw host.failSet;
      const trimmed = path?.trim() ?? "";
      host.folder = trimmed === "" ? null : path!.replace(/[\\/][^\\/]*\.db$/i, "");
      return { ...view(), message: "Database path updated successfully" };
    }),
  };
});

const shell = vi.hoisted(() => ({ menubarProps: null as Record<string, unknown> | null }));
vi.mock("../../components/shell", () => ({
  AppShell: ({ children, menubarProps }: { children?: ReactNode; menubarProps?: Record<string, unknown> }) => {
    shell.menubarProps = menubarProps ?? null;
    return <main>{children}</main>;
  },
}));

const bridge = await import("../../lib/bridge");

const folderInput = () => screen.getByLabelText("Database folder path") as HTMLInputElement;
const rotationSelect = () => screen.getByLabelText("ODB rotation strategy") as HTMLSelectElement;
const button = (name: string) => screen.getByRole("button", { name });

async function renderLoaded() {
  render(<SettingsPage />);
  await waitFor(() => expect(folderInput()).not.toBeDisabled());
}

beforeEach(() => {
  Object.assign(host, { folder: null, failLoad: null, failSet: null, holdSet: null });
  localStorage.clear();
  vi.clearAllMocks();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("SettingsPage", () => {
  it("shows the data folder on a first start, with the file-name line", async () => {
    await renderLoaded();
    expect(screen.getByRole("heading", { name: "Settings" })).toBeInTheDocument();
    expect(folderInput()).toHaveValue(DATA);
    expect(folderInput()).toHaveAttribute("placeholder", DATA);
    expect(
      screen.getByText(`File name is fixed to ostravane.db; leave empty to use default folder: ${DATA}`),
    ).toBeInTheDocument();
  });

  it("keeps the fields disabled and the placeholder line while loading", async () => {
    let release = () => {};
    vi.mocked(bridge.getDbSettings).mockImplementationOnce(
      () =>
        new Promise((resolve) => {
          release = () => resolve({ databasePath: DATA, defaultDatabasePath: DATA } as never);
        }),
    );
    render(<SettingsPage />);
    expect(folderInput()).toBeDisabled();
    expect(folderInput()).toHaveAttribute("placeholder", "C:/Users/<you>/.ostravane");
    for (const name of ["Save", "Reset to Default", "Refresh"]) expect(button(name)).toBeDisabled();
    expect(screen.getByText(/default folder: \(loading\.\.\.\)$/)).toBeInTheDocument();
    release();
    await waitFor(() => expect(folderInput()).not.toBeDisabled());
  });

  it("saves a typed database file as its folder and shows the message", async () => {
    await renderLoaded();
    await userEvent.clear(folderInput());
    await userEvent.type(folderInput(), "D:\\Thermal\\lib.db");
    await userEvent.click(button("Save"));
    expect(await screen.findByRole("status")).toHaveTextContent("Database path updated successfully");
    expect(bridge.setDbPath).toHaveBeenCalledWith("D:\\Thermal\\lib.db");
    expect(folderInput()).toHaveValue("D:\\Thermal");
  });

  it("sends an empty input as null and blanks as typed", async () => {
    await renderLoaded();
    await userEvent.clear(folderInput());
    await userEvent.click(button("Save"));
    await screen.findByRole("status");
    expect(bridge.setDbPath).toHaveBeenLastCalledWith(null);
    await userEvent.type(folderInput(), "{Control>}a{/Control}  ");
    await userEvent.click(button("Save"));
    await waitFor(() => expect(bridge.setDbPath).toHaveBeenLastCalledWith("  "));
  });

  it("reads Saving... and disables the folder controls while a change runs", async () => {
    let release = () => {};
    host.holdSet = new Promise((resolve) => (release = resolve));
    await renderLoaded();
    await userEvent.click(button("Save"));
    expect(button("Saving...")).toBeDisabled();
    expect(folderInput()).toBeDisabled();
    release();
    expect(await screen.findByRole("button", { name: "Save" })).not.toBeDisabled();
  });

  it("keeps the typed text after a failed save and shows the error", async () => {
    await renderLoaded();
    host.failSet = "Not a directory (os error 20)";
    await userEvent.clear(folderInput());
    await userEvent.type(folderInput(), "/blocked/lib");
    await userEvent.click(button("Save"));
    expect(await screen.findByRole("alert")).toHaveTextContent("Save failed: Not a directory (os error 20)");
    expect(folderInput()).toHaveValue("/blocked/lib");
    expect(screen.queryByRole("status")).not.toBeInTheDocument();
  });

  it("resets to the data folder, and leaves the input empty when the reset fails", async () => {
    host.folder = "/elsewhere";
    await renderLoaded();
    expect(folderInput()).toHaveValue("/elsewhere");
    await userEvent.click(button("Reset to Default"));
    expect(await screen.findByRole("status")).toHaveTextContent("Database path updated successfully");
    expect(bridge.setDbPath).toHaveBeenCalledWith(null);
    expect(folderInput()).toHaveValue(DATA);

    host.failSet = "Permission denied (os error 13)";
    await userEvent.click(button("Reset to Default"));
    expect(await screen.findByRole("alert")).toHaveTextContent("Reset failed: Permission denied (os error 13)");
    expect(folderInput()).toHaveValue("");
  });

  it("reloads on Refresh and shows a failed load", async () => {
    await renderLoaded();
    host.folder = "/changed";
    await userEvent.click(button("Refresh"));
    await waitFor(() => expect(folderInput()).toHaveValue("/changed"));
    host.failLoad = "settings unreadable";
    await userEvent.click(button("Refresh"));
    expect(await screen.findByRole("alert")).toHaveTextContent("Load failed: settings unreadable");
  });

  it.each([
    ["cw", "remap", "Remap (360 - angle)"],
    ["raw", "original", "Original (ODB angle)"],
    ["xyz", "auto", "Auto (Recommended)"],
    [null, "auto", "Auto (Recommended)"],
  ])("shows a stored rotation %j as %s", async (stored, choice, label) => {
    if (stored !== null) localStorage.setItem("odbRotationModePreference", stored);
    await renderLoaded();
    expect(rotationSelect()).toHaveValue(choice);
    expect(rotationSelect().selectedOptions[0]).toHaveTextContent(label);
  });

  it("stores the rotation only on Save Rotation Setting", async () => {
    localStorage.setItem("odbRotationModePreference", "xyz");
    await renderLoaded();
    await userEvent.selectOptions(rotationSelect(), "Original (ODB angle)");
    expect(localStorage.getItem("odbRotationModePreference")).toBe("xyz");
    await userEvent.click(button("Save Rotation Setting"));
    expect(localStorage.getItem("odbRotationModePreference")).toBe("raw");
    expect(screen.getByRole("status")).toHaveTextContent("ODB rotation mode preference saved.");
  });

  it("shows a storage that refuses the rotation as its error", async () => {
    await renderLoaded();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("storage is full");
    });
    await userEvent.click(button("Save Rotation Setting"));
    expect(screen.getByRole("alert")).toHaveTextContent("Save failed: storage is full");
  });

  it("sets the menu bar's handlers: Clear reloads, the import and export actions are off", async () => {
    await renderLoaded();
    expect(typeof shell.menubarProps?.onNew).toBe("function");
    for (const key of ["onImport", "onImportOdb", "onExportIdf", "onExportOdb", "onExportCleanedEcxml",
      "onExportEcxml", "onExportExcel"]) {
      expect(shell.menubarProps?.[key]).toBeNull();
    }
    for (const key of ["onOpenProject", "onSaveProject", "onExportStepSolid", "onDiagnostics"]) {
      expect(shell.menubarProps).not.toHaveProperty(key);
    }
  });
});
