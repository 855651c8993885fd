// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WorkspaceProjectEntry } from "../../lib/bridge";
import { basename } from "../../lib/core/basename";
import { WorkspacePage } from "./WorkspacePage";

// A host that keeps files and the index in memory, as the native side would on disk.
const host = vi.hoisted(() => {
  const state = {
    files: new Set<string>(),
    index: [] as WorkspaceProjectEntry[],
    active: null as string | null,
    failDelete: new Set<string>(),
    holdDelete: null as Promise<void> | null,
    failLoad: null as string | null,
  };
  const entry = (path: string): WorkspaceProjectEntry => ({
    path,
    name: basename(path),
    lastOpenedAt: null,
    lastSavedAt: null,
    sourceFormat: null,
    notes: null,
    tags: [],
  });
  const list = () => state.index.map((item) => ({ ...item, tags: [...item.tags] }));
  return { state, entry, list };
});

vi.mock("../../lib/bridge", () => ({
  getDbSettings: vi.fn(async () => {
    if (host.state.failLoad) throw host.state.failLoad;
    return {
      activeProjectPath: host.state.active,
      databaseFileName: "ostravane.db",
      databasePath: "/home/u/.ostravane",
      defaultDatabasePath: "/home/u/.ostravane",
      recentProjects: [],
      workspaceProjects: host.list(),
    };
  }),
  pathExists: vi.fn(async (path: string) => host.state.files.has(path)),
  removeWorkspaceProject: vi.fn(async (path: string) => {
    host.state.index = host.state.index.filter((item) => item.path !== path);
    if (host.state.active === path) host.state.active = null;
    return host.list();
  }),
  setActiveProjectPath: vi.fn(async (path?: string | null) => {
    host.state.active = path ?? null;
    return host.state.active;
  }),
  touchWorkspaceProject: vi.fn(async (path: string, reason: string) => {
    let found = host.state.index.find((item) => item.path === path);
    if (!found) {
      found = host.entry(path);
      host.state.index.push(found);
    }
    if (reason === "saved") found.lastSavedAt = "2";
    else found.lastOpenedAt = "2";
    return host.list();
  }),
  updateWorkspaceProjectMetadata: vi.fn(
    async (path: string, sourceFormat: string | null, notes: string | null, tags: string[]) => {
      if (sourceFormat === "explode") throw "Permission denied (os error 13)";
      const found = host.state.index.find((item) => item.path === path);
      if (found) Object.assign(found, { sourceFormat, notes, tags });
      return host.list();
    },
  ),
  copyFile: vi.fn(async (source: string, dest: string) => {
    if (!host.state.files.has(source)) throw "Source file does not exist";
    host.state.files.add(dest);
    return null;
  }),
  moveFile: vi.fn(async (source: string, dest: string) => {
    if (!host.state.files.delete(source)) throw "Source file does not exist";
    host.state.files.add(dest);
    return null;
  }),
  deleteFile: vi.fn(async (path: string) => {
    if (host.state.holdDelete) await host.state.holdDelete;
    if (host.state.failDelete.has(path)) throw "Permission denied (os error 13)";
    host.state.files.delete(path);
    return null;
  }),
}));

const shell = vi.hoisted(() => ({ menubarProps: null as Record<string, unknown> | null }));
vi.mock("../../components/shell", () => ({
  AppShell: ({ children, menubarProps }: { children?: ReactNode; menubarProps?: Record<string, unknown> }) => {
    shell.menubarProps = menubarProps ?? null;
    return <main>{children}</main>;
  },
}));

const bridge = await import("../../lib/bridge");

function EditorProbe() {
  const location = useLocation();
  return <div data-testid="editor">{location.pathname + location.search}</div>;
}

function renderPage() {
  return render(
    <MemoryRouter initialEntries={["/workspace"]}>
      <Routes>
        <Route path="/workspace" element={<WorkspacePage />} />
        <Route path="/" element={<EditorProbe />} />
      </Routes>
    </MemoryRouter>,
  );
}

function seed(paths: string[], options: { missing?: string[]; active?: string } = {}) {
  host.state.index = paths.map((path) => host.entry(path));
  host.state.files = new Set(paths.filter((path) => !options.missing?.includes(path)));
  host.state.active = options.active ?? null;
}

function rowOf(name: string): HTMLElement {
  const row = screen.getAllByTestId("workspace-row").find((item) => within(item).queryByText(name, { exact: true }));
  if (!row) throw new Error(`no row ${name}`);
  return row;
}

async function loaded() {
  await waitFor(() => expect(screen.queryByText("Loading...")).not.toBeInTheDocument());
}

