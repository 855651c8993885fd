// @vitest-environment jsdom
// The bar follows the store's processing flag and progress on its own.
import "@testing-library/jest-dom/vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "../workspaceStore";
import { ImportProgressBar } from "./ImportProgressBar";

beforeEach(() => useWorkspaceStore.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] }));
afterEach(cleanup);

describe("ImportProgressBar", () => {
  it("shows the store's progress while processing and nothing otherwise", () => {
    render(<ImportProgressBar />);
    expect(screen.queryByRole("progressbar")).toBeNull();
    act(() => {
      useWorkspaceStore.getState().setIsProcessing(true);
      useWorkspaceStore.getState().setProgress(30);
    });
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "30");
    act(() => useWorkspaceStore.getState().setProgress(60));
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "60");
    act(() => useWorkspaceStore.getState().setIsProcessing(false));
    expect(screen.queryByRole("progressbar")).toBeNull();
  });
});
