import * as Menubar from "@radix-ui/react-menubar";
import { useCallback, useMemo, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { selectIdfFiles, selectOdbSession } from "../../lib/model";
import { useWorkspaceStore } from "../workspaceStore";
import { loadedWhenOpened } from "../dialogs/loadedWhenOpened";
import { NO_PROJECT_REASON } from "../../lib/export/common";
import { reportNothingToExport } from "./downloadNotice";
import { editorActionState } from "./editorActions";
import { createAddLog, runBuiltinDiagnostics } from "./menuActions";
import { buildMenuTree } from "./menuTree";
import type { AppMenubarHandlers, BuiltinHandlers } from "./menuTree";
import { notAvailable, shellServices } from "./shellServices";
import type { ProjectExportActions } from "./shellServices";
import { TitleBarControls } from "./TitleBarControls";
import { useIsDesktop } from "./useIsDesktop";
import { useSetAsideNotice } from "./useSetAsideNotice";
import { useUpdateNotice } from "./useUpdateNotice";

export type AppMenubarProps = AppMenubarHandlers;

const NO_EXPORT_ACTIONS = (): Partial<ProjectExportActions> => ({});
// Help > "关于" loads its dialog when first opened.
const aboutDialog = loadedWhenOpened(() => import("./AboutDialog").then((m) => m.AboutDialog));

/** The menu bar of every page; inside the desktop host also the window's title bar. */
export function AppMenubar(props: AppMenubarProps) {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const isDesktop = useIsDesktop();
  const [aboutOpen, setAboutOpen] = useState(false);
  const [updateOpen, setUpdateOpen] = useState(false);

  const pcbProject = useWorkspaceStore((state) => state.pcbProject);
  const importedFileName = useWorkspaceStore((state) => state.importedFileName);
  const includeHoles = useWorkspaceStore((state) => state.includeHoles);
  const idfFiles = useWorkspaceStore(selectIdfFiles);
  const odbSession = useWorkspaceStore(selectOdbSession);
  const loadedOdbFile = odbSession?.archive ?? null;
  const setIsProcessing = useWorkspaceStore((state) => state.setIsProcessing);
  const setProgress = useWorkspaceStore((state) => state.setProgress);

  const addLog = useMemo(() => createAddLog(), []);
  const services = shellServices();
  const useExportActions = services.useProjectExportActions ?? NO_EXPORT_ACTIONS;
  const exportActions = useExportActions({
    project: pcbProject,
    importedFileName,
    includeHoles,
    setIsProcessing,
    setProgress,
    addLog,
    loadedOdbFile,
  });

  const openUpdateDialog = useCallback(() => setUpdateOpen(true), []);
  useUpdateNotice(openUpdateDialog);
  useSetAsideNotice();

  const builtins: BuiltinHandlers = {
    exportIdf: () => {
      if (!exportActions.handleExportIdf) throw notAvailable("The IDF export");
      return exportActions.handleExportIdf();
    },
    exportCleanedEcxml: () => {
      if (!exportActions.handleExportCleanedEcxml) throw notAvailable("The ECXML export");
      return exportActions.handleExportCleanedEcxml();
    },
    // The editor's own flow (its dialog, its mode, its notice), wherever it is asked for.
    exportStepSolid: () => {
      if (!pcbProject) reportNothingToExport(addLog, NO_PROJECT_REASON.step);
      else navigate("/", { state: editorActionState("exportStepSolid") });
    },
    exportExcel: () => {
      if (!services.exportActiveComponentsExcel) throw notAvailable("The FloEFD workbook export");
      services.exportActiveComponentsExcel({
        project: pcbProject,
        ...(importedFileName != null ? { sourceFileName: importedFileName } : {}),
        addLog,
      });
    },
    // The open project's import, whichever page is shown: its ODB++ archive's diagnostics or its IDF files'.
    diagnostics: () =>
      runBuiltinDiagnostics({
        idfFiles,
        odb: odbSession ? { session: odbSession, archiveName: odbSession.archive.name || importedFileName } : null,
        openedProject: pcbProject ? importedFileName : null,
        addLog,
      }),
  };

  const menus = buildMenuTree({
    handlers: props,
    route: pathname,
    navigate,
    builtins,
    openUpdateDialog,
    openAboutDialog: () => setAboutOpen(true),
  });

  const UpdateDialog = services.UpdateDialog;

  return (
    <header className="flex h-8 w-full shrink-0 items-center border-t border-t-black border-b border-b-border bg-background text-sm select-none">
      <img src="/logo.svg" alt="Ostravane logo" width={20} height={20} className="mx-2 h-5 w-5" draggable={false} />
      <Menubar.Root className="flex h-full items-center">
        {menus.map((menu) => (
          <Menubar.Menu key={menu.label}>
            <Menubar.Trigger className="h-6 rounded px-2.5 outline-none hover:bg-accent focus:bg-accent data-[state=open]:bg-accent">
              {menu.label}
            </Menubar.Trigger>
            <Menubar.Portal>
              <Menubar.Content
                align="start"
                sideOffset={4}
                className="z-50 w-[180px] rounded-md border border-border bg-popover p-1 text-sm text-popover-foreground shadow-md"
              >
                {menu.entries.map((entry, index) =>
                  entry.kind === "separator" ? (
                    <Menubar.Separator key={`separator-${index}`} className="-mx-1 my-1 h-px bg-border" />
                  ) : (
                    <Menubar.Item
                      key={entry.label}
                      disabled={!entry.enabled}
                      onSelect={entry.run}
                      className="flex cursor-default items-center rounded-sm px-2 py-1.5 outline-none select-none data-[disabled]:pointer-events-none data-[disabled]:opacity-50 data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground"
                    >
                      {entry.label}
                    </Menubar.Item>
                  ),
                )}
              </Menubar.Content>
            </Menubar.Portal>
          </Menubar.Menu>
        ))}
      </Menubar.Root>
      {isDesktop && <TitleBarControls />}
      <aboutDialog.Dialog
        open={aboutOpen}
        onOpenChange={setAboutOpen}
        onCheckForUpdates={() => {
          setAboutOpen(false);
          setUpdateOpen(true);
        }}
      />
      {UpdateDialog && <UpdateDialog open={updateOpen} onOpenChange={setUpdateOpen} />}
    </header>
  );
}
