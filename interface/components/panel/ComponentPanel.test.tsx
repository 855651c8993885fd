// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { ProjectPayload } from "../../lib/model";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "../workspaceStore";
import { testInstance, testPart, testProject } from "../../lib/model/testProjects";
import { useComponentPanel } from "../../pages/editor/useComponentPanel";
import { ComponentPanel } from "./ComponentPanel";
import { installPanelDocument } from "./panelTestSetup";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn(), warning: vi.fn() } }));

/** The editor's left pane over the store, as the page wires it. */
function Pane() {
  return <ComponentPanel {...useComponentPanel().panelProps} />;
}

function board(partNumber: string): ProjectPayload {
  const base = testProject();
  const key = `${partNumber}::PKG`;
  const instances = Object.fromEntries(Array.from({ length: 40 }, (_, i) => [`${partNumber}${i + 1}`, testInstance(`${partNumber}${i + 1}`, key)]));
  return { ...base, parts: { [key]: testPart(partNumber) }, instances };
}

const group = (key: string) => document.querySelector<HTMLElement>(`[data-group="${key}"]`)!;
const openRows = () => document.querySelectorAll("[data-refdes]").length;
const scroller = () => screen.getByRole("grid", { name: "Components" });

beforeAll(installPanelDocument);
beforeEach(() => {
  useWorkspaceStore.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] });
  vi.stubGlobal("__OSTRAVANE_INTERNALS__", { invoke: vi.fn(async () => []), windowLabel: "main", listen: vi.fn(async () => async () => {}) });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("ComponentPanel", () => {
  it("starts a new board at the top of its list, with its groups closed and no search, and keeps them through edits", () => {
    act(() => useWorkspaceStore.getState().replaceProject(board("R"), null));
    render(<Pane />);
    fireEvent.click(group("R"));
    expect(openRows()).toBeGreaterThan(0);
    fireEvent.change(screen.getByPlaceholderText("Search components..."), { target: { value: "R" } });
    scroller().scrollTop = 400;

    // An edit of the same board keeps what the list shows.
    act(() => useWorkspaceStore.getState().setPcbProject({ ...useWorkspaceStore.getState().pcbProject!, instances: { ...board("R").instances } }));
    expect(screen.getByPlaceholderText("Search components...")).toHaveValue("R");
    expect(scroller().scrollTop).toBe(400);

    // A board imported or opened anew (here one with the same part numbers): the list starts
    // afresh, as the selection does.
    act(() => useWorkspaceStore.getState().replaceProject(board("R"), null));
    expect(screen.getByPlaceholderText("Search components...")).toHaveValue("");
    expect(scroller().scrollTop).toBe(0);
    expect(group("R")).toBeInTheDocument();
    expect(openRows()).toBe(0);
  });
});
