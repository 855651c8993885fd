import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "../../components/workspaceStore";
import { testProject } from "../../testSupport/model/testProjects";
import type { CanvasFilter } from "../../lib/model";

const host = vi.hoisted(() => ({
  picked: "/out/demo.step" as string | null,
  // Settles the native export when the test says so.
  finish: null as null | ((error?: unknown) => void),
  opened: [] as string[],
}));

const toasts = vi.hoisted(() => ({ error: vi.fn(), success: vi.fn(), warning: vi.fn() }));
vi.mock("sonner", () => ({ toast: toasts }));

vi.mock("../../lib/bridge", async (original) => ({
  ...(await original<typeof import("../../lib/bridge")>()),
  pickStepSavePath: vi.fn(async () => host.picked),
  exportStepSolidFromProject: vi.fn(
    () =>
      new Promise<null>((resolve, reject) => {
        host.finish = (error) => (error === undefined ? resolve(null) : reject(error));
      }),
  ),
  openFolder: vi.fn(async (path: string) => {
    host.opened.push(path);
    return null;
  }),
  appendLog: vi.fn(async () => null),
}));

const bridge = await import("../../lib/bridge");
const { runStepExport } = await import("./stepExportFlow");

const allSides: CanvasFilter = { showActiveOnly: false, viewMode: "2d", sideFilter: "all" };

function deps(canvas: CanvasFilter = allSides) {
  return { getStore: useWorkspaceStore.getState, addLog: vi.fn(), toast: { error: vi.fn(), success: vi.fn() }, canvas };
}

