// The diagnostics dialog's view and JSON document of an ODB++ import.

import { outputFileName } from "../core/fileNames";
import type { OdbDiagnosticsMetadata } from "../model/importedSources";
import { DEFAULT_BOARD_THICKNESS_MM, thicknessSourceNote, thicknessText } from "../model/thickness";
import { isPositive } from "../core/numberText";
import { type DiagnosticsMetadataRow, diagnosticsTime, type DiagnosticsViewData } from "../import/diagnosticsView";
import type { OdbDiagnostics } from "../import/issues";

export const ODB_DIAGNOSTICS_SCHEMA_VERSION = "1.1";
export const DEFAULT_ODB_ARCHIVE_NAME = "odb_import.zip";

const METADATA_KEYS: readonly (keyof OdbDiagnosticsMetadata)[] = [
  "diagnosticsRunAt",
  "detectedUnit",
  "productUnit",
  "productUnitAssumed",
  "rotationMode",
  "rotationDecision",
  "bottomPackages",
  "sourceApp",
  "componentCount",
  "archiveEntryCount",
  "placementCandidateCount",
  "matchedPlacementFileCount",
  "stackupLayerCount",
  "boardWidth",
  "boardHeight",
  "boardThickness",
  "heightDirectPartCount",
  "heightLibraryOrDerivedPartCount",
  "heightMissingPartCount",
  "heightDirectInstanceCount",
  "heightLibraryOrDerivedInstanceCount",
  "heightMissingInstanceCount",
];

export interface OdbDiagnosticsPayload {
  schemaVersion: string;
  generatedAt: string;
  sourceFileName: string;
  odb: Partial<OdbDiagnosticsMetadata>;
  diagnostics: OdbDiagnostics;
}

/** "job.TAR.GZ" gives "job_diagnostics.json". */
export function odbDiagnosticsFileName(archiveName: string): string {
  return outputFileName(archiveName, "_diagnostics.json", "diagnostics");
}

function orderedMetadata(metadata: OdbDiagnosticsMetadata | null | undefined): Partial<OdbDiagnosticsMetadata> {
  const odb: Record<string, unknown> = {};
  for (const key of METADATA_KEYS) {
    const value = metadata?.[key];
    if (value !== undefined && value !== null) odb[key] = value;
  }
  return odb as Partial<OdbDiagnosticsMetadata>;
}

export function buildOdbDiagnosticsExportPayload(
  diagnostics: OdbDiagnostics | null | undefined,
  metadata: OdbDiagnosticsMetadata | null | undefined,
  archiveName: string,
  now: Date = new Date(),
): OdbDiagnosticsPayload {
  return {
    schemaVersion: ODB_DIAGNOSTICS_SCHEMA_VERSION,
    generatedAt: now.toISOString(),
    sourceFileName: archiveName,
    odb: orderedMetadata(metadata),
    diagnostics: diagnostics
      ? { total: diagnostics.total, warningCount: diagnostics.warningCount, errorCount: diagnostics.errorCount, issues: diagnostics.issues.map((issue) => ({ ...issue })) }
      : { total: 0, warningCount: 0, errorCount: 0, issues: [] },
  };
}

const count = (value: number | undefined, locale: string | undefined, suffix = "") => (value === undefined ? "-" : value.toLocaleString(locale) + suffix);
const text = (value: string | undefined) => (value === undefined || value === "" ? "-" : value);

function rotationModeLabel(mode: string | undefined): string {
  if (mode === "cw") return "Remap (360 - angle)";
  if (mode === "raw") return "Original (ODB angle)";
  return "-";
}

/** The unit the placements were read in: their own, else the product's, saying so when it was assumed. */
function unitText(odb: Partial<OdbDiagnosticsMetadata>): string {
  if (odb.detectedUnit && odb.detectedUnit !== "UNKNOWN") return odb.detectedUnit;
  if (odb.productUnitAssumed) return `${odb.productUnit || "INCH"} (assumed: neither the placement files nor misc/info name a unit)`;
  return odb.productUnit || odb.detectedUnit || "UNKNOWN";
}

