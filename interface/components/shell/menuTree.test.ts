import { describe, expect, it, vi } from "vitest";
import { actionName, buildMenuTree } from "./menuTree";
import type { AppMenubarHandlers, BuiltinHandlers, MenuEntry } from "./menuTree";

const ALL_HANDLERS = [
  "onImport",
  "onImportOdb",
  "onOpenProject",
  "onSaveProject",
  "onSaveProjectAs",
  "onExportIdf",
  "onExportOdb",
  "onExportCleanedEcxml",
  "onExportEcxml",
  "onExportThermalPadEcxml",
  "onExportMaterialMap",
  "onExportStepSolid",
  "onExportExcel",
  "onDiagnostics",
  "onEditStackup",
  "onRefreshFromLibrary",
  "onNew",
] as const;

function builtins(): BuiltinHandlers {
  return {
    exportIdf: vi.fn(),
    exportCleanedEcxml: vi.fn(),
    exportStepSolid: vi.fn(),
    exportExcel: vi.fn(),
    diagnostics: vi.fn(),
  };
}

function tree(route: string, handlers: AppMenubarHandlers = {}, builtinHandlers = builtins()) {
  const navigate = vi.fn();
  const openUpdateDialog = vi.fn();
  const openAboutDialog = vi.fn();
  const menus = buildMenuTree({ handlers, route, navigate, builtins: builtinHandlers, openUpdateDialog, openAboutDialog });
  const items = new Map<string, Extract<MenuEntry, { kind: "item" }>>();
  for (const menu of menus) for (const entry of menu.entries) if (entry.kind === "item") items.set(entry.label, entry);
  return { menus, items, navigate, openUpdateDialog, openAboutDialog, builtins: builtinHandlers };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("buildMenuTree", () => {
  it("lays out the four menus in order", () => {
    const layout = tree("/").menus.map((menu) => [
      menu.label,
      menu.entries.map((entry) => (entry.kind === "item" ? entry.label : "---")),
    ]);
    expect(layout).toEqual([
      ["File", ["Home", "Workspace", "---", "Clear", "Import IDF...", "Import ODB++...", "---", "Open Project...", "Save Project...", "Save Project As..."]],
      ["Library", ["Components Library", "Material Library", "---", "Refresh From Library"]],
      [
        "Tool",
        [
          "PCB Stackup Editor...",
          "Option",
          "---",
          "Export IDF",
          "Export ODB++",
          "Export ECXML",
          "Export Thermal Via ECXML",
          "Export Thermal Pad ECXML",
          "Export Layer Material Map",
          "Export STEP Solid",
          "Export FloEFD DAR Ovirez (Excel)",
          "Diagnostics",
        ],
      ],
      ["Help", ["用户指南", "检查更新", "关于"]],
    ]);
  });

  const PAGE_ACTIONS = [
    "Import IDF...",
    "Import ODB++...",
    "Open Project...",
    "PCB Stackup Editor...",
    "Export ODB++",
    "Export Thermal Via ECXML",
    "Export Thermal Pad ECXML",
    "Export Layer Material Map",
  ];
  const HANDLER_ONLY = ["Save Project...", "Save Project As...", "Refresh From Library"];
  const ALWAYS = ["Home", "Workspace", "Clear", "Components Library", "Material Library", "Option", "Export IDF", "Export ECXML", "Export STEP Solid", "Export FloEFD DAR Ovirez (Excel)", "Diagnostics", "用户指南", "检查更新", "关于"];

  // route, handlers given, page actions enabled, handler-only items enabled
  it.each([
    ["/", false, false, false],
    ["/", true, true, true],
    ["/library", false, true, false],
    ["/workspace", false, true, false],
    ["/help/exports", false, true, false],
    ["/settings", true, true, true],
  ])("on %s with handlers %s: page actions %s, handler-only %s", (route, withHandlers, pageEnabled, handlerEnabled) => {
    const handlers: AppMenubarHandlers = {};
    if (withHandlers) for (const name of ALL_HANDLERS) handlers[name] = vi.fn();
    const { items } = tree(route, handlers);
    for (const label of PAGE_ACTIONS) expect([label, items.get(label)!.enabled]).toEqual([label, pageEnabled]);
    for (const label of HANDLER_ONLY) expect([label, items.get(label)!.enabled]).toEqual([label, handlerEnabled]);
    for (const label of ALWAYS) expect([label, items.get(label)!.enabled]).toEqual([label, true]);
  });

  it.each([
    ["Home", "/"],
    ["Workspace", "/workspace"],
    ["Components Library", "/library"],
    ["Material Library", "/material-library"],
    ["Option", "/settings"],
    ["用户指南", "/help"],
  ])("%s goes to %s", (label, route) => {
    const { items, navigate } = tree("/help");
    items.get(label)!.run();
    expect(navigate).toHaveBeenCalledWith(route);
  });

  it.each([
    ["Import IDF...", "/library"],
    ["Export ODB++", "/library"],
    ["Open Project...", "/help/exports"],
  ])("%s without a handler away from the editor (%s) goes to the editor and starts nothing", async (label, route) => {
    const { items, navigate } = tree(route);
    items.get(label)!.run();
    await flush();
    expect(navigate).toHaveBeenCalledWith("/");
  });

  it("a page action with a handler runs it and stays", async () => {
    const onImport = vi.fn();
    const { items, navigate } = tree("/", { onImport });
    items.get("Import IDF...")!.run();
    await flush();
    expect(onImport).toHaveBeenCalledOnce();
    expect(navigate).not.toHaveBeenCalled();
  });

  it.each([
    ["Export IDF", "onExportIdf", "exportIdf"],
    ["Export ECXML", "onExportCleanedEcxml", "exportCleanedEcxml"],
    ["Export STEP Solid", "onExportStepSolid", "exportStepSolid"],
    ["Export FloEFD DAR Ovirez (Excel)", "onExportExcel", "exportExcel"],
    ["Diagnostics", "onDiagnostics", "diagnostics"],
  ] as const)("%s runs the page's %s, else the built-in %s", async (label, prop, builtin) => {
    const own = tree("/library");
    own.items.get(label)!.run();
    await flush();
    expect(own.builtins[builtin]).toHaveBeenCalledOnce();

    const handler = vi.fn();
    const passed = tree("/", { [prop]: handler });
    passed.items.get(label)!.run();
    await flush();
    expect(handler).toHaveBeenCalledOnce();
    expect(passed.builtins[builtin]).not.toHaveBeenCalled();
  });

  it("Export ECXML runs onExportCleanedEcxml, never onExportEcxml", async () => {
    const onExportEcxml = vi.fn();
    const { items, builtins: own } = tree("/", { onExportEcxml });
    items.get("Export ECXML")!.run();
    await flush();
    expect(onExportEcxml).not.toHaveBeenCalled();
    expect(own.exportCleanedEcxml).toHaveBeenCalledOnce();
  });

  it("Clear calls onNew and does nothing without it", () => {
    const onNew = vi.fn();
    tree("/workspace", { onNew }).items.get("Clear")!.run();
    expect(onNew).toHaveBeenCalledOnce();
    expect(() => tree("/help").items.get("Clear")!.run()).not.toThrow();
  });

  it("the Help items open the update and About dialogs", () => {
    const t = tree("/");
    t.items.get("检查更新")!.run();
    t.items.get("关于")!.run();
    expect(t.openUpdateDialog).toHaveBeenCalledOnce();
    expect(t.openAboutDialog).toHaveBeenCalledOnce();
  });

  it("a failing handler is reported on the console under the item's action name", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const failure = new Error("archive gone");
    const { items } = tree("/", {
      onExportOdb: () => {
        throw failure;
      },
      onImport: () => Promise.reject("no file"),
    });
    items.get("Export ODB++")!.run();
    items.get("Import IDF...")!.run();
    await flush();
    expect(error).toHaveBeenCalledWith("Export ODB++ failed:", failure);
    expect(error).toHaveBeenCalledWith("Import IDF failed:", "no file");
    error.mockRestore();
  });
});

describe("actionName", () => {
  it.each([
    ["Import IDF...", "Import IDF"],
    ["Export FloEFD DAR Ovirez (Excel)", "Export FloEFD DAR Ovirez (Excel)"],
  ])("%s -> %s", (label, name) => {
    expect(actionName(label)).toBe(name);
  });
});
