// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import * as Tooltip from "@radix-ui/react-tooltip";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { NotFoundPage } from "./NotFoundPage";

beforeAll(() => {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function Where() {
  return <output data-testid="route">{useLocation().pathname}</output>;
}

function renderUnknownRoute() {
  return render(
    <Tooltip.Provider>
      <MemoryRouter initialEntries={["/no/such/page"]}>
        <Routes>
          <Route path="/workspace" element={<Where />} />
          <Route path="*" element={<NotFoundPage />} />
        </Routes>
      </MemoryRouter>
    </Tooltip.Provider>,
  );
}

describe("NotFoundPage", () => {
  it("is drawn inside the shell: the frameless window keeps its menus, window buttons and status bar", async () => {
    const invoke = vi.fn(async (command: string) => (command === "db_get_parts" ? [] : null));
    vi.stubGlobal("__OSTRAVANE_INTERNALS__", { invoke, windowLabel: "main", listen: vi.fn(async () => async () => {}) });
    const user = userEvent.setup();
    renderUnknownRoute();
    expect(screen.getByRole("heading", { name: "404" })).toBeInTheDocument();
    expect(screen.getByText("This page could not be found.")).toBeInTheDocument();
    for (const label of ["File", "Library", "Tool", "Help"]) expect(screen.getByRole("menuitem", { name: label })).toBeInTheDocument();
    expect(screen.getByRole("status")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Close" }));
    expect(invoke).toHaveBeenCalledWith("plugin:window|close", { label: "main" });
  });

  it("leads on through its menus", async () => {
    const user = userEvent.setup();
    renderUnknownRoute();
    await user.click(screen.getByRole("menuitem", { name: "File" }));
    await user.click(await screen.findByRole("menuitem", { name: "Workspace" }));
    expect(screen.getByTestId("route")).toHaveTextContent("/workspace");
  });
});
