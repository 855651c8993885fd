// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { ComponentListItem } from "../../lib/componentList";
import { ComponentList, type ComponentListProps } from "./ComponentList";
import { installPanelDocument } from "../../testSupport/panel/panelTestSetup";

beforeAll(installPanelDocument);
afterEach(cleanup);

const item = (refDes: string, partNumber: string, extra: Partial<ComponentListItem> = {}): ComponentListItem => ({
  refDes,
  partNumber,
  active: true,
  visible: true,
  ...extra,
});

const ITEMS = [
  item("R1", "RES", { powerDissipationW: 0.25 }),
  item("C1", "CAP"),
  item("R2", "RES", { powerDissipationW: 0.5, visible: false }),
  item("R3", "RES", { active: false }),
  item("X1", ""),
];

/** The list over a selection it keeps itself, as the editor page does through the store. */
function Harness(props: Partial<ComponentListProps> & { onSelection?: (list: string[], primary: string | null) => void }) {
  const [selection, setSelection] = useState<{ list: string[]; primary: string | null }>({ list: [], primary: null });
  return (
    <ComponentList
      components={ITEMS}
      primaryRefDes={selection.primary}
      selectedRefDes={selection.list}
      onUpdateInstances={vi.fn()}
      {...props}
      onSelectRefDesList={(list, primary) => {
        setSelection({ list, primary });
        props.onSelection?.(list, primary);
      }}
    />
  );
}

const row = (refDes: string) => document.querySelector<HTMLElement>(`[data-refdes="${refDes}"]`);
const group = (key: string) => document.querySelector<HTMLElement>(`[data-group="${key}"]`)!;
const shownRows = () => [...document.querySelectorAll<HTMLElement>("[data-refdes], [data-group]")].map((el) => el.dataset.refdes ?? `[${el.dataset.group}]`);

