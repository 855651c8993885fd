// The writers come in chunks of their own at first use: one that cannot be fetched fails
// its export with the usual log line and notice, and the export's busy state is undone.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { smallExportProject, TIM_MATERIAL, VIA_MATERIAL } from "../../testSupport/export/testProject";
import { testProject } from "../../testSupport/model/testProjects";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn() }));
vi.mock("sonner", () => ({ toast }));
vi.mock("../shell/download", () => ({ downloadBlob: vi.fn() }));
const unreachable = vi.hoisted(() => () => {
  throw new Error("Importing a module script failed.");
});
vi.mock("../../lib/export/idfPair", unreachable);
vi.mock("../../lib/export/ecxml", unreachable);
vi.mock("../../lib/export/layerMap", unreachable);
vi.mock("../../lib/export/floefdOdb", unreachable);

const { createProjectExportHandlers } = await import("./useProjectExportActions");
const { runMaterialMapExport } = await import("./materialMapExport");
const { runOdbExport } = await import("./odbExport");

beforeEach(() => {
  toast.error.mockReset();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

function harness() {
  const log: string[] = [];
  const busy: boolean[] = [];
  return {
    log,
    busy,
    addLog: (message: string, level = "info") => log.push(`${level}: ${message}`),
    setIsProcessing: (on: boolean) => busy.push(on),
    setProgress: () => {},
    notify: vi.fn(async () => {}),
  };
}

describe("an export whose writer cannot be fetched", () => {
  it.each([
    ["FloTHERM", (h: ReturnType<typeof harness>) => handlersOf(h).handleExportIdf()],
    ["Cleaned ECXML", (h: ReturnType<typeof harness>) => handlersOf(h).handleExportCleanedEcxml()],
    ["ECXML", (h: ReturnType<typeof harness>) => handlersOf(h).handleExportEcxml({ material: VIA_MATERIAL })],
    ["Thermal pad ECXML", (h: ReturnType<typeof harness>) => handlersOf(h).handleExportThermalPadEcxml({ material: TIM_MATERIAL })],
    [
      "Layer material map",
      (h: ReturnType<typeof harness>) => runMaterialMapExport({ project: smallExportProject(), importedFileName: "small_board.emn", ...h }),
    ],
    [
      "ODB++",
      (h: ReturnType<typeof harness>) =>
        runOdbExport({ project: testProject(), loadedOdbFile: new File(["x"], "job.zip"), odbStackup: null, ...h }),
    ],
  ])("%s: logs the failure and shows its notice", async (kind, run) => {
    const h = harness();
    await run(h);
    expect(h.log.at(-1)).toContain(`error: ${kind} export error: `);
    expect(toast.error).toHaveBeenCalledWith(`${kind} export failed`, expect.objectContaining({ description: expect.any(String) }));
    expect(h.notify).not.toHaveBeenCalled();
    expect(h.busy.at(-1) ?? false).toBe(false);
  });
});

function handlersOf(h: ReturnType<typeof harness>) {
  return createProjectExportHandlers({
    project: smallExportProject(),
    importedFileName: "small_board.emn",
    includeHoles: true,
    setIsProcessing: h.setIsProcessing,
    setProgress: h.setProgress,
    addLog: h.addLog,
  });
}
