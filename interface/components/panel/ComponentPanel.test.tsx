// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { ProjectPayload } from "../../lib/model";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "../workspaceStore";
import { testInstance, testPart, testProject } from "../../testSupport/model/testProjects";
import { useComponentPanel } from "../../pages/editor/useComponentPanel";
import { ComponentPanel } from "./ComponentPanel";
import { installPanelDocument } from "../../testSupport/panel/panelTestSetup";
import { readIdfFixture } from "../../fixtures.mjs";
import { buildIdfProject } from "../../lib/idf/importProject";
import { getParts } from "../../lib/bridge";
import { partRecordRow } from "../../testSupport/matching/testFixtures";
import { createLibrarySync, matchProjectToLibrary } from "../../lib/matching";
import type { PartRecord } from "../../lib/bridge/types";
import { StatusBar } from "../shell/StatusBar";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn() }));
vi.mock("sonner", () => ({ toast }));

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

  it("gives a power entered on the Part tab and written back to the part's instances, and so to Total Heat after a refresh", async () => {
    // StickHub_mm imported against an empty library: no part matched, every instance inactive, no power.
    const built = buildIdfProject({ emnText: readIdfFixture("StickHub_mm.emn"), emnFileName: "StickHub_mm.emn", empText: readIdfFixture("StickHub_mm.emp") });
    const library = new Map<string, PartRecord>();
    vi.stubGlobal("__OSTRAVANE_INTERNALS__", {
      invoke: vi.fn(async (command: string, args: Record<string, unknown>) => {
        if (command === "db_get_parts") return [...library.values()];
        if (command === "db_batch_get_parts") return (args.partNumbers as string[]).flatMap((n) => (library.has(n) ? [library.get(n)!] : []));
        if (command === "db_upsert_part") {
          const row = partRecordRow({ id: library.size + 1, ...(args.part as object) } as Partial<PartRecord>);
          library.set(row.partNumber, row);
          return row;
        }
        return [];
      }),
      windowLabel: "main",
      listen: vi.fn(async () => async () => {}),
    });
    act(() => {
      const store = useWorkspaceStore.getState();
      store.replaceProject(matchProjectToLibrary(built.project, []), null);
      store.setImportedFileName("StickHub_mm.emn");
    });
    render(
      <>
        <Pane />
        <StatusBar />
      </>,
    );
    const partNumber = "W3.000_L5.000_H1.200_C0.000";
    const ofPart = () => {
      const project = useWorkspaceStore.getState().pcbProject!;
      return Object.values(project.instances).filter((instance) => project.parts[instance.partId].partNumber === partNumber);
    };
    expect(ofPart()).toHaveLength(85);
    act(() => useWorkspaceStore.getState().setSelectedRefDes([ofPart()[0].refDes]));
    act(() => useWorkspaceStore.getState().setPrimaryRefDes(ofPart()[0].refDes));

    fireEvent.click(screen.getByRole("tab", { name: "Part" }));
    fireEvent.change(screen.getByLabelText("Power (W)"), { target: { value: "0.3" } });
    fireEvent.click(screen.getByRole("button", { name: "Update Part Library" }));
    await vi.waitFor(() => expect(toast.success).toHaveBeenCalledWith("Library Updated", { description: `Updated part ${partNumber} in library.` }));
    expect(library.get(partNumber)?.power).toBe(0.3);
    expect(new Set(ofPart().map((instance) => instance.powerDissipationW))).toEqual(new Set([0.3]));

    // Library > Refresh From Library: the part is in the library now, so its instances count.
    const sync = createLibrarySync({ getParts, getStore: useWorkspaceStore.getState, log: () => {}, toast });
    await act(() => sync.refreshFromLibrary());
    expect(new Set(ofPart().map((instance) => [instance.powerDissipationW, instance.active].join()))).toEqual(new Set(["0.3,true"]));
    expect(screen.getByRole("status")).toHaveTextContent("Total Heat: 25.500 W");
  });
});
