import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { effectiveBoardThickness, thicknessSourceNote, thicknessText } from "../model/thickness";
import { buildOdbDiagnosticsExportPayload, buildOdbDiagnosticsView, odbDiagnosticsFileName } from "./diagnosticsView";
import type { OdbDiagnosticsMetadata } from "../model/importedSources";
import { buildOdbDiagnosticsMetadata, buildOdbProject, odbHeightCoverage } from "./odbProject";
import { parseOdbPreview } from "./preview";

const NOW = new Date("2026-01-02T03:04:05.678Z");
const DIAGNOSTICS = { total: 2, warningCount: 1, errorCount: 0, issues: [{ level: "warning" as const, code: "DRILL_HOLES_MISSING", message: "No drill holes." }, { level: "info" as const, code: "", message: "note" }] };
const METADATA: OdbDiagnosticsMetadata = {
  heightMissingInstanceCount: 1,
  diagnosticsRunAt: 5,
  detectedUnit: "MM",
  rotationMode: "cw",
  rotationDecision: "manual:cw",
  bottomPackages: "drawn as seen from the bottom, placed turned clockwise without a mirror (toeprints of the bottom-side components: 3 fit only this, 1 either way)",
  componentCount: 1234,
  archiveEntryCount: 45,
  placementCandidateCount: 3,
  matchedPlacementFileCount: 2,
  stackupLayerCount: 7,
  boardWidth: 30,
  boardHeight: 20,
  boardThickness: 1.6,
  heightDirectPartCount: 3,
  heightLibraryOrDerivedPartCount: 0,
  heightMissingPartCount: 1,
  heightDirectInstanceCount: 4,
  heightLibraryOrDerivedInstanceCount: 0,
};

describe("odbDiagnosticsFileName", () => {
  it.each([
    ["job.TAR.GZ", "job_diagnostics.json"],
    ["job.zip", "job_diagnostics.json"],
    ["job.tgz", "job_diagnostics.json"],
    ["job.tar", "job_diagnostics.json"],
  ])("%s gives %s", (name, file) => {
    expect(odbDiagnosticsFileName(name)).toBe(file);
  });
});

describe("buildOdbDiagnosticsExportPayload", () => {
  it("writes its keys and the metadata in the documented order, absent values left out", () => {
    const payload = buildOdbDiagnosticsExportPayload(DIAGNOSTICS, METADATA, "job.zip", NOW);
    expect(Object.keys(payload)).toEqual(["schemaVersion", "generatedAt", "sourceFileName", "odb", "diagnostics"]);
    expect(payload).toMatchObject({ schemaVersion: "1.1", generatedAt: "2026-01-02T03:04:05.678Z", sourceFileName: "job.zip" });
    expect(Object.keys(payload.odb)[0]).toBe("diagnosticsRunAt");
    expect(Object.keys(payload.odb).at(-1)).toBe("heightMissingInstanceCount");
    expect("sourceApp" in payload.odb).toBe(false);
  });

  it("writes an empty block without diagnostics", () => {
    expect(buildOdbDiagnosticsExportPayload(null, null, "job.zip", NOW).diagnostics).toEqual({ total: 0, warningCount: 0, errorCount: 0, issues: [] });
  });
});

