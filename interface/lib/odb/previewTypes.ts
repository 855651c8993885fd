// What the preview reader answers of a product: its components, board, stackup and the
// figures of how it was read.

import type { OdbDiagnostics } from "../import/issues";
import type { BoardHole, BoardOutlinePoint, BoardSection, BoardStackup } from "../model/types";
import type { OdbPreviewComponent } from "./packages";
import type { EffectiveRotationMode, RotationDecision } from "./rotation";

export type DetectedUnit = "INCH" | "MM" | "UNKNOWN";

export interface OdbPreviewDebug {
  totalEntries: number;
  placementCandidateCount: number;
  matchedPlacementPaths: string[];
  extractedThickness: number | null;
  detectedUnit: DetectedUnit;
  /** The unit the product's files without UNITS line were read in (`readProductUnits`). */
  productUnit: string;
  /** True when misc/info names no unit and inches were assumed for files without a UNITS line. */
  productUnitAssumed: boolean;
  sourceStep?: string;
  rotationMode: EffectiveRotationMode;
  rotationDecision: RotationDecision;
  /** How the bottom-side packages were placed, and what their toeprints showed (`packageViewText`). */
  bottomPackages: string;
  sourceApp?: string;
  diagnostics: OdbDiagnostics;
}

export interface OdbPreviewResult {
  components: OdbPreviewComponent[];
  boardOutline: BoardOutlinePoint[][];
  boardSections: BoardSection[];
  drilledHoles: BoardHole[];
  pcbStats: { width: number; height: number; thickness: number };
  stackup: BoardStackup | null;
  count: number;
  debug: OdbPreviewDebug;
}
