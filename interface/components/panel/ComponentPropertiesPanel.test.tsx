// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { testInstance, testPart } from "../../testSupport/model/testProjects";
import { MATERIAL_NONE } from "../../lib/propertyEditor";
import { ComponentPropertiesPanel, type ComponentPropertiesPanelProps } from "./ComponentPropertiesPanel";
import { installPanelDocument } from "../../testSupport/panel/panelTestSetup";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("sonner", () => ({ toast }));

/** A desktop host answering the commands the editor sends. */
function installHost(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  const invoke = vi.fn(async (command: string, args: Record<string, unknown>) => {
    if (command in answers) return answers[command](args);
    if (command === "db_get_materials") return [{ id: 1, name: "FR-4" }, { id: 2, name: "Gap pad" }];
    return null;
  });
  vi.stubGlobal("__OSTRAVANE_INTERNALS__", { invoke, windowLabel: "main", listen: vi.fn(async () => async () => {}) });
  return invoke;
}

beforeAll(installPanelDocument);
beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  toast.success.mockClear();
  toast.error.mockClear();
});

const PART = testPart("U100", { description: "MCU", materialName: "FR-4", rjbKPerW: 4, match: { status: "matched", confidence: 100, source: "partNumber" } });

function props(extra: Partial<ComponentPropertiesPanelProps> = {}): ComponentPropertiesPanelProps {
  const u1 = testInstance("U1", "U100::QFN", { powerDissipationW: 1 });
  return {
    selectedInstances: [u1],
    primaryInstance: u1,
    selectedPart: PART,
    hasMultipleParts: false,
    onUpdateInstances: vi.fn(),
    onUpdatePart: vi.fn(),
    onUpdatePartThermal: vi.fn(),
    onUpdatePartLibrary: vi.fn(async () => true),
    ...extra,
  };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const openTab = (name: string) => fireEvent.click(screen.getByRole("tab", { name }));

describe("ComponentPropertiesPanel", () => {
  it("asks for a selection without a primary instance, and reads the match as a badge", () => {
    installHost();
    render(<ComponentPropertiesPanel {...props({ selectedInstances: [], primaryInstance: null, selectedPart: null })} />);
    expect(screen.getByText("Select a component to view properties")).toBeInTheDocument();
    expect(screen.getByText("Component Properties")).toBeInTheDocument();
    expect(screen.getByTestId("match-status")).toHaveTextContent("Unmatched");
  });

  it("shows two different powers as Mixed, and typing sets every selected instance", () => {
    installHost();
    const a = testInstance("R1", "P", { powerDissipationW: 1 });
    const b = testInstance("R2", "P", { powerDissipationW: 2 });
    const p = props({ selectedInstances: [a, b], primaryInstance: a });
    render(<ComponentPropertiesPanel {...p} />);
    expect(screen.getByText("2 Components Selected")).toBeInTheDocument();
    const power = field("Power Dissipation (W) (Mixed)");
    expect(power).toHaveValue("");
    expect(power).toHaveAttribute("placeholder", "Mixed");
    fireEvent.change(power, { target: { value: "3" } });
    expect(p.onUpdateInstances).toHaveBeenLastCalledWith(["R1", "R2"], { powerDissipationW: 3 });
    // A text that is no number keeps the stored power, and the field says why.
    const calls = vi.mocked(p.onUpdateInstances).mock.calls.length;
    fireEvent.change(power, { target: { value: "abc" } });
    expect(p.onUpdateInstances).toHaveBeenCalledTimes(calls);
    expect(screen.getByRole("alert")).toHaveTextContent('"abc" is not a number.');
    fireEvent.change(power, { target: { value: "0" } });
    expect(p.onUpdateInstances).toHaveBeenLastCalledWith(["R1", "R2"], { powerDissipationW: 0 });
    // Blanks clear the power, as an empty field does.
    fireEvent.change(power, { target: { value: "  " } });
    expect(p.onUpdateInstances).toHaveBeenLastCalledWith(["R1", "R2"], { powerDissipationW: undefined });
    fireEvent.click(screen.getByLabelText("Visible"));
    expect(p.onUpdateInstances).toHaveBeenLastCalledWith(["R1", "R2"], { visible: false });
  });

  it("keeps typed text while the load key stays, and loads again when the primary changes", () => {
    installHost();
    const p = props();
    const { rerender } = render(<ComponentPropertiesPanel {...p} />);
    openTab("Part");
    fireEvent.change(field("Description"), { target: { value: "typed" } });
    expect(p.onUpdatePart).toHaveBeenLastCalledWith("U100::QFN", { description: "typed" });
    // A library refresh changes the part, not the key: the form stays.
    rerender(<ComponentPropertiesPanel {...p} selectedPart={{ ...PART, description: "from library" }} />);
    expect(field("Description")).toHaveValue("typed");
    const u2 = testInstance("U2", "U100::QFN");
    rerender(<ComponentPropertiesPanel {...p} selectedInstances={[u2]} primaryInstance={u2} selectedPart={{ ...PART, description: "from library" }} />);
    expect(field("Description")).toHaveValue("from library");
  });

  it("shows \"Multiple parts selected\" on the Part and Thermal tabs", () => {
    installHost();
    render(<ComponentPropertiesPanel {...props({ hasMultipleParts: true })} />);
    for (const tab of ["Part", "Thermal"]) {
      openTab(tab);
      expect(screen.getByText("Multiple parts selected")).toBeInTheDocument();
    }
    openTab("Instance");
    expect(field("Power Dissipation (W)")).toHaveValue("1");
  });

  it("offers the library's materials and None: None clears the part's, stores TIM-3 for the interface material", async () => {
    installHost();
    const p = props({ selectedPart: { ...PART, thermal: { tim: { enabled: true, thicknessMm: 0.5, materialName: "Gap pad" }, via: { enabled: false, materialName: "Via-3810" } } } });
    render(<ComponentPropertiesPanel {...p} />);
    openTab("Part");
    await waitFor(() => expect(screen.getAllByRole("option", { name: "Gap pad" })).toHaveLength(1));
    fireEvent.change(field("Material"), { target: { value: MATERIAL_NONE } });
    expect(p.onUpdatePart).toHaveBeenLastCalledWith("U100::QFN", { materialName: undefined });
    expect(field("Material")).toHaveDisplayValue("None");

    openTab("Thermal");
    fireEvent.change(field("TIM Material"), { target: { value: MATERIAL_NONE } });
    expect(p.onUpdatePartThermal).toHaveBeenLastCalledWith("U100::QFN", { tim: { enabled: true, thicknessMm: 0.5, materialName: "TIM-3" } });
    expect(field("TIM Material")).toHaveDisplayValue("None");
    fireEvent.change(field("TIM Thickness (mm)"), { target: { value: "thin" } });
    expect(p.onUpdatePartThermal).toHaveBeenLastCalledWith("U100::QFN", { tim: { enabled: true, thicknessMm: 1, materialName: "Gap pad" } });
    expect(field("Via Material")).toBeDisabled();
  });

  it("says when the material list cannot be had, and asks again when a tab with material choices is shown", async () => {
    let busy = true;
    const invoke = installHost({
      db_get_materials: () => {
        if (busy) throw "The library is busy: another program holds it locked. Try again in a moment.";
        return [{ id: 1, name: "FR-4" }, { id: 2, name: "Gap pad" }];
      },
    });
    render(<ComponentPropertiesPanel {...props()} />);
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith("Unable to load materials", {
        description: "The library is busy: another program holds it locked. Try again in a moment.",
      }),
    );
    expect(invoke).toHaveBeenCalledWith("fs_append_log", {
      level: "error",
      message: "Unable to load materials: The library is busy: another program holds it locked. Try again in a moment.",
    });
    busy = false;
    openTab("Thermal");
    // The TIM and the via choices.
    await waitFor(() => expect(screen.getAllByRole("option", { name: "Gap pad" })).toHaveLength(2));
    // Once the list is in, showing the tabs again asks nothing more.
    const asked = invoke.mock.calls.filter(([command]) => command === "db_get_materials").length;
    openTab("Part");
    openTab("Thermal");
    expect(invoke.mock.calls.filter(([command]) => command === "db_get_materials")).toHaveLength(asked);
    expect(asked).toBe(2);
  });

  it("uploads a thermal model into the store of models and puts the stored path into the part", async () => {
    const invoke = installHost({ fs_save_thermal_model: () => "/home/u/.ostravane/thermal-models/u1.xml" });
    const p = props();
    render(<ComponentPropertiesPanel {...p} />);
    openTab("Part");
    const chooser = screen.getByTestId("thermal-model-input") as HTMLInputElement;
    fireEvent.change(chooser, { target: { files: [new File([new Uint8Array([7, 8])], "u1.xml")] } });
    await waitFor(() => expect(p.onUpdatePart).toHaveBeenLastCalledWith("U100::QFN", { thermalModelPath: "/home/u/.ostravane/thermal-models/u1.xml" }));
    expect(invoke).toHaveBeenCalledWith("fs_save_thermal_model", { fileName: "u1.xml", data: "Bwg=" });
    expect(field("Thermal Model")).toHaveValue("/home/u/.ostravane/thermal-models/u1.xml");
    expect(chooser.value).toBe("");
  });

  it("reports a failed upload and leaves the part alone", async () => {
    installHost({
      fs_save_thermal_model: () => {
        throw "Permission denied (os error 13)";
      },
    });
    const p = props();
    render(<ComponentPropertiesPanel {...p} />);
    openTab("Part");
    fireEvent.change(screen.getByTestId("thermal-model-input"), { target: { files: [new File(["x"], "u1.xml")] } });
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Failed to upload thermal model", { description: "Permission denied (os error 13)" }));
    expect(p.onUpdatePart).not.toHaveBeenCalled();
  });

  it("downloads a stored thermal model by reading its bytes, never opening it", async () => {
    const invoke = installHost({ fs_read_binary_file: () => [1, 2, 3] });
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {});
    render(<ComponentPropertiesPanel {...props({ selectedPart: { ...PART, thermalModelPath: "/models/u1.xml" } })} />);
    openTab("Part");
    fireEvent.click(screen.getByRole("button", { name: "Download Model" }));
    await waitFor(() => expect(click).toHaveBeenCalled());
    expect(invoke).toHaveBeenCalledWith("fs_read_binary_file", { path: "/models/u1.xml" });
    expect(invoke).not.toHaveBeenCalledWith("fs_open_path", expect.anything());
  });

  it("writes back with \"Updating...\" while it runs, then a success notice", async () => {
    installHost();
    let finish: (written: boolean) => void = () => {};
    const p = props({ onUpdatePartLibrary: vi.fn(() => new Promise<boolean>((resolve) => (finish = resolve))) });
    render(<ComponentPropertiesPanel {...p} />);
    openTab("Part");
    fireEvent.click(screen.getByRole("button", { name: "Update Part Library" }));
    expect(screen.getByRole("button", { name: "Updating..." })).toBeDisabled();
    expect(p.onUpdatePartLibrary).toHaveBeenCalledWith("U100::QFN");
    finish(true);
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith("Library Updated", { description: "Updated part U100 in library." }));
    expect(screen.getByRole("button", { name: "Update Part Library" })).toBeEnabled();
  });

  it("reports a failed write-back", async () => {
    installHost();
    render(<ComponentPropertiesPanel {...props({ onUpdatePartLibrary: vi.fn(async () => Promise.reject("database is locked")) })} />);
    openTab("Part");
    fireEvent.click(screen.getByRole("button", { name: "Update Part Library" }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Error", { description: "Failed to update part library: database is locked" }));
    expect(screen.getByRole("button", { name: "Update Part Library" })).toBeEnabled();
  });
});
