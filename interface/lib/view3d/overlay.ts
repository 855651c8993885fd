// The 3D view's overlay: the counts, the focused component and the help lines.
import type { ResolvedComponent } from "../model/types";

export interface OverlayText {
  components: string;
  selected: string;
  focus: string | null;
  hint: string;
  help: readonly (readonly [string, string])[];
}

export const OVERLAY_HELP: readonly (readonly [string, string])[] = [
  ["Left Click", ": Rotate (360°)"],
  ["Right Click", ": Pan"],
  ["Scroll", ": Zoom"],
  ["Click Component to Select", ""],
  ["x, y, z", ": Switch View"],
  ["v", ": Selected Front View"],
  ["shift + v", ": Opposite Front View"],
  ["f", ": Reset View"],
  ["esc", ": Clear Selection"],
];

export function overlayText(
  componentCount: number,
  selectedCount: number,
  focused: ResolvedComponent | null,
  locale: string,
): OverlayText {
  const digits = new Intl.NumberFormat(locale);
  return {
    components: `Components: ${digits.format(componentCount)}`,
    selected: `Selected: ${digits.format(selectedCount)}`,
    focus: focused ? `Focus: ${focused.instance.refDes} (${focused.part.partNumber})` : null,
    hint: "Click empty area to clear selection",
    help: OVERLAY_HELP,
  };
}