beforeEach(() => {
  host.state.failDelete = new Set();
  host.state.holdDelete = null;
  host.state.failLoad = null;
  vi.clearAllMocks();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("WorkspacePage", () => {
  it("shows Loading... and then each row with its facts", async () => {
    seed(["\\\\?\\C:\\p\\a.ovproj", "/home/u/b.ovproj"]);
    Object.assign(host.state.index[0], { sourceFormat: "odb", tags: ["power", "cpu"], notes: "main board" });
    renderPage();
    expect(screen.getByText("Loading...")).toBeInTheDocument();
    await loaded();
    const a = rowOf("a.ovproj");
    expect(within(a).getByText("C:\\p\\a.ovproj")).toBeInTheDocument();
    expect(within(a).getByText("Source: odb | Tags: power, cpu")).toBeInTheDocument();
    expect(within(a).getByText("Notes: main board")).toBeInTheDocument();
    const b = rowOf("b.ovproj");
    expect(within(b).getByText("Source: - | Tags: -")).toBeInTheDocument();
    expect(within(b).queryByText(/^Notes:/)).not.toBeInTheDocument();
    expect(screen.getByText("0 selected")).toBeInTheDocument();
  });

  it("shows the empty index without a selection bar, and a failed load as the message", async () => {
    seed([]);
    renderPage();
    await loaded();
    expect(screen.getByText("No workspace projects yet.")).toBeInTheDocument();
    expect(screen.queryByText("Select All")).not.toBeInTheDocument();

    host.state.failLoad = "disk on fire";
    await userEvent.click(screen.getByRole("button", { name: "Refresh" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Failed to load workspace projects: disk on fire");
  });

  it("sets the menu bar's handlers: Clear reloads, the project actions are off", async () => {
    seed([]);
    renderPage();
    await loaded();
    expect(typeof shell.menubarProps?.onNew).toBe("function");
    for (const key of ["onImport", "onImportOdb", "onOpenProject", "onSaveProject", "onExportIdf", "onExportOdb",
      "onExportCleanedEcxml", "onExportEcxml", "onExportStepSolid", "onExportExcel"]) {
      expect(shell.menubarProps?.[key]).toBeNull();
    }
  });

  it("opens a present project in the editor", async () => {
    seed(["/home/u/my board.ovproj"]);
    renderPage();
    await loaded();
    await userEvent.click(within(rowOf("my board.ovproj")).getByRole("button", { name: "Open" }));
    expect(await screen.findByTestId("editor")).toHaveTextContent("/?project=%2Fhome%2Fu%2Fmy%20board.ovproj");
  });

  it("drops a project whose file is gone, clearing the active path", async () => {
    seed(["/p/a.ovproj", "/p/b.ovproj"], { missing: ["/p/a.ovproj"], active: "/p/a.ovproj" });
    renderPage();
    await loaded();
    await userEvent.click(within(rowOf("a.ovproj")).getByRole("button", { name: "Open" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Project file no longer exists and was removed from the workspace index.",
    );
    expect(screen.queryByText("a.ovproj")).not.toBeInTheDocument();
    expect(bridge.setActiveProjectPath).toHaveBeenCalledWith(null);
    expect(host.state.active).toBeNull();
  });

  it("edits metadata, and keeps the editor open when saving fails", async () => {
    seed(["/p/a.ovproj"]);
    Object.assign(host.state.index[0], { sourceFormat: "idf", tags: ["x", "y"] });
    renderPage();
    await loaded();
    await userEvent.click(within(rowOf("a.ovproj")).getByRole("button", { name: "Metadata" }));
    expect(screen.getByText("Edit Workspace Metadata")).toBeInTheDocument();
    const format = screen.getByPlaceholderText("idf / odb / unknown");
    const tags = screen.getByPlaceholderText("critical, power, cpu");
    expect(format).toHaveValue("idf");
    expect(tags).toHaveValue("x, y");
    expect(screen.getByPlaceholderText("Project note")).toHaveValue("");

    await userEvent.clear(format);
    await userEvent.type(format, "explode");
    await userEvent.click(screen.getByRole("button", { name: "Save Metadata" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Failed to save metadata: Permission denied (os error 13)");
    expect(screen.getByText("Edit Workspace Metadata")).toBeInTheDocument();

    await userEvent.clear(format);
    await userEvent.type(format, "odb");
    await userEvent.clear(tags);
    await userEvent.type(tags, " a ,, b ");
    await userEvent.click(screen.getByRole("button", { name: "Save Metadata" }));
    await waitFor(() => expect(screen.queryByText("Edit Workspace Metadata")).not.toBeInTheDocument());
    expect(bridge.updateWorkspaceProjectMetadata).toHaveBeenLastCalledWith("/p/a.ovproj", "odb", null, ["a", "b"]);
    expect(within(rowOf("a.ovproj")).getByText("Source: odb | Tags: a, b")).toBeInTheDocument();

    await userEvent.click(within(rowOf("a.ovproj")).getByRole("button", { name: "Metadata" }));
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByText("Edit Workspace Metadata")).not.toBeInTheDocument();
    expect(bridge.updateWorkspaceProjectMetadata).toHaveBeenCalledTimes(2);
  });

  it("duplicates beside the original under the suggested name", async () => {
    seed(["/p/board.OVPROJ"]);
    const prompt = vi.spyOn(window, "prompt").mockReturnValue("board_copy.ovproj");
    renderPage();
    await loaded();
    await userEvent.click(within(rowOf("board.OVPROJ")).getByRole("button", { name: "Duplicate" }));
    await waitFor(() => expect(screen.getByText("board_copy.ovproj")).toBeInTheDocument());
    expect(prompt).toHaveBeenCalledWith("Duplicate as", "board_copy.ovproj");
    expect(bridge.copyFile).toHaveBeenCalledWith("/p/board.OVPROJ", "/p/board_copy.ovproj");
    expect(bridge.touchWorkspaceProject).toHaveBeenCalledWith("/p/board_copy.ovproj", "saved");
  });

  it.each([
    ["sub/copy", 'Failed to duplicate project: "sub/copy" is not a file name: folder separators are not allowed'],
    ["..", 'Failed to duplicate project: ".." is not a file name'],
    ["taken", 'Failed to duplicate project: "/p/taken.ovproj" already exists'],
  ])("refuses to duplicate as %s", async (answer, text) => {
    seed(["/p/a.ovproj", "/p/taken.ovproj"]);
    vi.spyOn(window, "prompt").mockReturnValue(answer);
    renderPage();
    await loaded();
    await userEvent.click(within(rowOf("a.ovproj")).getByRole("button", { name: "Duplicate" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(text);
    expect(bridge.copyFile).not.toHaveBeenCalled();
  });

  it.each([[null], [""], ["   "]])("does nothing when the duplicate prompt answers %j", async (answer) => {
    seed(["/p/a.ovproj"]);
    vi.spyOn(window, "prompt").mockReturnValue(answer);
    renderPage();
    await loaded();
    await userEvent.click(within(rowOf("a.ovproj")).getByRole("button", { name: "Duplicate" }));
    expect(bridge.pathExists).not.toHaveBeenCalled();
    expect(bridge.copyFile).not.toHaveBeenCalled();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("renames the file, its entry and the active path", async () => {
    seed(["\\\\?\\C:\\p\\a.ovproj"], { active: "\\\\?\\C:\\p\\a.ovproj" });
    const prompt = vi.spyOn(window, "prompt").mockReturnValue(" b ");
    renderPage();
    await loaded();
    await userEvent.click(within(rowOf("a.ovproj")).getByRole("button", { name: "Rename" }));
    await waitFor(() => expect(screen.getByText("b.ovproj")).toBeInTheDocument());
    expect(prompt).toHaveBeenCalledWith("Rename project file", "a.ovproj");
    expect(bridge.moveFile).toHaveBeenCalledWith("\\\\?\\C:\\p\\a.ovproj", "\\\\?\\C:\\p\\b.ovproj");
    expect(bridge.removeWorkspaceProject).toHaveBeenCalledWith("\\\\?\\C:\\p\\a.ovproj");
    expect(bridge.setActiveProjectPath).toHaveBeenCalledWith("\\\\?\\C:\\p\\b.ovproj");
    expect(screen.queryByText("a.ovproj")).not.toBeInTheDocument();
  });

  it.each([
    ["a.ovproj", null],
    ["a", null],
    ["taken", 'Failed to rename project: "/p/taken.ovproj" already exists'],
    ["../a", 'Failed to rename project: "../a" is not a file name: folder separators are not allowed'],
  ])("does not rename to %s", async (answer, text) => {
    seed(["/p/a.ovproj", "/p/taken.ovproj"]);
    vi.spyOn(window, "prompt").mockReturnValue(answer);
    renderPage();
    await loaded();
    await userEvent.click(within(rowOf("a.ovproj")).getByRole("button", { name: "Rename" }));
    if (text) expect(await screen.findByRole("alert")).toHaveTextContent(text);
    else expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(bridge.moveFile).not.toHaveBeenCalled();
    expect(host.state.files.has("/p/taken.ovproj")).toBe(true);
  });

  it("deletes one present file after its confirmation", async () => {
    seed(["/p/a.ovproj", "/p/b.ovproj"], { active: "/p/a.ovproj" });
    renderPage();
    await loaded();
    await userEvent.click(within(rowOf("a.ovproj")).getByRole("checkbox"));
    await userEvent.click(within(rowOf("a.ovproj")).getByRole("button", { name: "Delete" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(within(dialog).getByText("Delete project file?")).toBeInTheDocument();
    expect(
      within(dialog).getByText(
        "This will permanently delete the project file from disk and remove it from the workspace index.",
      ),
    ).toBeInTheDocument();
    expect(within(dialog).getByText("/p/a.ovproj")).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument());
    expect(bridge.deleteFile).toHaveBeenCalledWith("/p/a.ovproj");
    expect(host.state.files.has("/p/a.ovproj")).toBe(false);
    expect(screen.queryByText("a.ovproj")).not.toBeInTheDocument();
    expect(screen.getByText("0 selected")).toBeInTheDocument();
    expect(host.state.active).toBeNull();
  });

  it("removes a stale entry without deleting anything, and Cancel closes the confirmation", async () => {
    seed(["/p/a.ovproj"], { missing: ["/p/a.ovproj"] });
    renderPage();
    await loaded();
    const remove = async () => {
      await userEvent.click(within(rowOf("a.ovproj")).getByRole("button", { name: "Delete" }));
      return screen.findByRole("alertdialog");
    };
    let dialog = await remove();
    expect(within(dialog).getByText("Remove stale workspace entry?")).toBeInTheDocument();
    expect(within(dialog).getByText("The project file is already missing. Remove its stale workspace entry?")).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    expect(bridge.removeWorkspaceProject).not.toHaveBeenCalled();

    dialog = await remove();
    await userEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(screen.getByText("No workspace projects yet.")).toBeInTheDocument());
    expect(bridge.deleteFile).not.toHaveBeenCalled();
  });

  it("deletes the selection, goes on past a failure and counts it", async () => {
    seed(["/p/a.ovproj", "/p/b.ovproj", "/p/c.ovproj", "/p/d.ovproj"], { active: "/p/c.ovproj" });
    host.state.failDelete = new Set(["/p/b.ovproj"]);
    renderPage();
    await loaded();
    expect(screen.getByRole("button", { name: "Delete Selected" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Clear Selection" })).toBeDisabled();
    for (const name of ["a.ovproj", "b.ovproj", "c.ovproj"]) {
      await userEvent.click(within(rowOf(name)).getByRole("checkbox"));
    }
    expect(screen.getByText("3 selected")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Delete Selected" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(within(dialog).getByText("Delete selected projects?")).toBeInTheDocument();
    expect(
      within(dialog).getByText(
        "Delete 3 selected project files and remove them from the workspace index. This cannot be undone.",
      ),
    ).toBeInTheDocument();
    expect(within(dialog).getByText("/p/b.ovproj")).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Failed to delete 1 project(s).");
    await waitFor(() => expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument());
    expect(screen.queryByText("a.ovproj")).not.toBeInTheDocument();
    expect(screen.getByText("b.ovproj")).toBeInTheDocument();
    expect(screen.queryByText("c.ovproj")).not.toBeInTheDocument();
    expect(screen.getByText("d.ovproj")).toBeInTheDocument();
    expect(screen.getByText("0 selected")).toBeInTheDocument();
    expect(host.state.active).toBeNull();
  });

  it("selects all or none, and locks the rows while a bulk delete runs", async () => {
    seed(["/p/a.ovproj", "/p/b.ovproj"]);
    let release = () => {};
    host.state.holdDelete = new Promise<void>((resolve) => {
      release = resolve;
    });
    renderPage();
    await loaded();
    const selectAll = screen.getByRole("checkbox", { name: "Select All" });
    await userEvent.click(selectAll);
    expect(screen.getByText("2 selected")).toBeInTheDocument();
    await userEvent.click(selectAll);
    expect(screen.getByText("0 selected")).toBeInTheDocument();
    await userEvent.click(selectAll);

    await userEvent.click(screen.getByRole("button", { name: "Delete Selected" }));
    const dialog = await screen.findByRole("alertdialog");
    await userEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(within(dialog).getByRole("button", { name: "Cancel" })).toBeDisabled());
    expect(within(dialog).getByRole("button", { name: "Delete" })).toBeDisabled();
    // The page behind the modal confirmation is hidden from the accessibility tree.
    expect(screen.getByRole("button", { name: "Refresh", hidden: true })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Delete Selected", hidden: true })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Clear Selection", hidden: true })).toBeDisabled();
    expect(selectAll).toBeDisabled();
    for (const name of ["Open", "Metadata", "Duplicate", "Rename", "Delete"]) {
      expect(within(rowOf("a.ovproj")).getByRole("button", { name, hidden: true })).toBeDisabled();
    }
    expect(within(rowOf("a.ovproj")).getByRole("checkbox", { hidden: true })).toBeDisabled();
    await userEvent.keyboard("{Escape}");
    expect(screen.getByRole("alertdialog")).toBeInTheDocument();

    release();
    await waitFor(() => expect(screen.getByText("No workspace projects yet.")).toBeInTheDocument());
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
  });
});