describe("buildOdbDiagnosticsView", () => {
  it("shows the issues as ODB issues and the summary rows", () => {
    const view = buildOdbDiagnosticsView(DIAGNOSTICS, METADATA, "job.tgz", NOW, "en-US");
    expect(view).toMatchObject({ title: "ODB Diagnostics", filename: "job_diagnostics.json", total: 2, warningCount: 1, errorCount: 0 });
    expect(view.issues).toEqual([
      { source: "ODB", level: "warning", code: "DRILL_HOLES_MISSING", message: "No drill holes." },
      { source: "ODB", level: "info", code: "UNCLASSIFIED", message: "note" },
    ]);
    expect(Object.fromEntries(view.metadata.map((row) => [row.label, row.value]))).toEqual({
      "Generated At": "2026-01-02T03:04:05.678Z",
      "Source File": "job.tgz",
      Components: "1,234 components",
      "Archive Entries": "45",
      "Placement Candidates": "3",
      "Matched Placement Files": "2",
      "Stackup Layers": "7",
      "ODB Unit": "MM",
      "Rotation Mode": "Remap (360 - angle)",
      "Rotation Decision": "manual:cw",
      "Bottom Packages": "drawn as seen from the bottom, placed turned clockwise without a mirror (toeprints of the bottom-side components: 3 fit only this, 1 either way)",
      "Source App": "-",
      "Board Size": "30.000 x 20.000 mm",
      "Board Thickness": "1.6 mm",
      "Height Coverage (Parts)": "direct 3, library/derived 0, missing 1",
      "Height Coverage (Instances)": "direct 4, library/derived 0, missing 1",
    });
  });

  it.each([
    ["the placements' own unit", { detectedUnit: "INCH", productUnit: "INCH", productUnitAssumed: false }, "INCH"],
    ["the product's unit where the placements name none", { detectedUnit: "UNKNOWN", productUnit: "MM", productUnitAssumed: false }, "MM"],
    ["inches assumed when neither the placements nor misc/info name a unit", { detectedUnit: "UNKNOWN", productUnit: "INCH", productUnitAssumed: true }, "INCH (assumed: neither the placement files nor misc/info name a unit)"],
  ])("shows %s", (_what, units, shown) => {
    const view = buildOdbDiagnosticsView(DIAGNOSTICS, { ...METADATA, ...units }, "job.tgz", NOW);
    expect(view.metadata.find((row) => row.label === "ODB Unit")?.value).toBe(shown);
    expect(buildOdbDiagnosticsExportPayload(DIAGNOSTICS, { ...METADATA, ...units }, "job.tgz", NOW).odb).toMatchObject(units);
  });

  it("names the archive odb_import.zip when none is known, and shows unknowns as such", () => {
    const view = buildOdbDiagnosticsView({ total: 0, warningCount: 0, errorCount: 0, issues: [] }, { diagnosticsRunAt: 1, rotationMode: "raw" }, null, NOW);
    const rows = Object.fromEntries(view.metadata.map((row) => [row.label, row.value]));
    expect(view.filename).toBe("odb_import_diagnostics.json");
    expect(rows).toMatchObject({ "ODB Unit": "UNKNOWN", "Rotation Mode": "Original (ODB angle)", Components: "-", "Board Thickness": "-" });
    expect(rows["Board Size"]).toBeUndefined();
  });
});

describe("the diagnostics' Board Thickness row", () => {
  const row = (boardThickness: number | undefined) =>
    buildOdbDiagnosticsView(DIAGNOSTICS, { ...METADATA, boardThickness }, "job.tgz", NOW).metadata.find((item) => item.label === "Board Thickness")?.value;

  it.each([
    [1.5748, "1.5748 mm"],
    [0, "1.6 mm (default, the board gives none)"],
    [undefined, "-"],
  ])("says %j as %j", (thickness, shown) => {
    expect(row(thickness)).toBe(shown);
  });

  // The Horizon product gives no thickness anywhere: the board takes the default, and the
  // row says it in the status bar's words.
  it("says the default the board of a product without thickness takes, as the status bar does", async () => {
    const name = "hz_enmity44.tgz";
    const preview = await parseOdbPreview(new File([readFileSync(fixturePath(`odb/${name}`))], name), { rotationMode: "auto" });
    const { project, directKeys } = buildOdbProject(preview, name);
    const metadata = buildOdbDiagnosticsMetadata(preview, "auto", odbHeightCoverage(project, directKeys), 1);
    const shown = buildOdbDiagnosticsView(preview.debug.diagnostics, metadata, name, NOW).metadata.find((item) => item.label === "Board Thickness")?.value;
    const board = effectiveBoardThickness(project);
    expect(board.source).toBe("default");
    expect(shown).toBe(`${thicknessText(board.mm)} mm (${thicknessSourceNote(board.source)})`);
  }, 30_000);
});
