import { describe, expect, it } from "vitest";
import { testInstance, testPart } from "../../testSupport/model/testProjects";
import { overlayText } from "./overlay";

describe("overlayText", () => {
  it("groups the counts' digits by the locale and names the focused component", () => {
    const focused = { instance: testInstance("U12", "MCU::QFN"), part: testPart("STM32F0") };
    const text = overlayText(12345, 1, focused, "zh-CN");
    expect([text.components, text.selected, text.focus]).toEqual(["Components: 12,345", "Selected: 1", "Focus: U12 (STM32F0)"]);
    expect(text.help.map(([key, rest]) => key + rest)).toContain("shift + v: Opposite Front View");
  });

  it("shows no focus line without a selection", () => {
    expect(overlayText(0, 0, null, "en-US").focus).toBeNull();
  });
});
