// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import * as Tooltip from "@radix-ui/react-tooltip";
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { readFileSync } from "node:fs";
import { fixturePath, readIdfFixture } from "../../fixtures.mjs";
import {
  selectIdfFiles,
  selectLoadedOdbArchive,
  selectOdbSession,
} from "../../lib/model";
import { serializeOvprojDocument } from "../../testSupport/model/testOvprojText";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "../../components/workspaceStore";
import { testProject } from "../../testSupport/model/testProjects";
import type { IdfBuildRequest } from "../../lib/idf/idfBuildWorkerProtocol";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }));
vi.mock("sonner", () => ({ toast }));
// The board views draw on a canvas, which this document has not.
vi.mock("../../components/editor/BoardView2d", () => ({ BoardView2d: () => <div data-testid="board-view-2d" /> }));

const { EditorPage } = await import("./EditorPage");
// The menu bar's own export handlers, registered as the program registers them.
await import("../../app/shellServices");
const { handleOdbPreviewMessage } = await import("../../lib/odb");
const { answerIdfBuildRequest } = await import("../../lib/idf/idfBuildWorkerProtocol");
const { createFeatureExportHandler } = await import("../../lib/export/featureExportWorkerProtocol");
const { serveDeflate } = await import("../../lib/export/cellTableDeflate");

/** A module worker stand-in: the real preview handler, run on this thread. */
class InlinePreviewWorker {
  static created = 0;
  private listeners: Array<(event: unknown) => void> = [];
  // The page's other workers (the IDF import's, the exports' and their deflater) answer here too, and are not counted.
  private readonly script: string;
  private exports: ReturnType<typeof createFeatureExportHandler> | null = null;
  constructor(script?: URL | string) {
    this.script = String(script ?? "");
    if (!/idfBuild|featureExports|cellTableDeflate/.test(this.script)) InlinePreviewWorker.created += 1;
  }
  postMessage(message: unknown) {
    const answer = (data: unknown) => this.listeners.forEach((listener) => listener({ type: "message", data }));
    if (this.script.includes("idfBuild.worker")) {
      setTimeout(() => answer(answerIdfBuildRequest(message as IdfBuildRequest)), 0);
      return;
    }
    if (this.script.includes("featureExports.worker")) {
      this.exports ??= createFeatureExportHandler(answer);
      void this.exports(message as Parameters<NonNullable<typeof this.exports>>[0]);
      return;
    }
    if (this.script.includes("cellTableDeflate.worker")) {
      serveDeflate((message as { port: Parameters<typeof serveDeflate>[0] }).port);
      return;
    }
    void handleOdbPreviewMessage(message, answer);
  }
  terminate() {}
  addEventListener(type: string, listener: (event: unknown) => void) {
    if (type === "message") this.listeners.push(listener);
  }
}

// The document's address is not a file here: the folder comes from the module's own path.
const files: Record<string, string> = {};

// The host's events by name. The page hears downloads once per run, so the latest listener counts.
const hostListeners = new Map<string, (payload: unknown) => void>();
// The host's side of a download: each link the page clicks to download lands whole at once.
function answerDownloads(event: Event) {
  const link = event.target;
  if (!(link instanceof HTMLAnchorElement) || !link.download) return;
  const path = `/home/u/Downloads/${link.download}`;
  hostListeners.get("download-destination")?.({ suggestedName: link.download, path });
  hostListeners.get("download-end")?.({ suggestedName: link.download, path, failure: null });
}

beforeAll(() => {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
  URL.createObjectURL ??= () => "blob:test";
  URL.revokeObjectURL ??= () => {};
  document.addEventListener("click", answerDownloads, true);
});

