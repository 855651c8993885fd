// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createEmptyProject } from "../../lib/model";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "../workspaceStore";
import type { ProjectPayload } from "../../lib/model";
import { importPartRows, upsertPart } from "../../lib/bridge";
import { StatusBar } from "./StatusBar";
import { LIBRARY_COUNT_BUSY_RETRY_MS } from "./useLibraryCount";

const toast = vi.hoisted(() => ({ error: vi.fn(), warning: vi.fn(), success: vi.fn() }));
vi.mock("sonner", () => ({ toast }));

function boardProject(thicknessMm: number): ProjectPayload {
  const project = createEmptyProject();
  project.board = {
    ...project.board,
    thicknessMm,
    stats: { width: 100, height: 50.5 },
    outlineLoops: [
      [
        { x: 0, y: 0, id: 0 },
        { x: 100, y: 0, id: 0 },
        { x: 100, y: 50.5, id: 0 },
        { x: 0, y: 50.5, id: 0 },
        { x: 0, y: 0, id: 0 },
      ],
    ],
  };
  return project;
}

function fakeHost(answer: (...call: unknown[]) => Promise<unknown>) {
  const invoke = vi.fn(answer);
  vi.stubGlobal("__OSTRAVANE_INTERNALS__", { invoke, listen: vi.fn() });
  return invoke;
}

