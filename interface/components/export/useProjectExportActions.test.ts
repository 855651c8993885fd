import { beforeEach, describe, expect, it, vi } from "vitest";
import { createEmptyProject } from "../../lib/model";
import type { ProjectPayload } from "../../lib/model";
import { smallExportProject, TIM_MATERIAL, VIA_MATERIAL } from "../../testSupport/export/testProject";
import { zipEntries } from "../../testSupport/export/testPng";
import { encodeText, writeArchive } from "../../lib/archive";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn() }));
vi.mock("sonner", () => ({ toast }));
const downloads = vi.hoisted(() => ({ downloadBlob: vi.fn() }));
vi.mock("../shell/download", () => downloads);

const { createProjectExportHandlers } = await import("./useProjectExportActions");

function setup(project: ProjectPayload | null, loadedOdbFile: File | null = null) {
  const calls: string[] = [];
  const addLog = vi.fn((message: string, level = "info") => calls.push(`${level}: ${message}`));
  const handlers = createProjectExportHandlers({
    project,
    importedFileName: "small_board.emn",
    includeHoles: true,
    setIsProcessing: (on) => calls.push(`processing ${on}`),
    setProgress: (value) => calls.push(`progress ${value}`),
    addLog,
    loadedOdbFile,
  });
  return { handlers, calls };
}

