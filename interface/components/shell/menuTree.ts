// The menu bar's four menus: items, their enabling rules and what a click does.

import { runMenuAction } from "./menuActions";
import type { MenuHandler } from "./shellServices";

/** The handlers a page may pass to the menu bar; absent or null means none. */
export interface AppMenubarHandlers {
  onImport?: MenuHandler | null;
  onImportOdb?: MenuHandler | null;
  onOpenProject?: MenuHandler | null;
  onSaveProject?: MenuHandler | null;
  onSaveProjectAs?: MenuHandler | null;
  onExportIdf?: MenuHandler | null;
  onExportOdb?: MenuHandler | null;
  onExportCleanedEcxml?: MenuHandler | null;
  onExportEcxml?: MenuHandler | null;
  onExportThermalPadEcxml?: MenuHandler | null;
  onExportMaterialMap?: MenuHandler | null;
  onExportStepSolid?: MenuHandler | null;
  onExportExcel?: MenuHandler | null;
  onDiagnostics?: MenuHandler | null;
  onEditStackup?: MenuHandler | null;
  onRefreshFromLibrary?: MenuHandler | null;
  onNew?: MenuHandler | null;
}

export interface BuiltinHandlers {
  exportIdf: MenuHandler;
  exportCleanedEcxml: MenuHandler;
  exportStepSolid: MenuHandler;
  exportExcel: MenuHandler;
  diagnostics: MenuHandler;
}

export type MenuEntry = { kind: "item"; label: string; enabled: boolean; run: () => void } | { kind: "separator" };

export interface MenuDefinition {
  label: string;
  entries: MenuEntry[];
}

export interface MenuTreeInput {
  handlers: AppMenubarHandlers;
  route: string;
  navigate: (route: string) => void;
  builtins: BuiltinHandlers;
  openUpdateDialog: () => void;
  openAboutDialog: () => void;
}

const EDITOR_ROUTE = "/";
const SEPARATOR: MenuEntry = { kind: "separator" };

/** The item's label without a trailing "...": the name its failures are logged under. */
export function actionName(label: string): string {
  return label.replace(/\.\.\.$/, "");
}

export function buildMenuTree({
  handlers,
  route,
  navigate,
  builtins,
  openUpdateDialog,
  openAboutDialog,
}: MenuTreeInput): MenuDefinition[] {
  const goTo = (label: string, target: string): MenuEntry => ({
    kind: "item",
    label,
    enabled: true,
    run: () => navigate(target),
  });
  // Enabled with a handler, or away from the editor, where a click leads to it.
  const pageAction = (label: string, handler: MenuHandler | null | undefined): MenuEntry => ({
    kind: "item",
    label,
    enabled: Boolean(handler) || route !== EDITOR_ROUTE,
    run: () => void runMenuAction(actionName(label), handler, () => navigate(EDITOR_ROUTE)),
  });
  const handlerOnly = (label: string, handler: MenuHandler | null | undefined): MenuEntry => ({
    kind: "item",
    label,
    enabled: Boolean(handler),
    run: () => void runMenuAction(actionName(label), handler),
  });
  const withBuiltin = (label: string, handler: MenuHandler | null | undefined, builtin: MenuHandler): MenuEntry => ({
    kind: "item",
    label,
    enabled: true,
    run: () => void runMenuAction(actionName(label), handler ?? builtin),
  });
  const always = (label: string, run: () => void): MenuEntry => ({ kind: "item", label, enabled: true, run });

  return [
    {
      label: "File",
      entries: [
        goTo("Home", "/"),
        goTo("Workspace", "/workspace"),
        SEPARATOR,
        always("Clear", () => void handlers.onNew?.()),
        pageAction("Import IDF...", handlers.onImport),
        pageAction("Import ODB++...", handlers.onImportOdb),
        SEPARATOR,
        // Away from the editor it leads there, as the imports do.
        pageAction("Open Project...", handlers.onOpenProject),
        handlerOnly("Save Project...", handlers.onSaveProject),
        handlerOnly("Save Project As...", handlers.onSaveProjectAs),
      ],
    },
    {
      label: "Library",
      entries: [
        goTo("Components Library", "/library"),
        goTo("Material Library", "/material-library"),
        SEPARATOR,
        handlerOnly("Refresh From Library", handlers.onRefreshFromLibrary),
      ],
    },
    {
      label: "Tool",
      entries: [
        pageAction("PCB Stackup Editor...", handlers.onEditStackup),
        goTo("Option", "/settings"),
        SEPARATOR,
        withBuiltin("Export IDF", handlers.onExportIdf, builtins.exportIdf),
        pageAction("Export ODB++", handlers.onExportOdb),
        withBuiltin("Export ECXML", handlers.onExportCleanedEcxml, builtins.exportCleanedEcxml),
        pageAction("Export Thermal Via ECXML", handlers.onExportEcxml),
        pageAction("Export Thermal Pad ECXML", handlers.onExportThermalPadEcxml),
        pageAction("Export Layer Material Map", handlers.onExportMaterialMap),
        withBuiltin("Export STEP Solid", handlers.onExportStepSolid, builtins.exportStepSolid),
        withBuiltin("Export FloEFD DAR Ovirez (Excel)", handlers.onExportExcel, builtins.exportExcel),
        withBuiltin("Diagnostics", handlers.onDiagnostics, builtins.diagnostics),
      ],
    },
    {
      label: "Help",
      entries: [goTo("用户指南", "/help"), always("检查更新", openUpdateDialog), always("关于", openAboutDialog)],
    },
  ];
}
