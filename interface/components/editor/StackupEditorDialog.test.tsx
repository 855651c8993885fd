// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { BoardStackup } from "../../lib/model";
import { StackupEditorDialog, type StackupEditorDialogProps } from "./StackupEditorDialog";

const toast = vi.hoisted(() => ({ error: vi.fn() }));
vi.mock("sonner", () => ({ toast }));

afterEach(cleanup);

function Harness(props: Partial<StackupEditorDialogProps> & { onSave: StackupEditorDialogProps["onSave"] }) {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        reopen
      </button>
      <StackupEditorDialog open={open} onOpenChange={setOpen} stackup={props.stackup ?? null} thicknessHintMm={props.thicknessHintMm ?? 1.6} onSave={props.onSave} />
    </>
  );
}

const ODB_STACKUP: BoardStackup = {
  source: "matrix",
  layers: [
    { id: "a", name: "L1", order: 1, type: "signal", thickness: 0.035 },
    { id: "b", name: "GND", order: 2, type: "ground" },
    { id: "c", name: "Silk", order: 3, type: "silkscreen", thickness: 0.01 },
  ],
  warnings: [],
};

const thickness = (row: number) => screen.getByLabelText(`Thickness of layer ${row}`) as HTMLInputElement;

describe("StackupEditorDialog", () => {
  it("shows the default stackup for the hint and applies it as the user's", async () => {
    const onSave = vi.fn();
    const user = userEvent.setup();
    render(<Harness onSave={onSave} />);
    expect(screen.getAllByRole("row")).toHaveLength(8);
    expect(thickness(4).value).toBe("1.06");
    await user.click(screen.getByRole("button", { name: "Apply" }));
    const [stackup, board] = onSave.mock.calls[0] as [BoardStackup, number];
    expect(stackup.source).toBe("user");
    expect(stackup.layers.every((layer) => layer.source === "user")).toBe(true);
    expect(stackup.totalThickness).toBeCloseTo(1.6, 9);
    expect(board).toBeCloseTo(1.6, 9);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows and reads thicknesses in mil while holding millimetres, and keeps the unit when reopened", async () => {
    const onSave = vi.fn();
    const user = userEvent.setup();
    render(<Harness onSave={onSave} />);
    await user.selectOptions(screen.getByLabelText("Layer Thickness Unit"), "mil");
    expect(screen.getByRole("columnheader", { name: "Thickness (mil)" })).toBeInTheDocument();
    expect(thickness(1).value).toBe("1.377953");
    await user.clear(thickness(1));
    await user.type(thickness(1), "2");
    await user.tab();
    expect(thickness(1).value).toBe("2");
    await user.click(screen.getByRole("button", { name: "Apply" }));
    expect((onSave.mock.calls[0][0] as BoardStackup).layers[0].thickness).toBeCloseTo(0.0508, 12);
    await user.click(screen.getByRole("button", { name: "reopen" }));
    expect(screen.getByLabelText("Layer Thickness Unit")).toHaveValue("mil");
    await user.selectOptions(screen.getByLabelText("Layer Thickness Unit"), "mm");
  });

  it("opens an ODB++ stackup by class: ground as power with 90 %, silkscreen as dielectric", () => {
    render(<Harness onSave={vi.fn()} stackup={ODB_STACKUP} />);
    expect(screen.getByLabelText("Type of layer 2")).toHaveValue("power");
    expect(screen.getByLabelText("Copper cover of layer 2")).toHaveValue("90.0");
    expect(screen.getByLabelText("Type of layer 3")).toHaveValue("dielectric");
  });

  it("clamps the cover on Apply, keeps a cleared cover at 0 when text follows, and uses the layer total for an empty board thickness", async () => {
    const onSave = vi.fn();
    const user = userEvent.setup();
    render(<Harness onSave={onSave} />);
    await user.clear(screen.getByLabelText("Copper cover of layer 1"));
    await user.type(screen.getByLabelText("Copper cover of layer 1"), "150");
    await user.clear(screen.getByLabelText("Copper cover of layer 7"));
    await user.type(screen.getByLabelText("Copper cover of layer 7"), "abc");
    await user.clear(screen.getByRole("textbox", { name: "PCB Thickness (mm)" }));
    await user.clear(thickness(4));
    await user.type(thickness(4), "0.46");
    await user.click(screen.getByRole("button", { name: "Apply" }));
    const [stackup, board] = onSave.mock.calls[0] as [BoardStackup, number];
    expect(stackup.layers[0].coverPercent).toBe(100);
    expect(stackup.layers[6].coverPercent).toBe(0);
    expect(stackup.totalThickness).toBeCloseTo(1.0, 9);
    expect(board).toBeCloseTo(1.0, 9);
  });

  it("refuses a thickness typed with a decimal comma: the field says why and the layer keeps the last value that read", async () => {
    const onSave = vi.fn();
    const user = userEvent.setup();
    render(<Harness onSave={onSave} />);
    await user.clear(thickness(4));
    await user.type(thickness(4), "1,06");
    expect(thickness(4)).toHaveAttribute("aria-invalid", "true");
    expect(thickness(4).title).toMatch(/write decimals with a point/);
    await user.tab();
    // Each keystroke that reads is taken; "1," and on are not.
    expect(thickness(4).value).toBe("1");
    await user.clear(screen.getByRole("textbox", { name: "PCB Thickness (mm)" }));
    await user.type(screen.getByRole("textbox", { name: "PCB Thickness (mm)" }), "1,6");
    await user.click(screen.getByRole("button", { name: "Apply" }));
    expect(toast.error).toHaveBeenCalledWith("Invalid PCB thickness", { description: '"1,6" is not a number: write decimals with a point (1.6).' });
    expect(onSave).not.toHaveBeenCalled();
  });

  it("adds, moves and deletes layers down to one, which cannot be deleted", async () => {
    const user = userEvent.setup();
    render(<Harness onSave={vi.fn()} stackup={ODB_STACKUP} />);
    await user.click(screen.getByRole("button", { name: "Add Layer" }));
    expect(screen.getByLabelText("Name of layer 4")).toHaveValue("Layer_4");
    expect(screen.getByRole("button", { name: "Move layer 1 up" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Move layer 4 down" })).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "Move layer 1 down" }));
    expect(screen.getByLabelText("Name of layer 1")).toHaveValue("GND");
    for (let left = 4; left > 1; left -= 1) {
      await user.click(within(screen.getAllByRole("row")[1]).getByRole("button", { name: "Delete" }));
    }
    expect(screen.getAllByRole("row")).toHaveLength(2);
    expect(screen.getByRole("button", { name: "Delete" })).toBeDisabled();
  });
});
