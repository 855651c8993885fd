import { unzipSync, zipSync } from "fflate";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { testProject } from "../../testSupport/model/testProjects";
import { encodeText } from "../../lib/archive/archiveEntry";

const toast = { success: vi.fn(), error: vi.fn(), warning: vi.fn() };
vi.mock("sonner", () => ({ toast }));
const downloads: { blob: Blob; fileName: string }[] = [];
// The host's words for a download it could not write, when the test sets them.
const host = { refusal: null as string | null };
vi.mock("../shell/download", () => ({
  downloadBlob: async (blob: Blob, fileName: string) => {
    if (host.refusal) throw host.refusal;
    downloads.push({ blob, fileName });
  },
}));
const bridge = { batchGetParts: vi.fn(), isDesktopHost: () => false, pathExists: vi.fn(), readBinaryFile: vi.fn(), getDownloadsDirectory: vi.fn(), openFolder: vi.fn() };
vi.mock("../../lib/bridge", () => bridge);

const { runOdbExport, canExportOdb } = await import("./odbExport");
const { runMaterialMapExport } = await import("./materialMapExport");
const { runActiveComponentsExcelExport } = await import("./excelExport");

const odbFile = (name = "job.zip") =>
  new File([zipSync({ "job/steps/pcb/eda/data": encodeText("CMP REFDES=R1 PKG=R0603\nCMP REFDES=R2 PKG=R0603\n") }) as BlobPart], name);

async function readArchiveText(blob: Blob, path: string): Promise<string> {
  return new TextDecoder().decode(unzipSync(new Uint8Array(await blob.arrayBuffer()))[path]);
}

function harness() {
  const log: [string, string | undefined][] = [];
  return {
    log,
    addLog: (message: string, level?: string) => log.push([message, level]),
    setIsProcessing: vi.fn(),
    setProgress: vi.fn(),
    notify: vi.fn(async () => {}),
  };
}