beforeEach(() => {
  useWorkspaceStore.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("StatusBar", () => {
  it("shows only 'No project loaded' and 'Library empty' with no project and an empty library", async () => {
    const invoke = fakeHost(async () => []);
    render(<StatusBar />);
    const bar = screen.getByRole("status");
    await waitFor(() => expect(bar).toHaveTextContent("Library empty"));
    expect(bar.textContent).toBe("No project loadedLibrary empty");
    expect(invoke).toHaveBeenCalledWith("db_get_parts", { q: null });
    expect(bar).toHaveAttribute("aria-live", "polite");
  });

  it.each([
    ["an IDF board file", { sourceFormat: "idf" as const, sourceFileName: "board.emn" }, "board.emn", "board.emn"],
    ["an ODB++ archive with its path", { sourceFormat: "odb" as const, odbSourcePath: "/jobs/2026/board.tgz" }, "board.tgz", "/jobs/2026/board.tgz"],
  ])("shows the source of %s by its file name, cut when short of room and whole on hover", async (_name, metadata, importedName, whole) => {
    fakeHost(async () => []);
    const project = boardProject(1.6);
    project.metadata = metadata;
    useWorkspaceStore.setState({ pcbProject: project, importedFileName: importedName });
    render(<StatusBar />);
    const label = screen.getByTestId("status-source");
    expect(label).toHaveTextContent(/^board\.(emn|tgz)$/);
    expect(label).toHaveAttribute("title", whole);
    expect(label.parentElement).toHaveClass("truncate");
  });

  it("hides the library field when the library cannot be read (plain browser)", async () => {
    useWorkspaceStore.setState({ libraryCount: 12 });
    render(<StatusBar />);
    await waitFor(() => expect(useWorkspaceStore.getState().libraryCount).toBeNull());
    expect(screen.getByRole("status")).not.toHaveTextContent("Library");
  });

  it("drops a library answer that arrives after unmounting", async () => {
    let answer!: (parts: unknown[]) => void;
    fakeHost(() => new Promise((resolve) => (answer = resolve)));
    const { unmount } = render(<StatusBar />);
    unmount();
    await act(async () => answer([{}, {}]));
    expect(useWorkspaceStore.getState().libraryCount).toBeNull();
  });

  it("counts the library again after each change this page makes to it, the latest answer winning", async () => {
    const library: unknown[] = [];
    fakeHost(async (...call: unknown[]) => {
      const [command, args] = call as [string, { part?: unknown; rows?: string }];
      if (command === "db_upsert_part") library.push(args.part);
      if (command === "db_import_rows") library.push(...(args.rows ?? "").split("\n").filter(Boolean));
      if (command === "db_import_rows") throw new Error("disk full");
      return command === "db_get_parts" ? [...library] : null;
    });
    render(<StatusBar />);
    const bar = screen.getByRole("status");
    await waitFor(() => expect(bar).toHaveTextContent("Library empty"));
    await act(async () => void (await upsertPart({ partNumber: "A" })));
    await waitFor(() => expect(bar).toHaveTextContent("Library: 1 part"));
    // A failed import may still have written rows: counted as well.
    await act(async () => void (await importPartRows([{ partNumber: "B" }, { partNumber: "C" }]).catch(() => null)));
    await waitFor(() => expect(bar).toHaveTextContent("Library: 3 parts"));
  });

  it("keeps the count while the library is busy and asks again until it answers", async () => {
    vi.useFakeTimers();
    let busy = true;
    const invoke = fakeHost(async () => {
      if (busy) throw "database is locked";
      return [{}, {}];
    });
    useWorkspaceStore.setState({ libraryCount: 5 });
    render(<StatusBar />);
    await act(() => vi.advanceTimersByTimeAsync(LIBRARY_COUNT_BUSY_RETRY_MS));
    expect(invoke).toHaveBeenCalledTimes(2);
    expect(screen.getByRole("status")).toHaveTextContent("Library: 5 parts");
    expect(screen.getByRole("status")).toHaveTextContent("The library is busy…");
    busy = false;
    await act(() => vi.advanceTimersByTimeAsync(LIBRARY_COUNT_BUSY_RETRY_MS));
    expect(screen.getByRole("status")).toHaveTextContent("Library: 2 parts");
    expect(screen.getByRole("status")).not.toHaveTextContent("busy");
    await act(() => vi.advanceTimersByTimeAsync(10 * LIBRARY_COUNT_BUSY_RETRY_MS));
    expect(invoke).toHaveBeenCalledTimes(3);
  });

  it.each([
    ["a damaged file", 'Cannot open the library "/home/u/.ostravane/ostravane.db": file is not a database'],
    [
      "another program's database",
      '"/home/u/.ostravane/ostravane.db" is not a part library of this program (it has no parts or materials table, only orders), so it was left unchanged; choose another database folder in Tool > Option',
    ],
  ])("says in the bar why a library that cannot be read (%s) is not counted, until it answers", async (_case, reason) => {
    let broken = true;
    fakeHost(async (...call: unknown[]) => {
      if (call[0] !== "db_get_parts") return null;
      if (broken) throw reason;
      return [];
    });
    useWorkspaceStore.setState({ libraryCount: 4 });
    render(<StatusBar />);
    const said = await screen.findByTestId("status-library-failure");
    expect(said).toHaveTextContent(`The library could not be read: ${reason}`);
    expect(said).toHaveAttribute("title", `The library could not be read: ${reason}`);
    expect(screen.getByRole("status")).not.toHaveTextContent("Library: 4 parts");
    broken = false;
    await act(async () => void (await upsertPart({ partNumber: "A" })));
    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("Library empty"));
    expect(screen.queryByTestId("status-library-failure")).toBeNull();
  });

  it("says the library is busy at a start that has no count yet, instead of saying nothing", async () => {
    fakeHost(async () => {
      throw "database is locked";
    });
    render(<StatusBar />);
    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("The library is busy…"));
    expect(screen.getByRole("status")).not.toHaveTextContent("Library:");
  });

  it("shows the board size and the effective thickness", () => {
    useWorkspaceStore.getState().setPcbProject(boardProject(1.6));
    render(<StatusBar />);
    expect(screen.getByRole("status")).toHaveTextContent("W: 100.00");
    expect(screen.getByRole("status")).toHaveTextContent("H: 50.50");
    expect(screen.getByLabelText("PCB thickness in millimeters")).toHaveValue("1.6");
  });
});

