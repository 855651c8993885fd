import { describe, expect, it } from "vitest";
import { viewKeyAction, type KeyPress } from "./keys";

const press = (key: string, extra: Partial<KeyPress> = {}): KeyPress => ({ key, shiftKey: false, ctrlKey: false, metaKey: false, altKey: false, ...extra });

describe("viewKeyAction", () => {
  it.each([
    ["x", press("x"), { kind: "axis", axis: "x", opposite: false }],
    ["X with Shift", press("X", { shiftKey: true }), { kind: "axis", axis: "x", opposite: true }],
    ["Y (caps lock)", press("Y"), { kind: "axis", axis: "y", opposite: false }],
    ["Shift+Z", press("Z", { shiftKey: true }), { kind: "axis", axis: "z", opposite: true }],
    ["v", press("v"), { kind: "front", opposite: false }],
    ["Shift+V", press("V", { shiftKey: true }), { kind: "front", opposite: true }],
    ["f", press("f"), { kind: "reset" }],
    ["Escape", press("Escape"), { kind: "clearSelection" }],
    ["Ctrl+Z", press("z", { ctrlKey: true }), null],
    ["Meta+F", press("f", { metaKey: true }), null],
    ["Alt+X", press("x", { altKey: true }), null],
    ["another letter", press("q"), null],
    ["a named key", press("ArrowUp"), null],
  ])("%s", (_name, keyPress, action) => {
    expect(viewKeyAction(keyPress)).toEqual(action);
  });
});
