// @vitest-environment jsdom
// Without WebGL (as in this test's document) the view says so instead of failing, and its
// export buttons report that there is no model rather than writing an empty file.
import "@testing-library/jest-dom/vitest";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { testInstance, testPart } from "../../testSupport/model/testProjects";
import { BoardView3d } from "./BoardView3d";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const components = [
  { instance: testInstance("R1", "R::PKG"), part: testPart("R0603") },
  { instance: testInstance("R2", "R::PKG", { visible: false }), part: testPart("R0603") },
];

describe("BoardView3d", () => {
  it("shows a notice when WebGL cannot start, and its overlay still counts every component", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<BoardView3d resolvedComponents={components} boardOutline={[]} drillHoles={[]} selectedRefDes={["R1"]} selectedComponent={components[0]} />);
    expect(screen.getByRole("alert")).toHaveTextContent("3D view unavailable");
    expect(screen.getByText("Components: 2")).toBeInTheDocument();
    expect(screen.getByText("Focus: R1 (R0603)")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Export STL" }));
    expect(errors).toHaveBeenCalledWith("Preview model not available for export");
  });
});
