// Heat colours and the power statistics of the colour modes "power" and "powerDensity".
import type { ComponentInstance, PartDefinition } from "../model/types";
import { densityAreaMm2, type Footprint } from "./footprint";
import { TOP_FLAG, type Scene, type SideFilter, type ValueTally } from "./scene";

export type ColorMode = "side" | "power" | "powerDensity";

export interface ValueRange {
  min: number;
  max: number;
}

export interface RangeStats extends ValueRange {
  count: number;
}

export interface PowerStats {
  power: RangeStats;
  /** W/mm². */
  density: RangeStats;
}

export const NO_VALUE_COLOR = "rgba(148, 163, 184, 0.9)";
export const TOP_COLOR = "rgba(66, 133, 244, 1)";
export const BOTTOM_COLOR = "rgba(234, 67, 53, 1)";
export const SELECTED_FILL = "#fbbf24";
export const SELECTED_OUTLINE = "#000";
/** Where a value sits when the range is a single value. */
export const FLAT_RANGE_POSITION = 0.6;

/**
 * Hue of a value over [min, max]: 220 (blue) at the minimum to 0 (red) at the maximum,
 * rounded to a whole degree so that the colours, and the bitmaps drawn in them, stay few.
 * Null when the value is not finite.
 */
export function heatHue(value: number | null | undefined, min: number, max: number): number | null {
  if (typeof value !== "number" || !Number.isFinite(value)) return null;
  let t = FLAT_RANGE_POSITION;
  if (max > min) t = Math.min(1, Math.max(0, (value - min) / (max - min)));
  return Math.round(220 - 220 * t);
}

export function heatColor(value: number | null | undefined, min: number, max: number): string {
  const hue = heatHue(value, min, max);
  return hue === null ? NO_VALUE_COLOR : `hsla(${hue}, 90%, 55%, 0.95)`;
}

function finite(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

function powerOf(instance: ComponentInstance): number | null {
  return finite(instance.powerDissipationW) ? instance.powerDissipationW : null;
}

function densityOf(instance: ComponentInstance, part: PartDefinition, footprint: Footprint): number | null {
  const power = powerOf(instance);
  if (power === null) return null;
  const area = densityAreaMm2(part, footprint);
  return area === null ? null : power / area;
}

function tallyStats(tallies: readonly ValueTally[]): RangeStats {
  let count = 0;
  let min = Infinity;
  let max = -Infinity;
  for (const tally of tallies) {
    count += tally.count;
    if (tally.min < min) min = tally.min;
    if (tally.max > max) max = tally.max;
  }
  return count === 0 ? { count: 0, min: 0, max: 0 } : { count, min, max };
}

/**
 * Power and density statistics over the visible components of a scene, from the tallies it
 * made of each side. Density is power over body area in W/mm²: the part's length and width
 * when both are finite, a missing one taken from the extent of its geometry; a component
 * without power or area has none.
 */
export function scenePowerStats(scene: Scene, sideFilter: SideFilter): PowerStats {
  const { top, bottom } = scene.values;
  const sides = sideFilter === "top" ? [top] : sideFilter === "bottom" ? [bottom] : [top, bottom];
  return {
    power: tallyStats(sides.map((side) => side.power)),
    density: tallyStats(sides.map((side) => side.density)),
  };
}

/** The override where one is set, else the computed range. */
export function effectiveRange(stats: RangeStats, override: ValueRange | null): ValueRange {
  return override ?? { min: stats.min, max: stats.max };
}

/**
 * The fill of every component of a scene by index, without making its items: by side, or
 * the heat colour of its power or density over the range.
 */
export function sceneFills(scene: Scene, mode: ColorMode, range: ValueRange): string[] {
  const { flags } = scene.columns;
  const { components } = scene;
  const fills: string[] = new Array(components.length);
  for (let index = 0; index < components.length; index += 1) {
    if (mode === "side") {
      fills[index] = (flags[index] & TOP_FLAG) !== 0 ? TOP_COLOR : BOTTOM_COLOR;
      continue;
    }
    const { instance, part } = components[index];
    const value = mode === "power" ? powerOf(instance) : densityOf(instance, part, scene.footprintAt(index));
    fills[index] = heatColor(value, range.min, range.max);
  }
  return fills;
}

/**
 * Reads the legend's two fields into a new range override: null (revert) when either is not
 * a finite number or max ≤ min. Density is typed in W/cm² and stored in W/mm².
 */
export function parseLegendRange(minText: string, maxText: string, mode: ColorMode): ValueRange | null {
  const min = minText.trim() === "" ? NaN : Number(minText);
  const max = maxText.trim() === "" ? NaN : Number(maxText);
  if (!Number.isFinite(min) || !Number.isFinite(max) || max <= min) return null;
  return mode === "powerDensity" ? { min: min / 100, max: max / 100 } : { min, max };
}

/** A legend value: 3 decimals, "-" when not finite; density shown in W/cm². */
export function formatLegendValue(value: number, mode: ColorMode): string {
  const shown = mode === "powerDensity" ? value * 100 : value;
  return Number.isFinite(shown) ? shown.toFixed(3) : "-";
}
