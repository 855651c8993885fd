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
import { buildMenuTree } from "../../components/shell/menuTree";

/** The labels of the Tool menu's exports, as the menu bar shows them. */
function toolMenuExports(): string[] {
  const noop = () => {};
  const builtins = { exportIdf: noop, exportCleanedEcxml: noop, exportStepSolid: noop, exportExcel: noop, diagnostics: noop };
  const tree = buildMenuTree({ handlers: {}, route: "/", navigate: noop, builtins, openUpdateDialog: noop, openAboutDialog: noop });
  const tool = tree.find((menu) => menu.label === "Tool")!;
  return tool.entries.flatMap((entry) => (entry.kind === "item" && entry.label.startsWith("Export ") ? [entry.label] : []));
}

/** The first cells of the rows of the table whose header starts with `head`. */
function firstColumn(head: string): string[] {
  const table = screen.getAllByRole("table").find((candidate) => within(candidate).getAllByRole("columnheader")[0]?.textContent === head)!;
  return within(table)
    .getAllByRole("row")
    .slice(1)
    .map((row) => within(row).getAllByRole("cell")[0].textContent ?? "");
}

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

  it("the exports page's tables and its sections name every export of the Tool menu", () => {
    const exports = toolMenuExports();
    expect(exports).toHaveLength(8);
    renderHelp("/help/exports");
    expect(firstColumn("菜单项")).toEqual(exports);
    // The availability table writes the workbook export without its "Export ".
    expect(firstColumn("导出").map((name) => (name.startsWith("Export ") ? name : `Export ${name}`))).toEqual(exports);
    const sections = screen.getAllByRole("heading", { level: 2 }).map((heading) => (heading.textContent ?? "").replace(/^\d+\. /, ""));
    for (const name of exports) expect(sections).toContain(name);
  });

  it("the start page's table of export formats names every export of the Tool menu", () => {
    renderHelp("/help");
    // The start page writes the ODB++ export as "Export ODB".
    expect(firstColumn("导出项").map((name) => (name === "Export ODB" ? "Export ODB++" : name))).toEqual(toolMenuExports());
  });

  it("the material library page says where the layer material map takes its materials from", () => {
    renderHelp("/help/material-library");
    expect(screen.getByRole("article")).toHaveTextContent("Export Layer Material Map");
  });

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
