// How rotations of component records are read: as written, or turned into 360 - angle.

export type OdbRotationMode = "raw" | "cw" | "auto";
export type EffectiveRotationMode = "raw" | "cw";

export type RotationDecision = "manual:raw" | "manual:cw" | "auto:fablink->raw" | "auto:layout->raw" | "auto:default->raw";

/** The effective mode and why, from the requested mode and the producing application. */
export function decideRotationMode(requested: string | null | undefined, sourceApp: string | undefined): { mode: EffectiveRotationMode; decision: RotationDecision } {
  if (requested === "raw") return { mode: "raw", decision: "manual:raw" };
  if (requested === "cw") return { mode: "cw", decision: "manual:cw" };
  const app = (sourceApp ?? "").toLowerCase();
  if (app.includes("fablink")) return { mode: "raw", decision: "auto:fablink->raw" };
  if (app.includes("xpedition layout")) return { mode: "raw", decision: "auto:layout->raw" };
  return { mode: "raw", decision: "auto:default->raw" };
}

/** A record's rotation through the effective mode. */
export function applyRotationMode(angle: number, mode: EffectiveRotationMode): number {
  if (mode === "raw") return angle;
  let turned = (360 - angle) % 360;
  if (turned < 0) turned += 360;
  if (Math.abs(turned - 360) < 1e-9) turned = 0;
  return Number.isFinite(turned) ? turned : 0;
}

/** A stored preference: "auto", "raw" or "cw"; anything else counts as "auto". */
export function readRotationPreference(value: string | null | undefined): OdbRotationMode {
  return value === "raw" || value === "cw" || value === "auto" ? value : "auto";
}