beforeEach(() => {
  downloads.length = 0;
  host.refusal = null;
  for (const fn of [toast.success, toast.error, toast.warning, bridge.batchGetParts]) fn.mockReset();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("canExportOdb", () => {
  it.each([
    [null, null, false],
    [testProject(), null, false],
    [testProject(), odbFile(), true],
    [{ ...testProject(), metadata: { odbSourcePath: " /data/job.tgz " } }, null, true],
  ])("project %#: %s", (project, file, offered) => {
    expect(canExportOdb(project, file)).toBe(offered);
  });
});

describe("runOdbExport", () => {
  it.each([
    [null, "No project data available for ODB++ export."],
    [
      testProject(),
      "Export ODB++ rewrites the ODB++ archive a project was imported from; demo.emn is an IDF board, which has none. Every other export takes it.",
    ],
    [
      { ...testProject(), instances: {} },
      "Export ODB++ rewrites the ODB++ archive a project was imported from; demo.emn is an IDF board, which has none. Every other export takes it.",
    ],
    [
      { ...testProject(), metadata: { sourceFormat: "odb" as const, sourceFileName: "job.tgz" } },
      "Please import an ODB++ archive first, or reopen a project with a saved ODB source path.",
    ],
  ])("stops with a log line and a notice when something is missing (%#)", async (project, line) => {
    const h = harness();
    await runOdbExport({ project, loadedOdbFile: null, odbStackup: null, ...h });
    expect(h.log).toEqual([[line, "error"]]);
    expect(toast.error.mock.calls).toEqual([["Nothing to export", { description: line }]]);
    expect(h.setIsProcessing).not.toHaveBeenCalled();
  });

  it("says that a project's saved archive cannot be read, rather than asking for an import", async () => {
    const project = { ...testProject(), metadata: { odbSourcePath: "/data/job.tgz" } };
    const h = harness();
    await runOdbExport({ project, loadedOdbFile: null, odbStackup: null, ...h });
    const problem = "The project's ODB++ archive /data/job.tgz can be read only by the desktop program.";
    expect(h.log).toEqual([[`ODB++ export error: ${problem}`, "error"]]);
    expect(toast.error).toHaveBeenCalledWith("ODB++ export failed", { description: problem });
    expect(h.setIsProcessing).not.toHaveBeenCalled();

    await runMaterialMapExport({ project, importedFileName: "job.tgz", ...h });
    expect(h.log).toContainEqual([`${problem} The layer map is written without the product's layer features.`, "warning"]);
  });

  it("downloads the rewritten archive, drops inactive records and announces it", async () => {
    const project = testProject();
    project.parts["R0603::RES"] = { ...project.parts["R0603::RES"], rjbKPerW: 20, rjcKPerW: 5 };
    project.instances.R2 = { ...project.instances.R2, active: false };
    const h = harness();
    await runOdbExport({ project, loadedOdbFile: odbFile(), odbStackup: null, ...h });
    expect(downloads.map((d) => d.fileName)).toEqual(["job_floefd_odbpp.zip"]);
    expect(await readArchiveText(downloads[0].blob, "job/steps/pcb/eda/data")).toBe("CMP REFDES=R1 PKG=R0603\nATT rjb=20\nATT rjc=5\n");
    expect(h.log).toEqual([
      ["Exporting ODB++: job.zip", "info"],
      ["ODB++ exported and downloaded (1 thermal injections).", "success"],
    ]);
    expect(h.notify).toHaveBeenCalledWith("ODB++ export complete: 1 of 2 component records written, 1 with rjb/rjc", "job_floefd_odbpp.zip");
    expect(h.setIsProcessing.mock.calls).toEqual([[true], [false]]);
  });

  // The library holds "Tant" and "TANT"; the project's part was matched to one of them, and
  // that part's values are what every export writes. The library is not asked again.
  it("writes the thermal values of the project's matched part, not a library row of the same name", async () => {
    bridge.batchGetParts.mockResolvedValue([{ partNumber: "R0603", rjb: 13, rjc: 4, packageType: null }]);
    const project = testProject();
    project.parts["R0603::RES"] = { ...project.parts["R0603::RES"], rjbKPerW: 14, rjcKPerW: 5 };
    const h = harness();
    await runOdbExport({ project, loadedOdbFile: odbFile(), odbStackup: null, ...h });
    const data = await readArchiveText(downloads[0].blob, "job/steps/pcb/eda/data");
    expect(data).toBe("CMP REFDES=R1 PKG=R0603\nATT rjb=14\nATT rjc=5\nCMP REFDES=R2 PKG=R0603\nATT rjb=14\nATT rjc=5\n");
    expect(bridge.batchGetParts).not.toHaveBeenCalled();
  });

  it("has nothing to export, and writes no archive, when no instance is active", async () => {
    const project = testProject();
    for (const refDes of Object.keys(project.instances)) project.instances[refDes] = { ...project.instances[refDes], active: false };
    const h = harness();
    await runOdbExport({ project, loadedOdbFile: odbFile(), odbStackup: null, ...h });
    const reason = "None of the project's 3 component instances is active (activate them in the component list, or match them against the part library).";
    expect(h.log).toEqual([[reason, "error"]]);
    expect(toast.error).toHaveBeenCalledWith("Nothing to export", { description: reason });
    expect(downloads).toEqual([]);
    expect(h.notify).not.toHaveBeenCalled();
  });

  it.each([
    ["every record active", [], "2 records were", "2 of 2"],
    ["one record left out as inactive", ["R2"], "1 record was", "1 of 2"],
  ])("warns when no record received thermal data, counting those written (%s)", async (_case, inactive, written, counts) => {
    const project = testProject();
    for (const refDes of inactive) project.instances[refDes] = { ...project.instances[refDes], active: false };
    const h = harness();
    await runOdbExport({ project, loadedOdbFile: odbFile(), odbStackup: null, ...h });
    expect(h.log.at(-1)).toEqual([`No component record received rjb or rjc: ${written} written without thermal data.`, "warning"]);
    expect(toast.warning).toHaveBeenCalledOnce();
    expect(h.notify).toHaveBeenCalledWith(`ODB++ export complete: ${counts} component records written, 0 with rjb/rjc`, "job_floefd_odbpp.zip");
  });

  it("reports an archive it cannot read as a notice and downloads nothing", async () => {
    const h = harness();
    await runOdbExport({ project: testProject(), loadedOdbFile: new File(["not an archive"], "job.zip"), odbStackup: null, ...h });
    expect(h.log.at(-1)?.[0]).toMatch(/^ODB\+\+ export error: /);
    expect(h.log.at(-1)?.[1]).toBe("error");
    expect(toast.error).toHaveBeenCalledWith("ODB++ export failed", expect.anything());
    expect(downloads).toEqual([]);
    expect(h.setIsProcessing).toHaveBeenLastCalledWith(false);
  });
});

describe("runMaterialMapExport", () => {
  it("downloads the map of the board and resets the progress bar", async () => {
    const h = harness();
    await runMaterialMapExport({ project: testProject(), importedFileName: "demo.emn", ...h });
    expect(downloads.map((d) => d.fileName)).toEqual(["demo_layer_map.zip"]);
    expect(h.log).toEqual([
      ["Exporting layer material map: demo.emn", "info"],
      ["Layer material map exported and downloaded: demo_layer_map.zip", "success"],
    ]);
    expect(h.setProgress.mock.calls).toEqual([[10], [100], [0]]);
  });

  it("reports an unreadable archive as a failure notice", async () => {
    const h = harness();
    await runMaterialMapExport({ project: testProject(), importedFileName: null, loadedOdbFile: new File(["x"], "a.rar"), ...h });
    expect(toast.error).toHaveBeenCalledWith("Layer material map export failed", { description: "Error: Unsupported archive format: a.rar" });
    expect(h.setIsProcessing).toHaveBeenLastCalledWith(false);
  });

  it("logs the guard line without a project", async () => {
    const h = harness();
    await runMaterialMapExport({ project: null, importedFileName: null, ...h });
    expect(h.log).toEqual([["No project data available for layer material map export.", "error"]]);
    expect(toast.error).toHaveBeenCalledWith("Nothing to export", { description: "No project data available for layer material map export." });
  });
});

describe("runActiveComponentsExcelExport", () => {
  it("downloads the workbook of the active components", async () => {
    bridge.getDownloadsDirectory.mockRejectedValue(new Error("no host"));
    const h = harness();
    await runActiveComponentsExcelExport({ project: testProject(), sourceFileName: "demo.emn", addLog: h.addLog });
    expect(downloads.map((d) => d.fileName)).toEqual(["demo_floefd.xlsx"]);
    expect(h.log.at(-1)).toEqual(["FloEFD Excel export complete. Exported 3 active components.", "success"]);
    expect(toast.success).toHaveBeenCalledWith("FloEFD Excel export complete: 3 instances written", { description: "demo_floefd.xlsx download started." });
  });

  it.each([
    [null, "No project data available for Excel export."],
    [{ ...testProject(), instances: {} }, "No active components available for Excel export."],
  ])("stops with a log line and a notice (%#)", async (project, line) => {
    const h = harness();
    await runActiveComponentsExcelExport({ project, addLog: h.addLog });
    expect(h.log).toEqual([["Exporting FloEFD DAR Ovirez Excel...", "info"], [line, "error"]]);
    expect(toast.error.mock.calls).toEqual([["Nothing to export", { description: line }]]);
  });
});

describe("an export whose file the host could not write", () => {
  const full = "The file could not be written to /home/u/Downloads/x: No space left on device (os error 28)";
  it.each([
    ["ODB++", (h: ReturnType<typeof harness>) => runOdbExport({ project: testProject(), loadedOdbFile: odbFile(), odbStackup: null, ...h })],
    ["Layer material map", (h: ReturnType<typeof harness>) => runMaterialMapExport({ project: testProject(), importedFileName: "demo.emn", ...h })],
    ["Excel", (h: ReturnType<typeof harness>) => runActiveComponentsExcelExport({ project: testProject(), sourceFileName: "demo.emn", addLog: h.addLog })],
  ])("%s says why in the log and a notice, and announces no success", async (kind, run) => {
    host.refusal = full;
    const h = harness();
    await run(h);
    expect(h.log.filter(([, level]) => level === "success" || level === "error")).toEqual([[`${kind} export error: ${full}`, "error"]]);
    expect(toast.error).toHaveBeenCalledWith(`${kind} export failed`, { description: full });
    expect(toast.success).not.toHaveBeenCalled();
    expect(h.notify).not.toHaveBeenCalled();
  });
});