/** A desktop host over in-memory files, an empty part library and a log. */
function installHost(library: Record<string, unknown>[] = []) {
  const log: string[] = [];
  let activeProjectPath: string | null = null;
  const invoke = vi.fn(async (command: string, args: Record<string, unknown>) => {
    switch (command) {
      case "settings_get":
        return { databasePath: "/db", defaultDatabasePath: "/home/u/.ostravane", activeProjectPath };
      case "fs_pick_emn_file":
        return "/boards/StickHub_mm.emn";
      case "fs_read_text_file":
        if (!(String(args.path) in files)) throw "No such file or directory (os error 2)";
        return files[String(args.path)];
      case "fs_read_binary_file": {
        if (!(String(args.path) in files)) throw "No such file or directory (os error 2)";
        const bytes = new TextEncoder().encode(files[String(args.path)]);
        return btoa(Array.from(bytes, (byte) => String.fromCharCode(byte)).join(""));
      }
      case "fs_path_exists":
        return String(args.path) in files;
      case "fs_write_text_file":
        files[String(args.path)] = String(args.content);
        return null;
      case "db_get_parts":
        return library.map((record, index) => ({ id: index + 1, createdAt: "", updatedAt: "", ...record }));
      case "fs_get_downloads_dir":
        return "/home/u/Downloads";
      case "fs_append_log":
        log.push(`[${args.level}] ${args.message}`);
        return null;
      case "settings_set_active_project_path":
        activeProjectPath = (args.path as string | null) ?? null;
        return activeProjectPath;
      case "plugin:window|is_maximized":
        return false;
      case "fs_pick_ovproj_file":
        return "/db/other.ovproj";
      case "fs_pick_step_save_path":
        return `/out/${String(args.defaultFileName)}`;
      case "export_step_solid_from_project":
        return null;
      default:
        return [];
    }
  });
  const listen = vi.fn(async (event: string, handler: (payload: unknown) => void) => {
    hostListeners.set(event, handler);
    return async () => {};
  });
  vi.stubGlobal("__OSTRAVANE_INTERNALS__", { invoke, windowLabel: "main", listen });
  return { invoke, log, library, activeProjectPath: () => activeProjectPath };
}

function renderPage() {
  return render(
    <Tooltip.Provider>
      <MemoryRouter initialEntries={["/"]}>
        <EditorPage />
      </MemoryRouter>
    </Tooltip.Provider>,
  );
}

// Menus are driven with the keyboard: in this document every element sits at 0,0, inside
// the split panes' hit area for their resize handle, which takes the pointer.
async function openMenu(user: ReturnType<typeof userEvent.setup>, menu: string) {
  screen.getByRole("menuitem", { name: menu }).focus();
  await user.keyboard("{Enter}");
  return screen.findByRole("menu");
}

async function choose(user: ReturnType<typeof userEvent.setup>, menu: string, item: string) {
  await openMenu(user, menu);
  const entry = await screen.findByRole("menuitem", { name: item });
  entry.focus();
  await user.keyboard("{Enter}");
}

async function importStickHub(user: ReturnType<typeof userEvent.setup>) {
  await choose(user, "File", "Import IDF...");
  await waitFor(() => expect(useWorkspaceStore.getState().importedFileName).toBe("StickHub_mm.emn"));
}

beforeEach(() => {
  useWorkspaceStore.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] });
  for (const key of Object.keys(files)) delete files[key];
  files["/boards/StickHub_mm.emn"] = readIdfFixture("StickHub_mm.emn");
  files["/boards/StickHub_mm.emp"] = readIdfFixture("StickHub_mm.emp");
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(async () => {
  cleanup();
  // Leaving the page writes a pending autosave: let it reach the host before the host goes.
  await new Promise((done) => setTimeout(done, 50));
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  for (const fn of Object.values(toast)) fn.mockClear();
});