/**
 * The thickness the product gave; where it gave none (0), the default the board then takes,
 * in the words of the status bar and the dialogs (`effectiveBoardThickness`).
 */
function boardThicknessText(thickness: number | undefined): string {
  if (thickness === undefined) return "-";
  if (isPositive(thickness)) return `${thicknessText(thickness)} mm`;
  return `${thicknessText(DEFAULT_BOARD_THICKNESS_MM)} mm (${thicknessSourceNote("default")})`;
}

function metadataRows(payload: OdbDiagnosticsPayload, locale: string | undefined): DiagnosticsMetadataRow[] {
  const odb = payload.odb;
  const rows: DiagnosticsMetadataRow[] = [
    { label: "Generated At", value: payload.generatedAt },
    { label: "Source File", value: text(payload.sourceFileName) },
    { label: "Components", value: count(odb.componentCount, locale, " components") },
    { label: "Archive Entries", value: count(odb.archiveEntryCount, locale) },
    { label: "Placement Candidates", value: count(odb.placementCandidateCount, locale) },
    { label: "Matched Placement Files", value: count(odb.matchedPlacementFileCount, locale) },
    { label: "Stackup Layers", value: count(odb.stackupLayerCount, locale) },
    { label: "ODB Unit", value: unitText(odb) },
    { label: "Rotation Mode", value: rotationModeLabel(odb.rotationMode) },
    { label: "Rotation Decision", value: text(odb.rotationDecision) },
    { label: "Bottom Packages", value: text(odb.bottomPackages) },
    { label: "Source App", value: text(odb.sourceApp) },
  ];
  if (odb.boardWidth !== undefined && odb.boardHeight !== undefined) {
    rows.push({ label: "Board Size", value: `${odb.boardWidth.toFixed(3)} x ${odb.boardHeight.toFixed(3)} mm` });
  }
  rows.push({ label: "Board Thickness", value: boardThicknessText(odb.boardThickness) });
  const coverage = (direct?: number, derived?: number, missing?: number) =>
    direct === undefined || derived === undefined || missing === undefined ? undefined : `direct ${direct}, library/derived ${derived}, missing ${missing}`;
  const parts = coverage(odb.heightDirectPartCount, odb.heightLibraryOrDerivedPartCount, odb.heightMissingPartCount);
  if (parts !== undefined) rows.push({ label: "Height Coverage (Parts)", value: parts });
  const instances = coverage(odb.heightDirectInstanceCount, odb.heightLibraryOrDerivedInstanceCount, odb.heightMissingInstanceCount);
  if (instances !== undefined) rows.push({ label: "Height Coverage (Instances)", value: instances });
  return rows;
}

/** The ODB++ view of the last import's diagnostics, dated by the import unless `now` is given. */
export function buildOdbDiagnosticsView(
  diagnostics: OdbDiagnostics,
  metadata: OdbDiagnosticsMetadata | null | undefined,
  archiveName: string | null | undefined,
  now: Date = diagnosticsTime(metadata?.diagnosticsRunAt),
  locale?: string,
): DiagnosticsViewData {
  const name = archiveName || DEFAULT_ODB_ARCHIVE_NAME;
  const payload = buildOdbDiagnosticsExportPayload(diagnostics, metadata, name, now);
  return {
    title: "ODB Diagnostics",
    filename: odbDiagnosticsFileName(name),
    payload,
    warningCount: payload.diagnostics.warningCount,
    errorCount: payload.diagnostics.errorCount,
    total: payload.diagnostics.total,
    issues: payload.diagnostics.issues.map((issue) => ({ source: "ODB", level: issue.level, code: issue.code || "UNCLASSIFIED", message: issue.message })),
    metadata: metadataRows(payload, locale),
  };
}
