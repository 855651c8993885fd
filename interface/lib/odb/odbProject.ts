// The project an ODB++ preview becomes: one part per part number and package, one instance
// per reference designator, the board from the preview's outline, holes, thickness and
// stackup; and the height and diagnostics summaries the import records beside it.

import { countHeightCoverage, type HeightCoverage } from "../model/placement";
import { createEmptyProject, getOwn, odbPartKey, setOwn, type PartDefinition, type ProjectPayload } from "../model/types";
import { createDefaultPartThermal } from "../matching/partThermal";
import { buildDefaultStackup } from "../stackup/stackup";
import { isPositive } from "../core/numberText";
import { boxOfPoints, boxSize } from "../geometry";
import type { ImportIssue, OdbDiagnostics } from "../import/issues";
import type { OdbDiagnosticsMetadata } from "../model/importedSources";
import type { OdbPreviewResult } from "./previewTypes";

export const ODB_PART_MATERIAL = "Typical Plastic Package";
const SPREAD_FALLBACK_MM = 100;

export interface OdbProjectBuild {
  project: ProjectPayload;
  /** Part keys whose height the archive itself gave. */
  directKeys: Set<string>;
}

const finitePositive = (value: unknown): value is number => isPositive(value);

/** The project of one preview, not yet matched against the part library. */
export function buildOdbProject(preview: OdbPreviewResult, archiveName: string, archivePath?: string | null): OdbProjectBuild {
  const project = createEmptyProject();
  const directKeys = new Set<string>();
  project.metadata.sourceFormat = "odb";
  // The unit the placements were read in: their own, else the product's (inches when assumed).
  const units = preview.debug.detectedUnit !== "UNKNOWN" ? preview.debug.detectedUnit : preview.debug.productUnit;
  if (units) project.metadata.units = units;
  for (const component of preview.components) {
    const key = component.refDes || component.partNumber;
    if (!key) continue;
    const partKey = odbPartKey(component.partNumber, component.packageType, component.refDes);
    if (finitePositive(component.height)) directKeys.add(partKey);
    setOwn(project.instances, key, {
      refDes: key,
      partId: partKey,
      x: component.x,
      y: component.y,
      rotation: component.rotation,
      side: component.side,
      active: true,
      visible: true,
    });
    const part = getOwn(project.parts, partKey);
    if (!part) {
      const created: PartDefinition = {
        partNumber: component.partNumber,
        packageType: component.packageType || component.partNumber,
        materialName: ODB_PART_MATERIAL,
        thermal: createDefaultPartThermal(),
      };
      if (component.description) created.description = component.description;
      if (component.footprint !== null) created.footprint = component.footprint;
      if (component.height !== undefined) created.heightMm = component.height;
      if (component.sizeX !== undefined) created.lengthMm = component.sizeX;
      if (component.sizeY !== undefined) created.widthMm = component.sizeY;
      if (component.geometry && component.geometry.length > 0) created.geometry = component.geometry;
      setOwn(project.parts, partKey, created);
      continue;
    }
    if (!finitePositive(part.heightMm) && finitePositive(component.height)) part.heightMm = component.height;
    if (!finitePositive(part.lengthMm) && finitePositive(component.sizeX)) part.lengthMm = component.sizeX;
    if (!finitePositive(part.widthMm) && finitePositive(component.sizeY)) part.widthMm = component.sizeY;
    if ((!part.geometry || part.geometry.length === 0) && component.geometry && component.geometry.length > 0) part.geometry = component.geometry;
  }
  const stats = preview.pcbStats;
  const board = project.board;
  board.outlineLoops = preview.boardOutline;
  board.drilledHoles = preview.drilledHoles ?? [];
  board.thicknessMm = stats.thickness || 0;
  board.stats = { width: stats.width || 0, height: stats.height || 0 };
  board.stackup = preview.stackup && preview.stackup.layers.length > 0 ? preview.stackup : buildDefaultStackup(stats.thickness);
  board.sections = preview.boardSections ?? [];
  // The outline's size stands; only a board without a sized outline is measured by its parts.
  if (!(board.stats.width > 0 && board.stats.height > 0) && preview.components.length > 0) {
    // A loop, not Math.max(...xs): spreading a list of 200,000 placements overflows the stack.
    const { width, height } = boxSize(boxOfPoints(preview.components));
    board.stats = { width: width || SPREAD_FALLBACK_MM, height: height || SPREAD_FALLBACK_MM };
  }
  project.metadata.sourceFileName = archiveName;
  project.metadata.odbSourceFileName = archiveName;
  const path = archivePath?.trim();
  if (path) project.metadata.odbSourcePath = path;
  return { project, directKeys };
}

export interface OdbHeightCoverage {
  parts: HeightCoverage;
  instances: HeightCoverage;
}

export function odbHeightCoverage(project: ProjectPayload, directKeys: ReadonlySet<string>): OdbHeightCoverage {
  const heightOf = (key: string) => getOwn(project.parts, key)?.heightMm;
  const instanceKeys = Object.values(project.instances).map((instance) => instance.partId);
  return {
    parts: countHeightCoverage(directKeys, Object.keys(project.parts), heightOf),
    instances: countHeightCoverage(directKeys, instanceKeys, heightOf),
  };
}

/** The preview's diagnostics, plus a note on parts without height. */
export function withHeightCoverageIssue(diagnostics: OdbDiagnostics | undefined, coverage: OdbHeightCoverage): OdbDiagnostics {
  const base: OdbDiagnostics = diagnostics ?? { total: 0, warningCount: 0, errorCount: 0, issues: [] };
  if (coverage.parts.missing <= 0) return { ...base, issues: [...base.issues] };
  const issue: ImportIssue = {
    level: "info",
    code: "HEIGHT_COVERAGE_MISSING",
    message: `Height missing for ${coverage.parts.missing} part(s) and ${coverage.instances.missing} instance(s).`,
  };
  return { ...base, total: base.total + 1, issues: [...base.issues, issue] };
}

export function buildOdbDiagnosticsMetadata(
  preview: OdbPreviewResult,
  requestedMode: string,
  coverage: OdbHeightCoverage,
  runAt: number,
): OdbDiagnosticsMetadata {
  const { debug, pcbStats } = preview;
  return {
    diagnosticsRunAt: runAt,
    detectedUnit: debug.detectedUnit,
    productUnit: debug.productUnit,
    productUnitAssumed: debug.productUnitAssumed,
    rotationMode: debug.rotationMode ?? (requestedMode === "cw" ? "cw" : "raw"),
    rotationDecision: debug.rotationDecision,
    bottomPackages: debug.bottomPackages,
    sourceApp: debug.sourceApp,
    componentCount: preview.components.length,
    archiveEntryCount: debug.totalEntries,
    placementCandidateCount: debug.placementCandidateCount,
    matchedPlacementFileCount: debug.matchedPlacementPaths.length,
    stackupLayerCount: preview.stackup?.layers.length ?? 0,
    boardWidth: pcbStats.width,
    boardHeight: pcbStats.height,
    boardThickness: pcbStats.thickness,
    heightDirectPartCount: coverage.parts.directParsed,
    heightLibraryOrDerivedPartCount: coverage.parts.libraryOrDerived,
    heightMissingPartCount: coverage.parts.missing,
    heightDirectInstanceCount: coverage.instances.directParsed,
    heightLibraryOrDerivedInstanceCount: coverage.instances.libraryOrDerived,
    heightMissingInstanceCount: coverage.instances.missing,
  };
}
