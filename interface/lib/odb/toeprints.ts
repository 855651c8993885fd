// Where a product's toeprints (the TOP records under each component) put the pins, against
// where its packages' pins land by the placement rule. The format draws a package as seen
// from the top, and a bottom-side component is placed turned clockwise and mirrored; some
// writers draw a bottom-side component's package as seen from the bottom, already mirrored,
// so that it lands turned clockwise without a mirror. The toeprints tell the two apart.

import { localToBoardOffset } from "../model/placement";
import type { GeoPoint } from "../model/types";
import type { OdbComponentRecord } from "./components";

/** How a bottom-side package is drawn: as seen from the top (placed mirrored) or from the bottom (placed without a mirror). */
export type PackageView = "top" | "bottom";

/** What one component's toeprints say: the view they fit, both (a symmetric pin pattern), none, or nothing to check. */
export type ToeprintFit = PackageView | "either" | "neither" | "unchecked";

/** A toeprint may stray this far (mm) from its pin, plus `TOEPRINT_TOLERANCE_PER_MM` of the pin's distance from the origin (rounded angles). */
export const TOEPRINT_TOLERANCE_MM = 0.05;
export const TOEPRINT_TOLERANCE_PER_MM = 0.002;
/** At most this many designators are named in a message. */
const NAMED_AT_MOST = 5;

export interface ToeprintSummary {
  /** Whether any component had toeprints to check against its package's pins. */
  checked: boolean;
  /** The view of the product's bottom-side packages: the one its toeprints show (most of those that fit one only), else the format's. */
  view: PackageView;
  /** Bottom-side components by what their toeprints fit. */
  bottom: Record<ToeprintFit, number>;
  /** Components (either side) whose toeprints fit neither view, by designator. */
  misfits: string[];
}

/** Where the record's package puts its pin on the board by a view, relative to the record's position. */
function landing(record: OdbComponentRecord, pin: { x: number; y: number }, view: PackageView) {
  return localToBoardOffset(pin.x, pin.y, record.rotation, view === "top" ? record.side : "TOP", "odb");
}

/** The package's pin a toeprint is of, where the package has it and its place reads. */
function pinOf(record: OdbComponentRecord, toeprint: { pin: number }): { x: number; y: number } | undefined {
  const pin = record.pkgPins?.[toeprint.pin];
  return pin && Number.isFinite(pin.x) && Number.isFinite(pin.y) ? pin : undefined;
}

function fits(record: OdbComponentRecord, view: PackageView): boolean {
  return (record.topPins ?? []).every((toeprint) => {
    const pin = pinOf(record, toeprint);
    if (!pin) return true;
    const at = landing(record, pin, view);
    const tolerance = TOEPRINT_TOLERANCE_MM + TOEPRINT_TOLERANCE_PER_MM * Math.hypot(pin.x, pin.y);
    return Math.hypot(record.x + at.x - toeprint.x, record.y + at.y - toeprint.y) <= tolerance;
  });
}

/** Whether the record has a toeprint of a pin its package has. */
function hasToeprints(record: OdbComponentRecord): boolean {
  return (record.topPins ?? []).some((toeprint) => pinOf(record, toeprint) !== undefined);
}

/** What one record's toeprints fit. A top-side record has one view to fit; its answer is "top" or "neither". */
export function fitToeprints(record: OdbComponentRecord): ToeprintFit {
  if (!hasToeprints(record)) return "unchecked";
  const top = fits(record, "top");
  if (record.side !== "BOTTOM") return top ? "top" : "neither";
  const bottom = fits(record, "bottom");
  if (top && bottom) return "either";
  return top ? "top" : bottom ? "bottom" : "neither";
}

/** The points mirrored in y (a package seen from the other side), arcs turning the other way. */
function mirroredInY(loops: readonly GeoPoint[][]): GeoPoint[][] {
  return loops.map((loop) =>
    loop.map((point) => {
      const mirrored: GeoPoint = { ...point, y: -point.y };
      if (point.arcCenterY !== undefined) mirrored.arcCenterY = -point.arcCenterY;
      if (point.angle !== undefined) mirrored.angle = -point.angle;
      return mirrored;
    }),
  );
}

function turnedBack(rotation: number): number {
  const turned = (((180 - rotation) % 360) + 360) % 360;
  return Number.isFinite(turned) && turned < 360 - 1e-9 ? turned : 0;
}

