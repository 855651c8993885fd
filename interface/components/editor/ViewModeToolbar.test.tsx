// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "../workspaceStore";
import { ViewModeToolbar } from "./ViewModeToolbar";

beforeEach(() => useWorkspaceStore.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] }));
afterEach(cleanup);

describe("ViewModeToolbar", () => {
  it("shows the side tabs in 2D only and keeps the store's side filter, mode and pointer readout", async () => {
    const user = userEvent.setup();
    render(<ViewModeToolbar />);
    expect(useWorkspaceStore.getState().currentSide).toBe("all");
    await user.click(screen.getByRole("tab", { name: "Bottom" }));
    expect(useWorkspaceStore.getState().currentSide).toBe("bottom");
    expect(screen.getByRole("tab", { name: "Bottom" })).toHaveAttribute("aria-selected", "true");

    useWorkspaceStore.getState().setViewerCoords({ x: 1, y: 2 });
    await user.click(screen.getByRole("tab", { name: "3D" }));
    expect(useWorkspaceStore.getState()).toMatchObject({ viewMode: "3d", currentSide: null, viewerCoords: null });
    expect(screen.queryByRole("tab", { name: "Bottom" })).toBeNull();

    await user.click(screen.getByRole("tab", { name: "2D" }));
    expect(useWorkspaceStore.getState()).toMatchObject({ viewMode: "2d", currentSide: "bottom" });
  });

  it("leaves the store alone when the page passes its own values and handlers", async () => {
    const user = userEvent.setup();
    const onViewModeChange = vi.fn();
    const onSideFilterChange = vi.fn();
    render(<ViewModeToolbar viewMode="2d" sideFilter="top" onViewModeChange={onViewModeChange} onSideFilterChange={onSideFilterChange} />);
    expect(screen.getByRole("tab", { name: "Top" })).toHaveAttribute("aria-selected", "true");
    await user.click(screen.getByRole("tab", { name: "All" }));
    await user.click(screen.getByRole("tab", { name: "3D" }));
    expect(onSideFilterChange).toHaveBeenCalledWith("all");
    expect(onViewModeChange).toHaveBeenCalledWith("3d");
    expect(useWorkspaceStore.getState()).toMatchObject({ viewMode: "2d", currentSide: null });
  });
});