beforeEach(() => {
  toast.success.mockReset();
  toast.error.mockReset();
  toast.warning.mockReset();
  downloads.downloadBlob.mockReset();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("createProjectExportHandlers", () => {
  const withoutOutline = smallExportProject();
  withoutOutline.board.outlineLoops = [];
  it.each([
    ["IDF", null, "No project data available for FloTHERM export."],
    ["IDF", createEmptyProject(), "No project data available for FloTHERM export."],
    ["IDF", withoutOutline, "No project data available for FloTHERM export."],
    ["cleaned ECXML", createEmptyProject(), "No project data available for cleaned ECXML export."],
    ["thermal via", null, "No project data available for thermal via ECXML export."],
    ["thermal pad", null, "No project data available for thermal pad ECXML export."],
    ["layer material map", null, "No project data available for layer material map export."],
  ])("stops the %s export with a log line and a notice when there is nothing to export", async (which, project, line) => {
    const { handlers, calls } = setup(project);
    const run = {
      IDF: () => handlers.handleExportIdf(),
      "cleaned ECXML": () => handlers.handleExportCleanedEcxml(),
      "thermal via": () => handlers.handleExportEcxml({ material: VIA_MATERIAL }),
      "thermal pad": () => handlers.handleExportThermalPadEcxml({ material: TIM_MATERIAL }),
      "layer material map": () => handlers.handleExportMaterialMap(),
    }[which]!;
    await run();
    expect(calls).toEqual([`error: ${line}`]);
    expect(toast.error.mock.calls).toEqual([["Nothing to export", { description: line }]]);
    expect(downloads.downloadBlob).not.toHaveBeenCalled();
  });

  it("exports the IDF pair with its progress, log lines and notice", async () => {
    const { handlers, calls } = setup(smallExportProject());
    await handlers.handleExportIdf();
    expect(calls).toEqual([
      "processing true",
      "progress 10",
      "info: Exporting FloTHERM IDF package: small_board.emn",
      "progress 80",
      "progress 100",
      "success: FloTHERM IDF package exported and downloaded (3 components).",
      "processing false",
    ]);
    expect(downloads.downloadBlob.mock.calls[0][1]).toBe("small_board_cleaned_idf.zip");
    expect(toast.success).toHaveBeenCalledWith("FloTHERM export complete: 3 instances written", {
      description: "small_board_cleaned_idf.zip download started.",
    });
  });

  // The board file holds one outline: a second piece is left out, and the export says so
  // instead of announcing a success.
  it("announces an IDF pair that leaves a piece of the board out as incomplete, naming the piece", async () => {
    const project = smallExportProject();
    project.board.outlineLoops = [...project.board.outlineLoops, [{ x: 200, y: 0, id: 9 }, { x: 210, y: 0, id: 9 }, { x: 210, y: 5, id: 9 }, { x: 200, y: 5, id: 9 }]];
    const { handlers, calls } = setup(project);
    await handlers.handleExportIdf();
    const leftOut = "The IDF board file holds one outline: it holds the largest of the board's 2 pieces and leaves out the piece at x 200 to 210, y 0 to 5 mm.";
    expect(calls).toContain(`warning: FloTHERM IDF package exported and downloaded (3 components). Incomplete: ${leftOut}`);
    expect(calls.some((line) => line.startsWith("success"))).toBe(false);
    expect(toast.success).not.toHaveBeenCalled();
    expect(toast.warning).toHaveBeenCalledWith("FloTHERM export incomplete: 3 instances written", {
      description: `${leftOut} small_board_cleaned_idf.zip download started.`,
    });
  });

  // Two parts of one package and part number whose outlines differ: the second gets an IDF
  // library entry of its own, and the export, whole, says so in its notice.
  it("announces an IDF pair that names an outline apart as complete, saying which", async () => {
    const project = smallExportProject();
    project.parts["R0603::RC0603-wide"] = { ...project.parts["R0603::RC0603"], geometry: [[{ x: -1, y: -0.5 }, { x: 1, y: -0.5 }, { x: 1, y: 0.5 }, { x: -1, y: 0.5 }]] };
    project.instances.R2 = { ...project.instances.R2, partId: "R0603::RC0603-wide" };
    const { handlers, calls } = setup(project);
    await handlers.handleExportIdf();
    const note = "The IDF library file gives each outline a name of its own: part RC0603 of package R0603 comes in 2 outlines, written as R0603 (R1) and R0603_2 (R2).";
    expect(calls).toContain("success: FloTHERM IDF package exported and downloaded (3 components).");
    expect(calls).toContain(`warning: ${note}`);
    expect(toast.warning).toHaveBeenCalledWith("FloTHERM export complete: 3 instances written", {
      description: `${note} small_board_cleaned_idf.zip download started.`,
    });
  });

  // The board plan's one answer: the IDF pair, which draws the outline, is refused with it;
  // the cleaned ECXML, whose board is the outline's box, is written and says it.
  it("refuses the IDF pair of a board whose outline crosses itself and writes the cleaned ECXML with the reason as its notice", async () => {
    const project = smallExportProject();
    project.board.outlineLoops = [[{ x: 0, y: 0, id: 0 }, { x: 100, y: 80, id: 0 }, { x: 100, y: 0, id: 0 }, { x: 0, y: 80, id: 0 }]];
    const reason = "The board outline crosses itself at x 50, y 40 mm.";
    const { handlers, calls } = setup(project);
    await handlers.handleExportIdf();
    expect(calls).toContain(`error: FloTHERM export error: Error: ${reason}`);
    expect(toast.error).toHaveBeenCalledWith("FloTHERM export failed", { description: `Error: ${reason}` });
    await handlers.handleExportCleanedEcxml();
    expect(downloads.downloadBlob.mock.calls.map((call) => call[1])).toEqual(["small_board_cleaned.ecxml"]);
    expect(calls).toContain(`warning: Cleaned ECXML exported and downloaded: small_board_cleaned.ecxml Incomplete: ${reason}`);
    expect(toast.warning).toHaveBeenCalledWith("Cleaned ECXML export incomplete: 3 instances written", {
      description: `${reason} small_board_cleaned.ecxml download started.`,
    });
    expect(toast.success).not.toHaveBeenCalled();
  });

  it.each(["handleExportIdf", "handleExportCleanedEcxml"] as const)("%s says there is nothing to export, and why, when no instance is active", async (handler) => {
    const project = smallExportProject();
    for (const instance of Object.values(project.instances)) instance.active = false;
    const { handlers, calls } = setup(project);
    await handlers[handler]();
    const reason = `None of the project's ${Object.keys(project.instances).length} component instances is active (activate them in the component list, or match them against the part library).`;
    expect(calls.filter((line) => line.startsWith("error") || line.startsWith("success"))).toEqual([`error: ${reason}`]);
    expect(toast.error).toHaveBeenCalledWith("Nothing to export", { description: reason });
    expect(toast.success).not.toHaveBeenCalled();
    expect(downloads.downloadBlob).not.toHaveBeenCalled();
  });

  it("reports a builder failure as an error notice", async () => {
    const project = smallExportProject();
    project.board.outlineLoops = [[{ x: Number.NaN, y: Number.NaN, id: 0 }]];
    const { handlers, calls } = setup(project);
    await handlers.handleExportCleanedEcxml();
    const text = "Error: Unable to generate cleaned ECXML from current project data.";
    expect(calls).toEqual([`error: Cleaned ECXML export error: ${text}`]);
    expect(toast.error).toHaveBeenCalledWith("Cleaned ECXML export failed", { description: text });
  });

  it.each([
    ["FloTHERM", (h: ReturnType<typeof setup>["handlers"]) => h.handleExportIdf()],
    ["Cleaned ECXML", (h: ReturnType<typeof setup>["handlers"]) => h.handleExportCleanedEcxml()],
    ["ECXML", (h: ReturnType<typeof setup>["handlers"]) => h.handleExportEcxml({ material: VIA_MATERIAL })],
    ["Thermal pad ECXML", (h: ReturnType<typeof setup>["handlers"]) => h.handleExportThermalPadEcxml({ material: TIM_MATERIAL })],
  ])("the %s export whose file the host could not write says why, and announces no success", async (kind, run) => {
    const full = "The file could not be written to /home/u/Downloads/x: No space left on device (os error 28)";
    downloads.downloadBlob.mockRejectedValue(full);
    const { handlers, calls } = setup(smallExportProject());
    await run(handlers);
    expect(calls.filter((line) => line.startsWith("error") || line.startsWith("success"))).toEqual([`error: ${kind} export error: ${full}`]);
    expect(toast.error).toHaveBeenCalledWith(`${kind} export failed`, { description: full });
    expect(toast.success).not.toHaveBeenCalled();
  });

  it("passes the thermal via options to the model", async () => {
    const { handlers, calls } = setup(smallExportProject());
    await handlers.handleExportEcxml({ sideFilter: "top", material: VIA_MATERIAL, thicknessMm: 2 });
    const [blob, name] = downloads.downloadBlob.mock.calls[0] as [Blob, string];
    expect(name).toBe("small_board_thermal_via_top.ecxml");
    expect(await blob.text()).toContain("<z>0.002000000000</z>");
    expect(calls).toEqual(["success: ECXML exported and downloaded: small_board_thermal_via_top.ecxml"]);
  });

  it.each([
    ["falls back to the board thickness", { pcbThicknessMm: Number.NaN }, 1.6, "small_board_thermal_pad_both.ecxml"],
    ["exports bottom pads without any thickness", { sideFilter: "bottom", pcbThicknessMm: Number.NaN }, 0, "small_board_thermal_pad_bottom.ecxml"],
  ])("the thermal pad export %s", async (_label, options, boardThicknessMm, fileName) => {
    const project = smallExportProject();
    project.board.thicknessMm = boardThicknessMm;
    const { handlers } = setup(project);
    await handlers.handleExportThermalPadEcxml({ material: TIM_MATERIAL, ...options });
    expect(downloads.downloadBlob.mock.calls[0][1]).toBe(fileName);
  });

  it("refuses a top-side pad export with a PCB thickness of 0", async () => {
    const { handlers } = setup(smallExportProject());
    await handlers.handleExportThermalPadEcxml({ material: TIM_MATERIAL, sideFilter: "top", pcbThicknessMm: 0 });
    expect(toast.error).toHaveBeenCalledWith("Thermal pad ECXML export failed", {
      description: "Error: Top-side thermal pad export requires a valid PCB thickness.",
    });
  });

  it("builds the layer material map from the archive loaded in this run", async () => {
    const features = ["UNITS=MM", "S P 0", "OB 5 5 I", "OS 35 5", "OS 35 25", "OS 5 25", "OE", "SE"].join("\n");
    const archive = writeArchive([{ path: "job/steps/pcb/layers/top/features", data: encodeText(features) }], "board.tgz");
    const { handlers, calls } = setup(smallExportProject(), new File([archive as BlobPart], "board.tgz"));
    await handlers.handleExportMaterialMap();
    expect(calls).toEqual([
      "processing true",
      "progress 10",
      "info: Exporting layer material map: small_board.emn",
      "progress 100",
      "success: Layer material map exported and downloaded: small_board_layer_map.zip",
      "progress 0",
      "processing false",
    ]);
    const [blob, name] = downloads.downloadBlob.mock.calls[0] as [Blob, string];
    expect(name).toBe("small_board_layer_map.zip");
    const summary = new TextDecoder().decode((await zipEntries(blob))["layer_map.csv"]).split("\n");
    // The default TOP layer takes the archive's "top" features, the dielectric is the imported board, and BOTTOM is no layer of the archive.
    expect(summary.map((row) => row.split(",").at(-1))).toEqual(["source", "odb_geometry", "odb_geometry", "board_approximation"]);
    expect(toast.success).toHaveBeenCalledWith("Layer material map export complete", { description: "small_board_layer_map.zip download started." });
  });
});
