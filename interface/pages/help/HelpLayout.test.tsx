// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import * as Tooltip from "@radix-ui/react-tooltip";
import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { HelpExportsPage } from "./HelpExportsPage";
import { HelpHomePage } from "./HelpHomePage";
import { HelpLayout } from "./HelpLayout";
import { HelpMaterialLibraryPage } from "./HelpMaterialLibraryPage";
import { HelpPartLibraryPage } from "./HelpPartLibraryPage";
import { HelpSettingsPage } from "./HelpSettingsPage";
import { HELP_PAGES } from "./helpRoutes";

beforeAll(() => {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function renderHelp(route: string) {
  return render(
    <Tooltip.Provider>
      <MemoryRouter initialEntries={[route]}>
        <Routes>
          <Route path="help" element={<HelpLayout />}>
            <Route index element={<HelpHomePage />} />
            <Route path="exports" element={<HelpExportsPage />} />
            <Route path="part-library" element={<HelpPartLibraryPage />} />
            <Route path="material-library" element={<HelpMaterialLibraryPage />} />
            <Route path="settings" element={<HelpSettingsPage />} />
          </Route>
        </Routes>
      </MemoryRouter>
    </Tooltip.Provider>,
  );
}

describe("help pages", () => {
  it.each(HELP_PAGES.map((page) => [page.route, page.title, page.label]))(
    "%s shows %s with exactly its navigation entry highlighted",
    (route, title, label) => {
      renderHelp(route);
      expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(title);
      const current = within(screen.getByRole("navigation", { name: "章节" }))
        .getAllByRole("button")
        .filter((button) => button.getAttribute("aria-current") === "page");
      expect(current.map((button) => button.textContent)).toEqual([label]);
    },
  );

  it.each(HELP_PAGES.filter((page) => page.route !== "/help").map((page) => [page.route]))(
    "%s numbers its sections from 1 without gaps",
    (route) => {
      renderHelp(route);
      const headings = screen.getAllByRole("heading", { level: 2 }).map((heading) => heading.textContent ?? "");
      expect(headings.length).toBeGreaterThan(2);
      headings.forEach((heading, index) => expect(heading.startsWith(`${index + 1}. `)).toBe(true));
    },
  );

  it("the start page's sections carry no numbers", () => {
    renderHelp("/help");
    const headings = screen.getAllByRole("heading", { level: 2 }).map((heading) => heading.textContent);
    expect(headings[0]).toBe("总体介绍");
    expect(headings.some((heading) => /^\d+\. /.test(heading ?? ""))).toBe(false);
  });

  it("a navigation click changes page in place, keeping the menu bar mounted", async () => {
    const user = userEvent.setup();
    renderHelp("/help");
    const menubar = screen.getByAltText("Ostravane logo");
    await user.click(screen.getByRole("button", { name: "材料库" }));
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("材料库指南");
    expect(screen.getByAltText("Ostravane logo")).toBe(menubar);
  });

  it("names the Linux data folder, not a Windows profile path", () => {
    renderHelp("/help/settings");
    const article = screen.getByRole("article");
    expect(article).toHaveTextContent("~/.ostravane/");
    expect(article.textContent).not.toContain("%USERPROFILE%");
  });

  it("links the topic pages as plain links", () => {
    renderHelp("/help/part-library");
    expect(screen.getByRole("link", { name: "设置与数据" })).toHaveAttribute("href", "/help/settings");
  });
});