/**
 * A bottom-side record whose package is drawn as seen from the bottom, as the placement rule
 * takes it (seen from the top): the package mirrored in y back to the top view and the
 * angle 180 - a, which lands every point where the package turned by a without a mirror
 * lands, and gives the package of a writer that mirrors a part in y to put it on the bottom
 * its top-side shape again. Mutates the record.
 */
function toTopView(record: OdbComponentRecord): void {
  if (record.pkgGeometry) record.pkgGeometry = mirroredInY(record.pkgGeometry);
  if (record.pkgPins) record.pkgPins = record.pkgPins.map((pin) => ({ x: pin.x, y: -pin.y }));
  record.rotation = turnedBack(record.rotation);
}

/**
 * Fits every record's package to its toeprints and places each bottom-side record by the
 * view they show: its own where they fit one view only, the product's where they fit both
 * or neither or where it has none (the product's is the view most of its records fit alone,
 * else the format's, seen from the top). A record whose outline was drawn on the board keeps
 * it. Mutates the records; answers what was found.
 */
export function placeByToeprints(records: OdbComponentRecord[]): ToeprintSummary {
  const bottom: Record<ToeprintFit, number> = { top: 0, bottom: 0, either: 0, neither: 0, unchecked: 0 };
  const misfits: string[] = [];
  const fitOf = records.map((record) => {
    const fit = fitToeprints(record);
    if (record.side === "BOTTOM") bottom[fit] += 1;
    if (fit === "neither") misfits.push(record.refDes);
    return fit;
  });
  const view: PackageView = bottom.bottom > bottom.top ? "bottom" : "top";
  records.forEach((record, at) => {
    if (record.side !== "BOTTOM" || record.pkgGeometryFromBoard) return;
    const fit = fitOf[at];
    const own = fit === "top" || fit === "bottom" ? fit : view;
    if (own === "bottom") toTopView(record);
  });
  return { checked: fitOf.some((fit) => fit !== "unchecked"), view, bottom, misfits };
}

const list = (refs: readonly string[]) => refs.slice(0, NAMED_AT_MOST).join(", ") + (refs.length > NAMED_AT_MOST ? `, and ${refs.length - NAMED_AT_MOST} more` : "");

/** The diagnostics' words for the view the product's bottom-side packages were placed by. */
export function packageViewText(summary: ToeprintSummary): string {
  const { bottom } = summary;
  const rule = summary.view === "bottom" ? "drawn as seen from the bottom, placed turned clockwise without a mirror" : "drawn as seen from the top, placed turned clockwise and mirrored";
  if (!summary.checked) return `${rule} (no toeprints to check; the format's rule)`;
  if (Object.values(bottom).every((count) => count === 0)) return `${rule} (no bottom-side components; the format's rule)`;
  // Every bottom-side record is counted once: those that fit only the other view are placed
  // by it, and are said as such.
  const other: PackageView = summary.view === "bottom" ? "top" : "bottom";
  const counts = [`${bottom[summary.view]} fit only this`, `${bottom.either} either way`];
  if (bottom[other] > 0) counts.push(`${bottom[other]} fit only the ${other} view`);
  if (bottom.neither > 0) counts.push(`${bottom.neither} neither`);
  if (bottom.unchecked > 0) counts.push(`${bottom.unchecked} without toeprints`);
  return `${rule} (toeprints of the bottom-side components: ${counts.join(", ")})`;
}

/** Info issues for the diagnostics: a product whose packages are drawn from the bottom, components whose toeprints fit no view. */
export function toeprintIssues(summary: ToeprintSummary): Array<{ level: "info" | "warning"; code: string; message: string }> {
  const issues: Array<{ level: "info" | "warning"; code: string; message: string }> = [];
  const { bottom } = summary;
  if (summary.view === "bottom") {
    const other = bottom.top > 0 ? `; ${bottom.top} whose toeprints show them drawn from the top are placed mirrored` : "";
    issues.push({
      level: "info",
      code: "PACKAGES_DRAWN_FROM_BOTTOM",
      message: `The toeprints show this product's bottom-side packages drawn as seen from the bottom: ${bottom.bottom} fit only that, ${bottom.either} either way. They are placed turned clockwise without a mirror (shown with the angle 180 - a)${other}.`,
    });
  }
  if (summary.misfits.length > 0) {
    issues.push({
      level: "warning",
      code: "TOEPRINTS_UNFIT",
      message: `The toeprints of ${summary.misfits.length} component(s) fit their package's pins by no placement rule (${list(summary.misfits)}): their rotation may be read the wrong way round (rotation mode), or their package is not the one their pins were placed with.`,
    });
  }
  return issues;
}