beforeEach(() => {
  vi.useFakeTimers();
  useWorkspaceStore.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] });
  host.picked = "/out/demo.step";
  host.finish = null;
  host.opened = [];
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("runStepExport", () => {
  it("refuses without a project and without matching components, before any dialog", async () => {
    const run = deps({ ...allSides, sideFilter: "top" });
    await runStepExport("all", run);
    expect(run.toast.error).toHaveBeenLastCalledWith("Export STEP failed", { description: "No active project data available." });

    const project = testProject();
    for (const instance of Object.values(project.instances)) instance.visible = false;
    useWorkspaceStore.getState().setPcbProject(project);
    await runStepExport("canvas", run);
    expect(run.toast.error).toHaveBeenLastCalledWith("Export STEP failed", { description: "No components matched the selected export mode." });
    expect(bridge.pickStepSavePath).not.toHaveBeenCalled();
  });

  type Project = ReturnType<typeof testProject>;
  const outline = (corners: number[][][]) => (project: Project) => {
    project.board.outlineLoops = corners.map((loop, id) => loop.map(([x, y]) => ({ x, y, id })));
  };
  it.each([
    ["a board whose outline crosses itself", outline([[[0, 0], [10, 10], [10, 0], [0, 10]]]), "The board outline crosses itself at x 5, y 5 mm."],
    [
      "a board of two pieces across each other",
      outline([[[0, 0], [10, 0], [10, 10], [0, 10]], [[12, 2], [12, 4], [8, 4], [8, 2]]]),
      "The board's pieces overlap: loops of its outline cross each other at x 10, y 4 mm.",
    ],
    [
      "a part outline loop over its bound",
      (project: Project) => (project.parts["R0603::RES"].geometry = [new Array(100_005).fill({ x: 0, y: 0 })]),
      'The STEP export takes at most 100000 points in an outline loop: loop 1 of part "R0603::RES" has 100005, 5 too many',
    ],
    [
      "a placement far outside any board",
      (project: Project) => (project.instances.R2.x = 1e300),
      'The STEP export cannot take instances["R2"].x = 1e+300: Coordinate must be a number from -1e15 to 1e15 mm',
    ],
  ])("refuses %s before any dialog, naming it", async (_name, change, reason) => {
    const project = testProject();
    change(project);
    useWorkspaceStore.getState().setPcbProject(project);
    const run = deps();
    await runStepExport("all", run);
    expect(run.toast.error).toHaveBeenCalledWith("Export STEP failed", { description: reason });
    expect(bridge.pickStepSavePath).not.toHaveBeenCalled();
    expect(bridge.exportStepSolidFromProject).not.toHaveBeenCalled();
  });

  it("stops silently when the save dialog is cancelled", async () => {
    useWorkspaceStore.getState().setPcbProject(testProject());
    host.picked = null;
    const run = deps();
    await runStepExport("all", run);
    expect(bridge.pickStepSavePath).toHaveBeenCalledWith("demo.step");
    expect(useWorkspaceStore.getState().isProcessing).toBe(false);
    expect(run.toast.error).not.toHaveBeenCalled();
    expect(run.addLog).not.toHaveBeenCalled();
  });

  it("reports a save dialog that fails as a notice and sends nothing", async () => {
    useWorkspaceStore.getState().setPcbProject(testProject());
    vi.mocked(bridge.pickStepSavePath).mockRejectedValueOnce("GTK file chooser failed");
    const run = deps();
    await runStepExport("all", run);
    expect(run.toast.error).toHaveBeenCalledWith("STEP export failed", { description: "GTK file chooser failed" });
    expect(run.addLog).toHaveBeenCalledWith("[STEP] Export failed: GTK file chooser failed", "error");
    expect(bridge.exportStepSolidFromProject).not.toHaveBeenCalled();
    expect(useWorkspaceStore.getState().isProcessing).toBe(false);
  });

  it("shows progress while the native side works, then the file with its folder", async () => {
    useWorkspaceStore.getState().setPcbProject(testProject());
    useWorkspaceStore.getState().setImportedFileName("board.v2.emn");
    const run = deps({ ...allSides, sideFilter: "top" });
    const done = runStepExport("canvas", run);
    await vi.waitFor(() => expect(host.finish).not.toBeNull());
    expect(bridge.pickStepSavePath).toHaveBeenCalledWith("board.v2.step");
    const [sent, path] = vi.mocked(bridge.exportStepSolidFromProject).mock.calls[0];
    expect(Object.keys((sent as { instances: object }).instances)).toEqual(["R1", "R2"]);
    expect(path).toBe("/out/demo.step");
    expect(run.addLog).toHaveBeenCalledWith("[STEP] Generating STEP solid model (2 components, mode=canvas)...");
    expect(useWorkspaceStore.getState()).toMatchObject({ isProcessing: true, progress: 5 });
    vi.advanceTimersByTime(220 * 3);
    expect(useWorkspaceStore.getState().progress).toBe(42);
    vi.advanceTimersByTime(220 * 40);
    expect(useWorkspaceStore.getState().progress).toBe(92);

    host.finish!();
    await done;
    expect(useWorkspaceStore.getState().progress).toBe(100);
    expect(run.addLog).toHaveBeenLastCalledWith("[STEP] STEP solid exported: /out/demo.step", "success");
    const [title, options] = run.toast.success.mock.calls[0];
    expect(title).toBe("STEP export complete: 2 instances written");
    expect(options.description).toBe("/out/demo.step");
    options.action.onClick();
    expect(host.opened).toEqual(["/out"]);
    vi.advanceTimersByTime(180);
    expect(useWorkspaceStore.getState()).toMatchObject({ isProcessing: false, progress: 0 });
  });

  it("sends the board as the board plan has it: holes off the board left out, the default thickness named", async () => {
    const project = testProject();
    delete (project.board as { thicknessMm?: number }).thicknessMm;
    const corner = (x: number, y: number) => ({ x, y, id: 0 });
    project.board.outlineLoops = [[corner(0, 0), corner(50, 0), corner(50, 40), corner(0, 40)]];
    const hole = (x: number) => ({ x, y: 5, dia: 1, plating: "NPTH" as const, assoc: "BOARD", type: "MTG", owner: "UNOWNED" as const });
    project.board.drilledHoles = [hole(5), hole(80)];
    useWorkspaceStore.getState().setPcbProject(project);
    const done = runStepExport("all", deps());
    await vi.waitFor(() => expect(host.finish).not.toBeNull());
    const [sent] = vi.mocked(bridge.exportStepSolidFromProject).mock.calls.at(-1) as unknown as [typeof project];
    expect(sent.board.drilledHoles).toEqual([hole(5)]);
    expect(sent.board.thicknessMm).toBe(1.6);
    host.finish!();
    await done;
  });

  it("says so when the notice's Open folder cannot open the folder", async () => {
    useWorkspaceStore.getState().setPcbProject(testProject());
    const run = deps();
    const done = runStepExport("all", run);
    await vi.waitFor(() => expect(host.finish).not.toBeNull());
    host.finish!();
    await done;
    const [, options] = run.toast.success.mock.calls[0];
    vi.mocked(bridge.openFolder).mockRejectedValueOnce("No application is registered for folders");
    options.action.onClick();
    await vi.waitFor(() =>
      expect(toasts.error).toHaveBeenCalledWith("Open folder failed", { description: "/out: No application is registered for folders" }),
    );
  });

  it("reports the native error text and hides the bar", async () => {
    useWorkspaceStore.getState().setPcbProject(testProject());
    const run = deps();
    const done = runStepExport("all", run);
    await vi.waitFor(() => expect(host.finish).not.toBeNull());
    host.finish!("Board outline is empty");
    await done;
    expect(run.addLog).toHaveBeenLastCalledWith("[STEP] Export failed: Board outline is empty", "error");
    expect(run.toast.error).toHaveBeenCalledWith("STEP export failed", { description: "Board outline is empty" });
    const stopped = useWorkspaceStore.getState().progress;
    vi.advanceTimersByTime(179);
    expect(useWorkspaceStore.getState()).toMatchObject({ isProcessing: true, progress: stopped });
    vi.advanceTimersByTime(1);
    expect(useWorkspaceStore.getState()).toMatchObject({ isProcessing: false, progress: 0 });
  });
});
