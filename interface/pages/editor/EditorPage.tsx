// The editor page "/": the open project on screen. The shell's menu bar, the component
// panel on the left, the view toolbar and the board view on the right, the dialogs; the
// project lifecycle, the IDF import and the library sync.
import { Suspense, lazy, useCallback, useEffect, useMemo, useState } from "react";
import { Group, Panel, Separator } from "react-resizable-panels";
import { toast } from "sonner";
import { getDownloadsDirectory, getParts, openFolder } from "../../lib/bridge";
import {
  buildIdfDiagnosticsView,
  buildPlaceholderDiagnosticsView,
  type DiagnosticsViewData,
} from "../../lib/idf";
import { createLibrarySync } from "../../lib/matching";
import { useWorkspaceStore, type BoardStackup, type LoadedOvproj } from "../../lib/model";
import { formatStackupSavedLog } from "../../lib/stackup";
import { BoardView2d } from "../../components/editor/BoardView2d";
import { DiagnosticsPanel } from "../../components/editor/DiagnosticsPanel";

// The 3D view and its scene library load when the view is first shown.
const BoardView3d = lazy(() => import("../../components/editor/BoardView3d"));
import { StackupEditorDialog } from "../../components/editor/StackupEditorDialog";
import { ViewModeToolbar } from "../../components/editor/ViewModeToolbar";
import { AppShell } from "../../components/shell/AppShell";
import type { AppMenubarProps } from "../../components/shell/AppMenubar";
import { downloadText } from "../../components/shell/download";
import { createAddLog } from "../../components/shell/menuActions";
import { handleImportIdfClick, type IdfImportDeps } from "./idfImportFlow";
import { lifecycleErrorText } from "./projectLifecycle";
import { useProjectLifecycle } from "./useProjectLifecycle";

function fileName(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut < 0 ? path : path.slice(cut + 1);
}

function thicknessHint(text: string): number | undefined {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : undefined;
}

