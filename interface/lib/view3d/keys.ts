// The 3D view's keys: which camera move or selection change a key press asks for.
import type { Axis } from "./camera";

export type ViewKeyAction =
  | { kind: "axis"; axis: Axis; opposite: boolean }
  | { kind: "front"; opposite: boolean }
  | { kind: "reset" }
  | { kind: "clearSelection" };

export interface KeyPress {
  key: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}

/** The action of a key press, or null; letters in either case, nothing with Ctrl, Meta or Alt. */
export function viewKeyAction(press: KeyPress): ViewKeyAction | null {
  if (press.ctrlKey || press.metaKey || press.altKey) return null;
  if (press.key === "Escape") return { kind: "clearSelection" };
  if (press.key.length !== 1) return null;
  const letter = press.key.toLowerCase();
  if (letter === "x" || letter === "y" || letter === "z") return { kind: "axis", axis: letter, opposite: press.shiftKey };
  if (letter === "v") return { kind: "front", opposite: press.shiftKey };
  if (letter === "f") return { kind: "reset" };
  return null;
}
