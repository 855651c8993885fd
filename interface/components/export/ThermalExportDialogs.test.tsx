// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { MaterialRecord } from "../../lib/bridge";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("sonner", () => ({ toast }));

const { ThermalViaExportDialog } = await import("./ThermalViaExportDialog");
const { ThermalPadExportDialog } = await import("./ThermalPadExportDialog");

function material(id: number, name: string): MaterialRecord {
  return {
    id,
    name,
    thermalConductivity: 1,
    thermalConductivityHorizontal: null,
    thermalConductivityVertical: null,
    density: 1,
    specificHeat: 1,
    emissivity: 0.9,
    notes: null,
    createdAt: "",
    updatedAt: "",
  };
}

const LIBRARY = [material(1, "FR4"), material(2, "Via-3810"), material(3, "TIM-3")];

afterEach(cleanup);
beforeEach(() => toast.error.mockReset());

function renderVia(initialThicknessText: string, loadMaterials = async () => LIBRARY) {
  const onExport = vi.fn();
  const setUserThicknessMm = vi.fn();
  const onOpenChange = vi.fn();
  render(
    <ThermalViaExportDialog
      open
      onOpenChange={onOpenChange}
      initialThicknessText={initialThicknessText}
      sideFilter="top"
      onSideFilterChange={() => {}}
      setUserThicknessMm={setUserThicknessMm}
      onExport={onExport}
      loadMaterials={loadMaterials}
    />,
  );
  return { onExport, setUserThicknessMm, onOpenChange };
}

describe("ThermalViaExportDialog", () => {
  it("preselects the via material and exports with the typed thickness, stored first", async () => {
    const { onExport, setUserThicknessMm, onOpenChange } = renderVia(" 1.6 ");
    await waitFor(() => expect(screen.getByRole("button", { name: "Export" })).toBeEnabled());
    expect(screen.getByLabelText("Material")).toHaveValue("Via-3810");
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    expect(setUserThicknessMm).toHaveBeenCalledWith(1.6);
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(onExport).toHaveBeenCalledWith({ sideFilter: "top", material: LIBRARY[1], thicknessMm: 1.6 });
  });

  it("reads the thickness as it is typed into the field", async () => {
    const user = userEvent.setup();
    const { onExport, setUserThicknessMm } = renderVia("1.6");
    await waitFor(() => expect(screen.getByRole("button", { name: "Export" })).toBeEnabled());
    const thickness = screen.getByRole("textbox", { name: /^PCB Thickness \(mm\)/ });
    await user.clear(thickness);
    await user.type(thickness, "1,6");
    await user.click(screen.getByRole("button", { name: "Export" }));
    expect(toast.error).toHaveBeenCalledWith("Invalid thickness", {
      description: '"1,6" is not a number: write decimals with a point (1.6). Please provide a positive PCB thickness in mm.',
    });
    expect(onExport).not.toHaveBeenCalled();
    await user.clear(thickness);
    await user.type(thickness, "0x10");
    await user.click(screen.getByRole("button", { name: "Export" }));
    expect(setUserThicknessMm).toHaveBeenCalledWith(16);
  });

  // The status bar, the stackup editor and the IDF import read these texts alike.
  it.each([
    ["abc", '"abc" is not a number. '],
    ["1,6", '"1,6" is not a number: write decimals with a point (1.6). '],
    ["1.6abc", '"1.6abc" is not a number. '],
    ["0", ""],
  ])("keeps the dialog open on a thickness %j, and says why", async (text, reason) => {
    const { onExport, setUserThicknessMm } = renderVia(text);
    await waitFor(() => expect(screen.getByRole("button", { name: "Export" })).toBeEnabled());
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    expect(toast.error).toHaveBeenCalledWith("Invalid thickness", { description: `${reason}Please provide a positive PCB thickness in mm.` });
    expect(onExport).not.toHaveBeenCalled();
    expect(setUserThicknessMm).not.toHaveBeenCalled();
  });

  it("says when the library has no material and offers no export", async () => {
    renderVia("1.6", async () => []);
    expect(await screen.findByText("No materials are available in the material library.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Export" })).toBeDisabled();
  });

  it("shows a failure to load the materials as a notice", async () => {
    renderVia("1.6", () => Promise.reject("database is locked"));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Unable to load materials", { description: "database is locked" }));
  });
});

describe("ThermalPadExportDialog", () => {
  function renderPad(sideFilter: "both" | "bottom", initialPcbThicknessText: string) {
    const onExport = vi.fn();
    render(
      <ThermalPadExportDialog
        open
        onOpenChange={() => {}}
        initialPcbThicknessText={initialPcbThicknessText}
        boardThicknessText="1.6"
        sideFilter={sideFilter}
        onSideFilterChange={() => {}}
        onExport={onExport}
        loadMaterials={async () => LIBRARY}
      />,
    );
    return onExport;
  }

  it("exports a 1 mm pad in the TIM material with the board thickness", async () => {
    const onExport = renderPad("both", "1.6");
    expect(screen.getByText("Default from imported PCB: 1.6 mm")).toBeInTheDocument();
    await waitFor(() => expect(screen.getByLabelText("Material")).toHaveValue("TIM-3"));
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    expect(onExport).toHaveBeenCalledWith({ sideFilter: "both", material: LIBRARY[2], padThicknessMm: 1, pcbThicknessMm: 1.6 });
  });

  it.each([
    ["both", "", "Invalid PCB thickness", false],
    ["bottom", "", null, true],
  ] as const)("with side %s and PCB thickness %j", async (side, pcb, notice, exported) => {
    const onExport = renderPad(side, pcb);
    await waitFor(() => expect(screen.getByRole("button", { name: "Export" })).toBeEnabled());
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    if (notice) expect(toast.error).toHaveBeenCalledWith(notice, expect.anything());
    expect(onExport.mock.calls.length > 0).toBe(exported);
  });
});