describe("the thickness field", () => {
  const field = () => screen.getByLabelText("PCB thickness in millimeters") as HTMLInputElement;

  beforeEach(() => {
    useWorkspaceStore.getState().setPcbProject(boardProject(1.6));
  });

  it.each([
    ["Enter", "2{Enter}", 2, "2"],
    ["blur", "2.5", 2.5, "2.5"],
    ["a tiny positive value", "0.0004{Enter}", 0.0004, "0.0004"],
    ["62 mil, as the stackup editor and the dialogs show it", "1.5748{Enter}", 1.5748, "1.5748"],
  ])("commits on %s", async (_name, keys, stored, shown) => {
    const user = userEvent.setup();
    render(<StatusBar />);
    await user.clear(field());
    await user.type(field(), keys);
    if (!keys.includes("{Enter}")) await user.tab();
    expect(field()).not.toHaveFocus();
    const state = useWorkspaceStore.getState();
    expect(state.userThicknessMm).toBe(stored);
    expect(state.pcbProject?.board.thicknessMm).toBe(stored);
    expect(field().value).toBe(shown);
  });

  it.each([["0"], ["-1"], [""]])("refuses %j silently and shows the previous thickness", async (text) => {
    const user = userEvent.setup();
    const setUserThicknessMm = vi.fn();
    useWorkspaceStore.setState({ setUserThicknessMm });
    render(<StatusBar />);
    await user.clear(field());
    if (text) await user.type(field(), text);
    await user.tab();
    expect(setUserThicknessMm).not.toHaveBeenCalled();
    expect(field().value).toBe("1.6");
  });

  // The field hands the text as typed to the one reading of typed numbers, as the dialogs do.
  it.each([
    ["1,6", '"1,6" is not a number: write decimals with a point (1.6).'],
    ["1.6abc", '"1.6abc" is not a number.'],
    // A number, but no board's thickness: it would make a project no file can hold.
    ["150", "Board thickness must be a number from 0 to 100 mm"],
  ])("refuses %j with the reason and keeps the previous thickness", async (text, reason) => {
    const user = userEvent.setup();
    const setUserThicknessMm = vi.fn();
    useWorkspaceStore.setState({ setUserThicknessMm });
    toast.error.mockReset();
    render(<StatusBar />);
    await user.clear(field());
    await user.type(field(), text);
    await user.tab();
    expect(toast.error).toHaveBeenCalledWith("Invalid thickness", { description: reason });
    expect(setUserThicknessMm).not.toHaveBeenCalled();
    expect(field().value).toBe("1.6");
  });

  it("reads 0x10 as 16, as every number field does", async () => {
    const user = userEvent.setup();
    const setUserThicknessMm = vi.fn();
    useWorkspaceStore.setState({ setUserThicknessMm });
    render(<StatusBar />);
    await user.clear(field());
    await user.type(field(), "0x10{Enter}");
    expect(setUserThicknessMm).toHaveBeenCalledWith(16);
  });

  it("drops the typed text on Escape", async () => {
    const user = userEvent.setup();
    render(<StatusBar />);
    await user.clear(field());
    await user.type(field(), "3{Escape}");
    expect(field()).not.toHaveFocus();
    expect(field().value).toBe("1.6");
    expect(useWorkspaceStore.getState().userThicknessMm).toBeNull();
    expect(useWorkspaceStore.getState().pcbProject?.board.thicknessMm).toBe(1.6);
  });

  it("follows the store while not edited, but not while typing", async () => {
    const user = userEvent.setup();
    render(<StatusBar />);
    act(() => useWorkspaceStore.getState().setPcbProject(boardProject(0.8)));
    expect(field().value).toBe("0.8");
    await user.click(field());
    await user.clear(field());
    await user.type(field(), "9");
    act(() => useWorkspaceStore.getState().setPcbProject(boardProject(1.2)));
    expect(field().value).toBe("9");
  });
});