describe("ComponentList", () => {
  it("shows \"No components found.\" without items and when the search finds nothing", () => {
    render(<ComponentList components={[]} primaryRefDes={null} selectedRefDes={[]} onUpdateInstances={vi.fn()} />);
    expect(screen.getByText("No components found.")).toBeInTheDocument();
    cleanup();
    render(<Harness />);
    fireEvent.change(screen.getByPlaceholderText("Search components..."), { target: { value: "nothing" } });
    expect(screen.getByText("No components found.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect(shownRows()).toEqual(["[CAP]", "[RES]", "[Unknown]"]);
  });

  it("draws group totals and row powers: empty for a powerless group, \"-\" for a powerless row", () => {
    render(<Harness />);
    expect(within(group("RES")).getByText("0.750")).toBeInTheDocument();
    expect(group("CAP").textContent).toBe("CAP(1)");
    fireEvent.click(group("CAP"));
    expect(within(row("C1")!).getByText("-")).toBeInTheDocument();
  });

  it("expands a group on click and selects its items; Shift-click then selects a range", () => {
    const onSelection = vi.fn();
    render(<Harness onSelection={onSelection} />);
    fireEvent.click(group("RES"));
    expect(onSelection).toHaveBeenLastCalledWith(["R1", "R2", "R3"], "R1");
    expect(shownRows()).toEqual(["[CAP]", "[RES]", "R1", "R2", "R3", "[Unknown]"]);
    fireEvent.click(row("R3")!);
    expect(onSelection).toHaveBeenLastCalledWith(["R3"], "R3");
    fireEvent.click(row("R1")!, { shiftKey: true });
    expect(onSelection).toHaveBeenLastCalledWith(["R1", "R2", "R3"], "R1");
    fireEvent.click(row("R2")!, { ctrlKey: true });
    expect(onSelection).toHaveBeenLastCalledWith(["R1", "R3"], "R1");
    expect(row("R1")).toHaveAttribute("aria-selected", "true");
    expect(row("R2")).toHaveAttribute("aria-selected", "false");
  });

  it("toggles flags of a row, a group and everything the search lets through", () => {
    const onUpdateInstances = vi.fn();
    render(<Harness onUpdateInstances={onUpdateInstances} />);
    fireEvent.click(within(group("RES")).getByRole("checkbox"));
    expect(onUpdateInstances).toHaveBeenLastCalledWith(["R1", "R2", "R3"], { active: true });
    fireEvent.click(within(group("RES")).getByRole("button", { name: "Show group" }));
    expect(onUpdateInstances).toHaveBeenLastCalledWith(["R1", "R2", "R3"], { visible: true });

    fireEvent.change(screen.getByPlaceholderText("Search components..."), { target: { value: "r" } });
    fireEvent.click(within(row("R2")!).getByRole("button", { name: "Show component" }));
    expect(onUpdateInstances).toHaveBeenLastCalledWith(["R2"], { visible: true });
    const header = screen.getByRole("checkbox", { name: "Toggle filtered active" });
    expect(header).toHaveAttribute("title", "Activate filtered");
    fireEvent.click(header);
    expect(onUpdateInstances).toHaveBeenLastCalledWith(["R1", "R2", "R3"], { active: true });
    fireEvent.click(screen.getByRole("button", { name: "Toggle all visibility" }));
    expect(onUpdateInstances).toHaveBeenLastCalledWith(["R1", "R2", "R3"], { visible: true });
  });

  it("with the switch on keeps inactive rows, after the active ones, marked as hidden by the filter", () => {
    const onShowActiveOnlyChange = vi.fn();
    const { rerender } = render(<Harness showActiveOnly={false} onShowActiveOnlyChange={onShowActiveOnlyChange} />);
    fireEvent.click(screen.getByRole("button", { name: "Show active only" }));
    expect(onShowActiveOnlyChange).toHaveBeenCalledWith(true);
    rerender(<Harness showActiveOnly onShowActiveOnlyChange={onShowActiveOnlyChange} />);
    fireEvent.click(group("RES"));
    // The partly active group goes after the fully active ones.
    expect(shownRows()).toEqual(["[CAP]", "[Unknown]", "[RES]", "R1", "R2", "R3"]);
    expect(within(row("R3")!).getByRole("button", { name: "Hidden by active-only filter" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Show all components" })).toBeInTheDocument();
  });

  it("acts on the selection from the context menu; a right click elsewhere selects that row alone", () => {
    const onApplyInstanceChanges = vi.fn();
    const onSelection = vi.fn();
    render(<Harness onApplyInstanceChanges={onApplyInstanceChanges} onSelection={onSelection} />);
    fireEvent.click(group("RES"));
    fireEvent.contextMenu(row("R2")!, { clientX: 20, clientY: 30 });
    const menu = screen.getByRole("menu");
    expect(menu).toHaveStyle({ left: "20px", top: "30px" });
    fireEvent.click(within(menu).getByRole("menuitem", { name: "Hide others" }));
    expect(onApplyInstanceChanges).toHaveBeenCalledWith([
      { refDes: ["C1", "X1"], patch: { visible: false } },
      { refDes: ["R1", "R2", "R3"], patch: { visible: true } },
    ]);
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();

    fireEvent.contextMenu(row("R1")!);
    fireEvent.click(screen.getByRole("menuitem", { name: "Select Same PN" }));
    expect(onSelection).toHaveBeenLastCalledWith(["R1", "R2", "R3"], "R1");

    fireEvent.click(row("R3")!);
    fireEvent.contextMenu(row("R2")!);
    expect(onSelection).toHaveBeenLastCalledWith(["R2"], "R2");
    const windowKeys = vi.fn();
    window.addEventListener("keydown", windowKeys);
    fireEvent.keyDown(screen.getByRole("menuitem", { name: "Hide" }), { key: "Escape" });
    window.removeEventListener("keydown", windowKeys);
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    expect(windowKeys).not.toHaveBeenCalled(); // the board view's Escape would clear the selection
    expect(onSelection).toHaveBeenLastCalledWith(["R2"], "R2");
  });

  it("draws only the rows in view of a long list", () => {
    const many = Array.from({ length: 5000 }, (_, i) => item(`R${i}`, "RES"));
    render(<ComponentList components={many} primaryRefDes={null} selectedRefDes={[]} onUpdateInstances={vi.fn()} />);
    fireEvent.change(screen.getByPlaceholderText("Search components..."), { target: { value: "r" } });
    const drawn = document.querySelectorAll("[data-refdes]").length;
    expect(drawn).toBeGreaterThan(10);
    expect(drawn).toBeLessThan(100);
  });

  it("opens the primary's group when the primary is chosen elsewhere", () => {
    const { rerender } = render(<ComponentList components={ITEMS} primaryRefDes={null} selectedRefDes={[]} onUpdateInstances={vi.fn()} />);
    expect(row("C1")).toBeNull();
    rerender(<ComponentList components={ITEMS} primaryRefDes="C1" selectedRefDes={["C1"]} onUpdateInstances={vi.fn()} />);
    expect(row("C1")).toHaveAttribute("aria-selected", "true");
  });
});