describe("EditorPage", () => {
  it("before any import: saves disabled, imports and Open enabled; Diagnostics shows the placeholder", async () => {
    installHost();
    const user = userEvent.setup();
    renderPage();
    expect(screen.getByTestId("board-view-2d")).toBeInTheDocument();
    await openMenu(user, "File");
    for (const name of ["Save Project...", "Save Project As..."]) expect(await screen.findByRole("menuitem", { name })).toHaveAttribute("data-disabled");
    for (const name of ["Clear", "Import IDF...", "Open Project..."]) expect(screen.getByRole("menuitem", { name })).not.toHaveAttribute("data-disabled");
    await user.keyboard("{Escape}");

    await choose(user, "Tool", "Diagnostics");
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Diagnostics", { selector: "h2" })).toBeInTheDocument();
    expect(within(dialog).getByText("0 issue(s): 0 info, 0 warning(s), 0 error(s)")).toBeInTheDocument();
    expect(within(dialog).getByText("No diagnostics available yet")).toBeInTheDocument();
    expect(within(dialog).getByText("No diagnostics issues.")).toBeInTheDocument();
  });

  it("before any import, every Tool export is offered alike and says that there is nothing to export", async () => {
    installHost();
    const user = userEvent.setup();
    renderPage();
    await openMenu(user, "Tool");
    const exports = (await screen.findAllByRole("menuitem")).filter((item) => item.textContent?.startsWith("Export "));
    const labels = exports.map((item) => item.textContent ?? "");
    expect(labels).toHaveLength(8);
    for (const item of exports) expect(item).not.toHaveAttribute("data-disabled");
    await user.keyboard("{Escape}");
    for (const label of labels) {
      toast.error.mockClear();
      await choose(user, "Tool", label);
      await waitFor(() => expect([label, toast.error.mock.calls]).toEqual([label, [["Nothing to export", { description: expect.stringMatching(/^No project data available/) }]]]));
      expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    }
  });

  it("imports a board from the menu, then shows that import's IDF diagnostics and exports them", async () => {
    const host = installHost();
    const user = userEvent.setup();
    renderPage();
    await importStickHub(user);
    expect(Object.keys(useWorkspaceStore.getState().pcbProject?.instances ?? {})).toHaveLength(86);
    await waitFor(() => expect(host.log).toContain("[success] IDF Parsed: Found 86 components"));
    // The sync after the import finds the project as the import matched it: nothing to tell.
    await waitFor(() => expect(host.log.filter((line) => line.includes("[Library] Synced"))).toHaveLength(1));
    expect(toast.warning).not.toHaveBeenCalledWith("The part library changed this project", expect.anything());

    await choose(user, "Tool", "Diagnostics");
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("IDF Diagnostics")).toBeInTheDocument();
    expect(within(dialog).getByText("StickHub_mm.emn")).toBeInTheDocument();
    expect(within(dialog).getByText("86 components")).toBeInTheDocument();
    await user.click(within(dialog).getByRole("button", { name: "Export JSON" }));
    await waitFor(() =>
      expect(toast.success).toHaveBeenCalledWith(
        "JSON export complete",
        expect.objectContaining({
          description: "StickHub_mm_diagnostics.json download started. Path: /home/u/Downloads",
          action: expect.objectContaining({ label: "Open folder" }),
        }),
      ),
    );
    expect(host.log).toContain("[success] Diagnostics report exported: StickHub_mm_diagnostics.json");
  });

  it("imports an ODB++ archive from the menu through its worker and shows the ODB diagnostics by itself", async () => {
    const host = installHost();
    vi.stubGlobal("Worker", InlinePreviewWorker);
    localStorage.setItem("odbRotationModePreference", "cw");
    const user = userEvent.setup();
    renderPage();
    const input = screen.getByTestId("odb-archive-input") as HTMLInputElement;
    expect(input.accept).toBe(".zip,.tgz,.tar.gz");
    const click = vi.spyOn(input, "click");
    await choose(user, "File", "Import ODB++...");
    expect(click).toHaveBeenCalled();
    const bytes = readFileSync(fixturePath("odb/altium_stage.zip"));
    await user.upload(input, new File([bytes], "altium_stage.zip"));
    expect(input.value).toBe("");
    const dialog = await screen.findByRole("dialog", {}, { timeout: 5000 });
    expect(within(dialog).getByText("ODB Diagnostics")).toBeInTheDocument();
    expect(within(dialog).getByText("altium_stage.zip")).toBeInTheDocument();
    expect(within(dialog).getByText("94 components")).toBeInTheDocument();
    expect(within(dialog).getByText("Remap (360 - angle)")).toBeInTheDocument();
    expect(within(dialog).getByText("DRILL_HOLES_MISSING")).toBeInTheDocument();
    const state = useWorkspaceStore.getState();
    expect(state).toMatchObject({ importedFileName: "altium_stage.zip", isProcessing: false });
    expect(state.pcbProject?.instances.J3?.rotation).toBe(90);
    expect(InlinePreviewWorker.created).toBe(1);
    await waitFor(() => expect(host.log).toContain("[success] ODB++ preview: 94 components loaded"));

    await user.click(within(dialog).getByRole("button", { name: "Export JSON" }));
    await waitFor(() => expect(host.log).toContain("[success] Diagnostics report exported: altium_stage_diagnostics.json"));
    await user.keyboard("{Escape}");
    await choose(user, "Tool", "Diagnostics");
    expect(within(await screen.findByRole("dialog")).getByText("ODB Diagnostics")).toBeInTheDocument();
    localStorage.removeItem("odbRotationModePreference");
  }, 30_000);

  describe("the ODB++ archive belongs to the project imported from it", () => {
    async function importAltium(user: ReturnType<typeof userEvent.setup>) {
      const input = screen.getByTestId("odb-archive-input") as HTMLInputElement;
      await user.upload(input, new File([readFileSync(fixturePath("odb/altium_stage.zip"))], "altium_stage.zip"));
      await screen.findByRole("dialog", {}, { timeout: 5000 });
      await user.keyboard("{Escape}");
      await waitFor(() => expect(useWorkspaceStore.getState()).toMatchObject({ importedFileName: "altium_stage.zip", isProcessing: false }));
      const archive = selectLoadedOdbArchive(useWorkspaceStore.getState());
      expect(archive?.name).toBe("altium_stage.zip");
      return archive!;
    }

    async function exportOdbOffered(user: ReturnType<typeof userEvent.setup>): Promise<boolean> {
      await openMenu(user, "Tool");
      const offered = !(await screen.findByRole("menuitem", { name: "Export ODB++" })).hasAttribute("data-disabled");
      await user.keyboard("{Escape}");
      return offered;
    }

    /** Export ODB++ is offered, and says why there is no archive to rewrite. */
    async function exportOdbRefused(user: ReturnType<typeof userEvent.setup>, boardName: string) {
      expect(await exportOdbOffered(user)).toBe(true);
      toast.error.mockClear();
      await choose(user, "Tool", "Export ODB++");
      const reason = `Export ODB++ rewrites the ODB++ archive a project was imported from; ${boardName} is an IDF board, which has none. Every other export takes it.`;
      await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Nothing to export", { description: reason }));
    }

    it("an IDF board imported after it neither re-exports the archive nor maps its features", async () => {
      const host = installHost();
      vi.stubGlobal("Worker", InlinePreviewWorker);
      const user = userEvent.setup();
      renderPage();
      const archive = await importAltium(user);
      expect(await exportOdbOffered(user)).toBe(true);
      const read = vi.spyOn(archive, "arrayBuffer");

      await importStickHub(user);
      const state = useWorkspaceStore.getState();
      expect(selectLoadedOdbArchive(state)).toBeNull();
      expect(selectIdfFiles(state)?.emnFileName).toBe("StickHub_mm.emn");
      await exportOdbRefused(user, "StickHub_mm.emn");
      await choose(user, "Tool", "Export Layer Material Map");
      await waitFor(() => expect(host.log).toContain("[success] Layer material map exported and downloaded: StickHub_mm_layer_map.zip"));
      expect(read).not.toHaveBeenCalled();

      await choose(user, "Tool", "Diagnostics");
      expect(within(await screen.findByRole("dialog")).getByText("IDF Diagnostics")).toBeInTheDocument();
    }, 30_000);

    it.each([
      ["opening another project", "Open Project..."],
      ["Clear", "Clear"],
    ])("%s lets it go", async (_label, item) => {
      installHost();
      vi.stubGlobal("Worker", InlinePreviewWorker);
      files["/db/other.ovproj"] = serializeOvprojDocument(testProject(), new Date());
      const user = userEvent.setup();
      renderPage();
      await importAltium(user);
      await choose(user, "File", item);
      await waitFor(() => expect(useWorkspaceStore.getState().sourceSession).toBeNull());
      const state = useWorkspaceStore.getState();
      expect(state.pcbProject === null).toBe(item === "Clear");
      if (item === "Clear") {
        // Nothing is open: the entry is offered as every export is, and has nothing to export.
        await choose(user, "Tool", "Export ODB++");
        await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Nothing to export", { description: "No project data available for ODB++ export." }));
      } else {
        await exportOdbRefused(user, "demo.emn");
      }
    }, 30_000);
  });

  it("exports the canvas's components as STEP through the dialog and the native command", async () => {
    const host = installHost();
    const user = userEvent.setup();
    renderPage();
    await importStickHub(user);
    useWorkspaceStore.getState().setCurrentSide("bottom");
    await choose(user, "Tool", "Export STEP Solid");
    const dialog = await screen.findByRole("dialog");
    const project = useWorkspaceStore.getState().pcbProject!;
    const bottom = Object.keys(project.instances).filter((refDes) => project.instances[refDes].side.toUpperCase() !== "TOP");
    expect(within(dialog).getByText("Export STEP Solid")).toBeInTheDocument();
    expect(within(dialog).getByLabelText("All components (86)")).toBeChecked();
    await user.click(within(dialog).getByLabelText(`Current canvas visible components (${bottom.length})`));
    await user.click(within(dialog).getByRole("button", { name: "Export" }));

    await waitFor(() => expect(toast.success).toHaveBeenCalledWith(expect.stringMatching(/^STEP export complete: \d+ instances? written$/), expect.objectContaining({ description: "/out/StickHub_mm.step" })));
    const call = host.invoke.mock.calls.find(([command]) => command === "export_step_solid_from_project");
    const sent = call?.[1] as { project: { instances: Record<string, unknown> }; outputPath: string };
    expect(sent.outputPath).toBe("/out/StickHub_mm.step");
    expect(Object.keys(sent.project.instances).sort()).toEqual(bottom.sort());
    expect(host.log).toContain(`[info] [STEP] Generating STEP solid model (${bottom.length} components, mode=canvas)...`);
    expect(host.log).toContain("[success] [STEP] STEP solid exported: /out/StickHub_mm.step");
  });

  it("Export STEP Solid from another page runs the editor's flow: its dialog, its mode, its Open folder", async () => {
    installHost();
    const { AppShell } = await import("../../components/shell/AppShell");
    const user = userEvent.setup();
    render(
      <Tooltip.Provider>
        <MemoryRouter initialEntries={["/workspace"]}>
          <Routes>
            <Route path="/" element={<EditorPage />} />
            <Route path="/workspace" element={<AppShell menubarProps={{}}>workspace page</AppShell>} />
          </Routes>
        </MemoryRouter>
      </Tooltip.Provider>,
    );
    useWorkspaceStore.getState().replaceProject(testProject(), null);
    useWorkspaceStore.getState().setImportedFileName("demo.emn");
    await choose(user, "Tool", "Export STEP Solid");
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Export STEP Solid")).toBeInTheDocument();
    expect(within(dialog).getByLabelText("All components (3)")).toBeChecked();
    await user.click(within(dialog).getByRole("button", { name: "Export" }));
    await waitFor(() =>
      expect(toast.success).toHaveBeenCalledWith(
        "STEP export complete: 3 instances written",
        expect.objectContaining({ description: "/out/demo.step", action: expect.objectContaining({ label: "Open folder" }) }),
      ),
    );
  });

  it("with Show active only on, the 3D view, its overlay and the STEP dialog's count hold only the active components", async () => {
    const host = installHost();
    const user = userEvent.setup();
    renderPage();
    await importStickHub(user);
    const store = useWorkspaceStore.getState();
    const project = store.pcbProject!;
    const keys = Object.keys(project.instances);
    const inactive = new Set(keys.slice(0, 10));
    // A hidden component stays in 3D: the 3D view applies only the active rule.
    const hidden = keys[20];
    const instances = Object.fromEntries(
      keys.map((key) => [key, { ...project.instances[key], active: !inactive.has(key), visible: key !== hidden }]),
    );
    store.setPcbProject({ ...project, instances });
    const shownCount = keys.length - inactive.size;

    screen.getByTitle("Show active only").focus();
    await user.keyboard("{Enter}");
    await screen.findByTitle("Show all components");
    useWorkspaceStore.getState().setViewMode("3d");
    const overlay = await screen.findByLabelText("3D view overlay", {}, { timeout: 10_000 });
    expect(within(overlay).getByText(`Components: ${shownCount}`)).toBeInTheDocument();

    await choose(user, "Tool", "Export STEP Solid");
    const dialog = await screen.findByRole("dialog");
    await user.click(within(dialog).getByLabelText(`Current canvas visible components (${shownCount})`));
    await user.click(within(dialog).getByRole("button", { name: "Export" }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith(expect.stringMatching(/^STEP export complete/), expect.anything()));
    const call = host.invoke.mock.calls.find(([command]) => command === "export_step_solid_from_project");
    const sent = (call?.[1] as { project: { instances: Record<string, unknown> } }).project;
    expect(Object.keys(sent.instances)).toEqual(keys.filter((key) => !inactive.has(key)));
  });

  it("runs Tool > Export Layer Material Map through the shared export handlers once a board is imported", async () => {
    const host = installHost();
    const user = userEvent.setup();
    renderPage();
    await importStickHub(user);
    await choose(user, "Tool", "Export Layer Material Map");
    await waitFor(() =>
      expect(toast.success).toHaveBeenCalledWith("Layer material map export complete", expect.objectContaining({ description: expect.stringContaining("StickHub_mm_layer_map.zip") })),
    );
    expect(host.log).toContain("[info] Exporting layer material map: StickHub_mm.emn");
    expect(host.log).toContain("[success] Layer material map exported and downloaded: StickHub_mm_layer_map.zip");
    expect(useWorkspaceStore.getState().isProcessing).toBe(false);
  });

  it("puts the stackup editor's Apply into the project with its log line", async () => {
    const host = installHost();
    const user = userEvent.setup();
    renderPage();
    await importStickHub(user);
    await choose(user, "Tool", "PCB Stackup Editor...");
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getAllByRole("row")).toHaveLength(8); // the header and seven layers
    await user.click(within(dialog).getByRole("button", { name: "Apply" }));
    const board = useWorkspaceStore.getState().pcbProject?.board;
    expect(board?.stackup?.source).toBe("user");
    expect(board?.thicknessMm).toBeCloseTo(1.6, 9);
    await waitFor(() => expect(host.log).toContain("[success] [Stackup] Manual stackup saved (7 layers, PCB=1.6 mm, Calc=1.6 mm)."));
  });

  it("opens the stackup editor on the thickness the status bar shows, not on an earlier board's", async () => {
    installHost();
    const user = userEvent.setup();
    renderPage();
    await importStickHub(user);
    // A product that names no board thickness comes in after it, with a stackup of 1.2 mm:
    // the thickness text the board file gave stays in the store, and is not this board's.
    const project = structuredClone(useWorkspaceStore.getState().pcbProject!);
    const layer = (id: string, thickness: number) => ({ id, name: id, order: 1, type: "dielectric" as const, thickness });
    project.board = { ...project.board, thicknessMm: 0, stackup: { source: "matrix", totalThickness: 1.2, layers: [layer("core", 0.5), layer("prepreg", 0.7)], warnings: [] } };
    await act(async () => useWorkspaceStore.getState().replaceProject(project, null));
    expect((screen.getByLabelText("PCB thickness in millimeters") as HTMLInputElement).value).toBe("1.2");
    await choose(user, "Tool", "PCB Stackup Editor...");
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByRole("textbox", { name: "PCB Thickness (mm)" })).toHaveValue("1.2");
  });

  // A product that gives no thickness and whose layers give none (as every Horizon EDA
  // product): the board is the default 1.6 mm, while the editor's layer defaults add up to
  // 0.18 mm. An Apply with nothing changed keeps the board at 1.6 mm.
  it("applies an unchanged stackup without changing the board's thickness", async () => {
    const host = installHost();
    const user = userEvent.setup();
    renderPage();
    await importStickHub(user);
    const project = structuredClone(useWorkspaceStore.getState().pcbProject!);
    const layer = (id: string, type: "signal" | "mask", order: number) => ({ id, name: id, order, type });
    const layers = [layer("mask_top", "mask", 1), layer("signal_top", "signal", 2), layer("signal_inner_1", "signal", 3)];
    layers.push(layer("signal_inner_2", "signal", 4), layer("signal_bottom", "signal", 5), layer("mask_bottom", "mask", 6));
    project.board = { ...project.board, thicknessMm: 0, stackup: { source: "matrix", layers, warnings: [] } };
    await act(async () => useWorkspaceStore.getState().replaceProject(project, null));
    const statusBarThickness = () => (screen.getByLabelText("PCB thickness in millimeters") as HTMLInputElement).value;
    expect(statusBarThickness()).toBe("1.6");
    await choose(user, "Tool", "PCB Stackup Editor...");
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByRole("textbox", { name: "PCB Thickness (mm)" })).toHaveValue("1.6");
    expect(within(dialog).getByRole("textbox", { name: "Stackup Calculated Thickness (mm)" })).toHaveValue("0.18");
    await user.click(within(dialog).getByRole("button", { name: "Apply" }));
    await waitFor(() => expect(host.log).toContain("[success] [Stackup] Manual stackup saved (6 layers, PCB=1.6 mm, Calc=0.18 mm)."));
    expect(statusBarThickness()).toBe("1.6");
    expect(useWorkspaceStore.getState().pcbProject?.board.thicknessMm).toBe(1.6);
  });

  describe("coming back to the editor from another page", () => {
    /** Leaves the editor (File > Option), lets its leaving save finish, and shows it again. */
    async function leaveAndComeBack(page: ReturnType<typeof renderPage>, whileAway = () => {}) {
      page.unmount();
      await new Promise((done) => setTimeout(done, 50));
      whileAway();
      return renderPage();
    }

    it("keeps the ODB++ import's diagnostics and archive with the open project, and opens no dialog by itself", async () => {
      const host = installHost();
      vi.stubGlobal("Worker", InlinePreviewWorker);
      const user = userEvent.setup();
      const page = renderPage();
      await user.upload(screen.getByTestId("odb-archive-input"), new File([readFileSync(fixturePath("odb/altium_stage.zip"))], "altium_stage.zip"));
      await screen.findByRole("dialog", {}, { timeout: 5000 });
      await user.keyboard("{Escape}");
      await waitFor(() => expect(host.activeProjectPath()).toBe("/db/altium_stage.ovproj"), { timeout: 5000 });
      toast.success.mockClear();

      await leaveAndComeBack(page);
      await new Promise((done) => setTimeout(done, 300));
      expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
      expect(toast.success).not.toHaveBeenCalledWith("Project loaded", expect.anything());
      expect(host.log.filter((line) => line.startsWith("[success] Project opened"))).toEqual([]);

      await choose(user, "Tool", "Diagnostics");
      const dialog = await screen.findByRole("dialog");
      expect(within(dialog).getByText("ODB Diagnostics")).toBeInTheDocument();
      expect(within(dialog).getByText("DRILL_HOLES_MISSING")).toBeInTheDocument();
      // Of the import's time, not of this visit's first look.
      const runAt = selectOdbSession(useWorkspaceStore.getState())!.diagnosticsMetadata.diagnosticsRunAt;
      expect(within(dialog).getByText(new Date(runAt).toISOString())).toBeInTheDocument();
      await user.keyboard("{Escape}");
      await openMenu(user, "Tool");
      expect(await screen.findByRole("menuitem", { name: "Export ODB++" })).not.toHaveAttribute("data-disabled");
    }, 30_000);

    it("matches the board against a part added to the library meanwhile, and gives it the part's power", async () => {
      const host = installHost();
      const user = userEvent.setup();
      const page = renderPage();
      await importStickHub(user);
      await waitFor(() => expect(host.activeProjectPath()).toBe("/db/StickHub_mm.ovproj"), { timeout: 5000 });
      const partNumber = "W3.000_L5.000_H1.200_C0.000";
      const usesPart = (project: ReturnType<typeof useWorkspaceStore.getState>["pcbProject"]) =>
        Object.values(project!.instances).filter((instance) => project!.parts[instance.partId].partNumber === partNumber);
      expect(usesPart(useWorkspaceStore.getState().pcbProject)).toHaveLength(85);

      // On the part library page: Add New Part with that part number and a default power.
      await leaveAndComeBack(page, () => host.library.push({ partNumber, power: 0.05 }));
      await waitFor(() => {
        const project = useWorkspaceStore.getState().pcbProject!;
        expect(usesPart(project).map((instance) => [project.parts[instance.partId].match?.status, instance.powerDissipationW])).toEqual(
          Array(85).fill(["matched", 0.05]),
        );
      });
      expect(screen.getByRole("status")).toHaveTextContent("Mapped 85");
    }, 30_000);
  });

  it("opening a project from the workspace page writes nothing new for the project that was open", async () => {
    const host = installHost();
    const user = userEvent.setup();
    const first = renderPage();
    await importStickHub(user);
    await waitFor(() => expect(files["/db/StickHub_mm.ovproj"]).toBeDefined(), { timeout: 5000 });
    first.unmount(); // File > Workspace
    await new Promise((done) => setTimeout(done, 50));
    files["/db/other.ovproj"] = serializeOvprojDocument(testProject(), new Date(0));
    const before = Object.keys(files).sort();
    const writes = () => host.invoke.mock.calls.filter(([command]) => command === "fs_write_text_file").map(([, args]) => args.path);
    const written = writes().length;

    // The workspace page's Open: the editor again, naming the project in its address.
    window.history.pushState({}, "", "/?project=" + encodeURIComponent("/db/other.ovproj"));
    try {
      renderPage();
      await waitFor(() => expect(host.log).toContain("[success] Project opened: /db/other.ovproj"));
      await new Promise((done) => setTimeout(done, 1500)); // past the autosave's quiet time
      // No copy of the project that was open; the opened one may be saved in place once the
      // library sync has matched it.
      expect(Object.keys(files).sort()).toEqual(before);
      expect(new Set(writes().slice(written))).toEqual(new Set(writes().length > written ? ["/db/other.ovproj"] : []));
    } finally {
      window.history.pushState({}, "", "/");
    }
  });

  it("opening a project matched with another library says what this library changed, in a notice and the log", async () => {
    const saved = testProject();
    const matched = { status: "matched" as const, confidence: 100, source: "partNumber" as const, matchedRecordId: "R0603" };
    files["/db/other.ovproj"] = serializeOvprojDocument(
      {
        ...saved,
        parts: { "R0603::RES": { ...saved.parts["R0603::RES"], defaultPowerW: 0.2, match: matched } },
        instances: Object.fromEntries(Object.entries(saved.instances).map(([key, instance]) => [key, { ...instance, powerDissipationW: 0.2, powerFromLibrary: true }])),
      },
      new Date(0),
    );
    const host = installHost([]);
    const user = userEvent.setup();
    renderPage();
    await choose(user, "File", "Open Project...");
    const description = "3 instances of 1 part are not in this library and were set inactive: R1, R2, R3.";
    await waitFor(() => expect(toast.warning).toHaveBeenCalledWith("The part library changed this project", { description }));
    expect(host.log).toContain(`[warning] The part library changed this project: ${description}`);
    expect(Object.values(useWorkspaceStore.getState().pcbProject!.instances).map((instance) => instance.active)).toEqual([false, false, false]);
  });

  it("names a library file not found in the diagnostics as the import's notice does, at the import's time", async () => {
    delete files["/boards/StickHub_mm.emp"];
    installHost();
    const user = userEvent.setup();
    const importedBefore = Date.now();
    renderPage();
    await importStickHub(user);
    await waitFor(() => expect(toast.warning).toHaveBeenCalledWith("EMP file not found", expect.anything()));
    const notice = (toast.warning.mock.calls.find(([title]) => title === "EMP file not found")![1] as { description: string }).description;
    const importedAt = Date.now();
    await new Promise((done) => setTimeout(done, 20));

    await choose(user, "Tool", "Diagnostics");
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("EMP_FILE_NOT_FOUND")).toBeInTheDocument();
    expect(within(dialog).getByText(`EMP file not found: ${notice}`)).toBeInTheDocument();
    expect(within(dialog).getByText("StickHub_mm.emp (not found)")).toBeInTheDocument();
    const generatedAt = Date.parse(within(dialog).getByText(/^\d{4}-\d\d-\d\dT/).textContent!);
    expect(generatedAt).toBeGreaterThanOrEqual(importedBefore);
    expect(generatedAt).toBeLessThanOrEqual(importedAt);
  });

  it("a reopened project's diagnostics say that its file keeps no import diagnostics, and so does its JSON", async () => {
    files["/db/other.ovproj"] = serializeOvprojDocument(testProject(), new Date(0));
    installHost();
    const user = userEvent.setup();
    renderPage();
    await choose(user, "File", "Open Project...");
    await waitFor(() => expect(useWorkspaceStore.getState().importedFileName).toBe("demo.emn"));
    const message = "The project of demo.emn was opened from its project file, which does not keep the diagnostics of its import. Import demo.emn again to see them.";

    await choose(user, "Tool", "Diagnostics");
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText(message)).toBeInTheDocument();
    expect(within(dialog).queryByText(/issue\(s\)/)).not.toBeInTheDocument();
    expect(within(dialog).queryByText("No diagnostics issues.")).not.toBeInTheDocument();
    const blobs: Blob[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => (blobs.push(blob as Blob), "blob:test"));
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {});
    await user.click(within(dialog).getByRole("button", { name: "Export JSON" }));
    await waitFor(() => expect(blobs).toHaveLength(1));
    expect(JSON.parse(await blobs[0].text())).toMatchObject({ project: "demo.emn", message });
  });

  it("saves with Ctrl+S and asks for a path with Ctrl+Shift+S", async () => {
    const host = installHost();
    const user = userEvent.setup();
    renderPage();
    await importStickHub(user);
    await user.keyboard("{Control>}s{/Control}");
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith("Project saved", { description: "StickHub_mm.ovproj" }));
    expect(JSON.parse(files["/db/StickHub_mm.ovproj"]).project.metadata.sourceFileName).toBe("StickHub_mm.emn");
    await user.keyboard("{Control>}{Shift>}S{/Shift}{/Control}");
    await waitFor(() => expect(host.invoke).toHaveBeenCalledWith("fs_pick_ovproj_save_path", { defaultFileName: "StickHub_mm.ovproj" }));
  });
});