export function EditorPage() {
  const addLog = useMemo(() => createAddLog(), []);
  const pcbProject = useWorkspaceStore((state) => state.pcbProject);
  const importedFileName = useWorkspaceStore((state) => state.importedFileName);
  const isProcessing = useWorkspaceStore((state) => state.isProcessing);
  const progress = useWorkspaceStore((state) => state.progress);
  const viewMode = useWorkspaceStore((state) => state.viewMode);
  const thickness = useWorkspaceStore((state) => state.thickness);

  const [stackupOpen, setStackupOpen] = useState(false);
  const [diagnosticsOpen, setDiagnosticsOpen] = useState(false);
  const [diagnosticsView, setDiagnosticsView] = useState<DiagnosticsViewData | null>(null);
  // The stackup kept beside the project (the ODB++ import's, or the editor's last Apply).
  const [odbStackup, setOdbStackup] = useState<BoardStackup | null>(null);

  const applyOpenedProject = useCallback((loaded: LoadedOvproj, path: string) => {
    const project = loaded.document.project;
    const store = useWorkspaceStore.getState();
    store.setEmnFile(null);
    store.setEmpFile(null);
    store.setPcbProject(project);
    store.setThickness(project.board.thicknessMm ? String(project.board.thicknessMm) : "");
    store.setImportedFileName(project.metadata.sourceFileName || fileName(path));
    store.setViewMode("2d");
    store.setSelectedRefDes([]);
    store.setPrimaryRefDes(null);
    setOdbStackup(project.board.stackup ?? null);
    // The held view describes the files of an earlier import, not this project.
    setDiagnosticsView(null);
  }, []);

  const lifecycle = useProjectLifecycle({ isProcessing, addLog, applyOpenedProject });

  const librarySync = useMemo(
    () => createLibrarySync({ getParts, getStore: useWorkspaceStore.getState, log: (level, message) => addLog(message, level), toast }),
    [addLog],
  );
  useEffect(() => {
    void librarySync.syncProjectWithLibrary();
  }, [librarySync, pcbProject, importedFileName]);

  const importDeps: IdfImportDeps = useMemo(
    () => ({
      getStore: useWorkspaceStore.getState,
      addLog,
      toast,
      flushPendingAutosave: lifecycle.flushPendingAutosave,
      resetProjectLifecycleState: lifecycle.resetProjectLifecycleState,
      onImportStart: () => {
        setDiagnosticsView(null);
        setOdbStackup(null);
      },
    }),
    [addLog, lifecycle.flushPendingAutosave, lifecycle.resetProjectLifecycleState],
  );

  const handleDiagnostics = useCallback(async () => {
    if (diagnosticsView) {
      setDiagnosticsOpen(true);
      return;
    }
    const { emnFile, empFile } = useWorkspaceStore.getState();
    if (!emnFile) {
      setDiagnosticsView(buildPlaceholderDiagnosticsView());
      setDiagnosticsOpen(true);
      return;
    }
    try {
      const view = buildIdfDiagnosticsView({
        emnText: await emnFile.text(),
        emnFileName: emnFile.name,
        empText: empFile ? await empFile.text() : null,
        empFileName: empFile?.name ?? null,
      });
      setDiagnosticsView(view);
      setDiagnosticsOpen(true);
    } catch (error) {
      console.error(error);
      const text = lifecycleErrorText(error);
      addLog(`Diagnostics preview error: ${text}`, "error");
      toast.error("Diagnostics preview failed", { description: text });
    }
  }, [addLog, diagnosticsView]);

  const handleExportDiagnostics = useCallback(
    async (view: DiagnosticsViewData) => {
      try {
        downloadText(JSON.stringify(view.payload, null, 2), "application/json", view.filename);
        let folder: string | null = null;
        try {
          folder = await getDownloadsDirectory();
        } catch {
          folder = null; // outside the desktop host, or no Downloads folder: the notice names none
        }
        if (folder) {
          const where = folder;
          toast.success("JSON export complete", {
            description: `${view.filename} download started. Path: ${where}`,
            action: {
              label: "Open folder",
              onClick: () => void openFolder(where).catch((error: unknown) => console.error("Open folder failed:", error)),
            },
          });
        } else {
          toast.success("JSON export complete", { description: `${view.filename} download started.` });
        }
        addLog(`Diagnostics report exported: ${view.filename}`, "success");
      } catch (error) {
        console.error(error);
        const text = lifecycleErrorText(error);
        addLog(`Diagnostics export error: ${text}`, "error");
        toast.error("Diagnostics export failed", { description: text });
      }
    },
    [addLog],
  );

  const handleStackupSave = useCallback(
    (stackup: BoardStackup, boardThicknessMm: number) => {
      const store = useWorkspaceStore.getState();
      const project = store.pcbProject;
      if (project) store.setPcbProject({ ...project, board: { ...project.board, stackup } });
      setOdbStackup(stackup);
      const total = stackup.totalThickness;
      const p = boardThicknessMm > 0 ? boardThicknessMm : typeof total === "number" ? total : 0;
      // Also the thickness text, which the store's setter writes with the board's thickness.
      if (p > 0) useWorkspaceStore.getState().setUserThicknessMm(p);
      addLog(formatStackupSavedLog(stackup.layers.length, p, total), "success");
    },
    [addLog],
  );

  const hasFile = Boolean(importedFileName);
  const menubarProps: AppMenubarProps = {
    onNew: lifecycle.handleClearWorkspace,
    onImport: () => handleImportIdfClick(importDeps),
    onOpenProject: lifecycle.handleOpenProject,
    onSaveProject: hasFile ? lifecycle.handleSaveProject : null,
    onSaveProjectAs: hasFile ? lifecycle.handleSaveProjectAs : null,
    onRefreshFromLibrary: pcbProject ? librarySync.refreshFromLibrary : null,
    onEditStackup: () => setStackupOpen(true),
    onDiagnostics: handleDiagnostics,
  };

  return (
    <AppShell menubarProps={menubarProps} contentClassName="overflow-hidden">
      <div className="flex h-full flex-col">
        {isProcessing && (
          <div className="h-1 w-full shrink-0 bg-muted" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={progress}>
            <div className="h-full bg-primary transition-[width] duration-200" style={{ width: `${progress}%` }} />
          </div>
        )}
        <Group orientation="horizontal" className="min-h-0 flex-1">
          <Panel id="components" defaultSize="30%" minSize="20%" maxSize="45%" className="min-w-0">
            {/* The component list (ComponentPanel) takes this place. */}
          </Panel>
          <Separator className="w-1 bg-border outline-none data-[separator=active]:bg-primary data-[separator=hover]:bg-primary/50" />
          <Panel id="board" defaultSize="70%" className="min-w-0">
            <div className="flex h-full flex-col">
              <ViewModeToolbar />
              <div className="relative min-h-0 flex-1">
                {viewMode === "2d" ? (
                  <BoardView2d />
                ) : (
                  <Suspense fallback={<div className="p-4 text-sm text-muted-foreground">Loading 3D view…</div>}>
                    <BoardView3d />
                  </Suspense>
                )}
              </div>
            </div>
          </Panel>
        </Group>
      </div>
      <DiagnosticsPanel open={diagnosticsOpen} onOpenChange={setDiagnosticsOpen} data={diagnosticsView} onExport={handleExportDiagnostics} />
      <StackupEditorDialog
        open={stackupOpen}
        onOpenChange={setStackupOpen}
        stackup={pcbProject?.board.stackup ?? odbStackup}
        thicknessHintMm={thicknessHint(thickness)}
        explicitOdbThicknessMm={null}
        onSave={handleStackupSave}
      />
    </AppShell>
  );
}
