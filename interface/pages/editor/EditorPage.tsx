// The editor page "/": the open project on screen. The shell's menu bar, the component
// panel on the left, the view toolbar and the board view on the right, the dialogs; the
// project lifecycle, the IDF and ODB++ imports and the library sync.
import { Suspense, lazy, useCallback, useEffect, useMemo, useRef, useState, type ChangeEvent } from "react";
import { Group, Panel, Separator } from "react-resizable-panels";
import { toast } from "sonner";
import { getParts } from "../../lib/bridge";
import { useLocation, useNavigate } from "react-router";
import { notifyDownloadStarted, reportNothingToExport } from "../../components/shell/downloadNotice";
import { editorActionOf } from "../../components/shell/editorActions";
import { NO_PROJECT_REASON } from "../../lib/export/common";
import { basename } from "../../lib/core";
import { createLibrarySync } from "../../lib/matching";
import type { StepExportMode } from "../../lib/export/stepExport";
import {
  countCanvasInstances,
  effectiveBoardThickness,
  keyedKeys,
  selectIdfFiles,
  selectLoadedOdbArchive,
  selectOdbSession,
  selectSourceStackup,
  type BoardStackup,
  type CanvasFilter,
  type LoadedOvproj,
  type ProjectPayload,
} from "../../lib/model";
import { useWorkspaceStore } from "../../components/workspaceStore";
import { readRotationPreference, type OdbRotationMode } from "../../lib/odb/rotation";
import { formatStackupSavedLog } from "../../lib/stackup";
import { BoardView2d } from "../../components/editor/BoardView2d";
import { ImportProgressBar } from "../../components/editor/ImportProgressBar";
import { ComponentPanel } from "../../components/panel/ComponentPanel";
import { ViewModeToolbar } from "../../components/editor/ViewModeToolbar";
import { loadedWhenOpened } from "../../components/dialogs/loadedWhenOpened";
import { AppShell } from "../../components/shell/AppShell";
import type { AppMenubarProps } from "../../components/shell/AppMenubar";
import { downloadText } from "../../components/shell/download";
import { createAddLog } from "../../components/shell/menuActions";
import { noticeWarning } from "../../components/shell/failureNotice";
import { exportActiveComponentsExcel } from "../../components/export/excelExport";
import { runOdbExport } from "../../components/export/odbExport";
import type { IdfImportDeps } from "./idfImportFlow";
import type { OdbImportDeps } from "./odbImportFlow";
import { createBrowserPreviewWorker, createOdbPreviewClient, type OdbPreviewClient } from "./odbPreviewClient";
import { createBrowserIdfBuildWorker, createIdfBuilder } from "./idfBuildClient";
import { ODB_ROTATION_STORAGE_KEY } from "../settings/settingsFields";
import { lifecycleErrorText } from "./projectLifecycle";
import { useComponentPanel } from "./useComponentPanel";
import { runStepExport } from "./stepExportFlow";
import { useEditorExports } from "./useEditorExports";
import { useProjectLifecycle } from "./useProjectLifecycle";
import type { DiagnosticsViewData, OdbDiagnostics } from "../../lib/import";

// The 3D view and its scene library load when the view is first shown, each dialog when it
// first opens, and the diagnostics views when they are first built.
const BoardView3d = lazy(() => import("../../components/editor/BoardView3d"));
const diagnosticsPanel = loadedWhenOpened(() => import("../../components/editor/DiagnosticsPanel").then((m) => m.DiagnosticsPanel));
const stepExportDialog = loadedWhenOpened(() => import("../../components/editor/StepExportDialog").then((m) => m.StepExportDialog));
const stackupEditorDialog = loadedWhenOpened(() =>
  import("../../components/editor/StackupEditorDialog").then((m) => m.StackupEditorDialog),
);
const loadIdfDiagnosticsViews = () => import("../../lib/idf/diagnosticsView");
// The two imports, with their readers, load when one is first asked for.
const loadIdfImportFlow = () => import("./idfImportFlow");
const loadOdbImportFlow = () => import("./odbImportFlow");
const loadOdbDiagnosticsView = () => import("../../lib/odb/diagnosticsView");

/** The stored rotation preference, read once when the page opens. */
function readStoredRotationMode(): OdbRotationMode {
  try {
    return readRotationPreference(window.localStorage.getItem(ODB_ROTATION_STORAGE_KEY));
  } catch {
    return "auto";
  }
}

export const ODB_ARCHIVE_ACCEPT = ".zip,.tgz,.tar.gz";

// The run of the last ODB++ import whose diagnostics opened by themselves. Kept for the
// page's whole life, not one visit of the editor: coming back to it opens nothing.
let shownOdbDiagnosticsRun: number | null = null;

/**
 * The stackup editor's board thickness: the one every view and export takes
 * (`effectiveBoardThickness`), the default too, so an Apply with nothing changed keeps the
 * board as thick as it was. Without a project and a thickness of the user's, none: the
 * editor then takes the product's own thickness or its layers' sum.
 */
function stackupThicknessHint(project: ProjectPayload | null, userThicknessMm: number | null): number | undefined {
  const thickness = effectiveBoardThickness(project, userThicknessMm);
  return project || thickness.source !== "default" ? thickness.mm : undefined;
}

export function EditorPage() {
  const addLog = useMemo(() => createAddLog(), []);
  const pcbProject = useWorkspaceStore((state) => state.pcbProject);
  const importedFileName = useWorkspaceStore((state) => state.importedFileName);
  const isProcessing = useWorkspaceStore((state) => state.isProcessing);
  const viewMode = useWorkspaceStore((state) => state.viewMode);
  const userThicknessMm = useWorkspaceStore((state) => state.userThicknessMm);
  const currentSide = useWorkspaceStore((state) => state.currentSide);
  // The open project's source: the exports, the diagnostics and the stackup editor read it here.
  const sourceSession = useWorkspaceStore((state) => state.sourceSession);
  const odbSession = useWorkspaceStore(selectOdbSession);
  const loadedOdbFile = useWorkspaceStore(selectLoadedOdbArchive);
  const sourceStackup = useWorkspaceStore(selectSourceStackup);

  const [stackupOpen, setStackupOpen] = useState(false);
  const [stepDialogOpen, setStepDialogOpen] = useState(false);
  const [stepMode, setStepMode] = useState<StepExportMode>("all");
  const [diagnosticsOpen, setDiagnosticsOpen] = useState(false);
  // The diagnostics view built from the source session; another session drops it.
  const [diagnosticsView, setDiagnosticsView] = useState<DiagnosticsViewData | null>(null);
  const [odbRotationMode] = useState<OdbRotationMode>(readStoredRotationMode);
  const odbInputRef = useRef<HTMLInputElement | null>(null);
  const odbClientRef = useRef<OdbPreviewClient | null>(null);
  // An opened project replaces the one the library sync may still be matching: its first sync reads the library anew.
  const openedProjectRef = useRef(false);

  useEffect(() => {
    const client = createOdbPreviewClient(typeof Worker === "undefined" ? null : createBrowserPreviewWorker);
    odbClientRef.current = client;
    return () => {
      client.dispose();
      if (odbClientRef.current === client) odbClientRef.current = null;
    };
  }, []);

  // The diagnostics belong to the project's source: another project closes them.
  useEffect(() => {
    setDiagnosticsView(null);
    setDiagnosticsOpen(false);
  }, [sourceSession]);

  const applyOpenedProject = useCallback((loaded: LoadedOvproj, path: string) => {
    const project = loaded.document.project;
    const store = useWorkspaceStore.getState();
    // An opened project has no source files at hand (its stackup is its own).
    store.replaceProject(project, null);
    store.setThickness(project.board.thicknessMm ? String(project.board.thicknessMm) : "");
    store.setImportedFileName(project.metadata.sourceFileName || basename(path));
    store.setViewMode("2d");
    // The held view describes the files of an earlier import, not this project.
    setDiagnosticsView(null);
    openedProjectRef.current = true;
  }, []);

  const lifecycle = useProjectLifecycle({ isProcessing, addLog, applyOpenedProject });
  const componentPanel = useComponentPanel();

  const librarySync = useMemo(
    () =>
      createLibrarySync({
        getParts,
        getStore: useWorkspaceStore.getState,
        log: (level, message) => addLog(message, level),
        toast,
        reportChanges: (title, description) => noticeWarning(title, description, { addLog, toast }),
      }),
    [addLog],
  );
  useEffect(() => {
    const opened = openedProjectRef.current;
    openedProjectRef.current = false;
    void librarySync.syncProjectWithLibrary(opened);
  }, [librarySync, pcbProject, importedFileName]);

  // One build worker for the page's imports, ended with the page.
  const idfBuilder = useMemo(() => createIdfBuilder(typeof Worker === "undefined" ? null : createBrowserIdfBuildWorker), []);
  useEffect(() => () => idfBuilder.dispose(), [idfBuilder]);
  const importDeps: IdfImportDeps = useMemo(
    () => ({
      getStore: useWorkspaceStore.getState,
      buildProject: idfBuilder.build,
      prepareBuild: idfBuilder.prepare,
      addLog,
      toast,
      flushPendingAutosave: lifecycle.flushPendingAutosave,
      resetProjectLifecycleState: lifecycle.resetProjectLifecycleState,
    }),
    [addLog, idfBuilder, lifecycle.flushPendingAutosave, lifecycle.resetProjectLifecycleState],
  );

  const odbImportDeps: OdbImportDeps = useMemo(
    () => ({
      getStore: useWorkspaceStore.getState,
      addLog,
      getParts,
      preview: (file, mode, onStage) => {
        const client = odbClientRef.current;
        return client ? client.request(file, mode, onStage) : Promise.reject(new Error("ODB preview worker not initialized"));
      },
      resetProjectLifecycleState: lifecycle.resetProjectLifecycleState,
      toast,
    }),
    [addLog, lifecycle.resetProjectLifecycleState],
  );

  const handleImportOdbClick = useCallback(() => {
    odbInputRef.current?.click();
  }, []);

  const handleOdbFileSelected = useCallback(
    (event: ChangeEvent<HTMLInputElement>) => {
      const input = event.currentTarget;
      const file = input.files?.[0];
      // Cleared at once, so that choosing the same archive again imports it again.
      input.value = "";
      if (file) void loadOdbImportFlow().then((flow) => flow.runOdbImport(file, odbRotationMode, odbImportDeps));
    },
    [odbImportDeps, odbRotationMode],
  );

  const lastOdbDiagnostics = odbSession?.diagnostics ?? null;
  const lastOdbDiagnosticsMetadata = odbSession?.diagnosticsMetadata ?? null;
  const odbArchiveName = loadedOdbFile?.name ?? importedFileName;
  const showOdbDiagnostics = useCallback(
    async (diagnostics: OdbDiagnostics) => {
      try {
        const { buildOdbDiagnosticsView } = await loadOdbDiagnosticsView();
        const view = buildOdbDiagnosticsView(diagnostics, lastOdbDiagnosticsMetadata, odbArchiveName);
        setDiagnosticsView(view);
        setDiagnosticsOpen(true);
      } catch (error) {
        console.error(error);
        const text = lifecycleErrorText(error);
        addLog(`ODB diagnostics preview error: ${text}`, "error");
        toast.error("ODB diagnostics preview failed", { description: text });
      }
    },
    [addLog, lastOdbDiagnosticsMetadata, odbArchiveName],
  );

  // Each finished ODB++ import shows its diagnostics once.
  useEffect(() => {
    const runAt = lastOdbDiagnosticsMetadata?.diagnosticsRunAt;
    if (runAt === undefined || !lastOdbDiagnostics || shownOdbDiagnosticsRun === runAt) return;
    shownOdbDiagnosticsRun = runAt;
    void showOdbDiagnostics(lastOdbDiagnostics);
  }, [lastOdbDiagnostics, lastOdbDiagnosticsMetadata, showOdbDiagnostics]);

  const handleDiagnostics = useCallback(async () => {
    if (diagnosticsView) {
      setDiagnosticsOpen(true);
      return;
    }
    if (lastOdbDiagnostics) {
      await showOdbDiagnostics(lastOdbDiagnostics);
      return;
    }
    const state = useWorkspaceStore.getState();
    const idfFiles = selectIdfFiles(state);
    try {
      const { buildIdfDiagnosticsView, buildOpenedProjectDiagnosticsView, buildPlaceholderDiagnosticsView } = await loadIdfDiagnosticsViews();
      if (!idfFiles) {
        // A project without its import's files was opened from its project file.
        const opened = state.pcbProject && state.importedFileName;
        setDiagnosticsView(opened ? buildOpenedProjectDiagnosticsView(opened) : buildPlaceholderDiagnosticsView());
        setDiagnosticsOpen(true);
        return;
      }
      const view = buildIdfDiagnosticsView(idfFiles);
      setDiagnosticsView(view);
      setDiagnosticsOpen(true);
    } catch (error) {
      console.error(error);
      const text = lifecycleErrorText(error);
      addLog(`Diagnostics preview error: ${text}`, "error");
      toast.error("Diagnostics preview failed", { description: text });
    }
  }, [addLog, diagnosticsView, lastOdbDiagnostics, showOdbDiagnostics]);

  const handleExportDiagnostics = useCallback(
    async (view: DiagnosticsViewData) => {
      try {
        await downloadText(JSON.stringify(view.payload, null, 2), "application/json", view.filename);
        await notifyDownloadStarted("JSON export complete", view.filename);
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
      const total = stackup.totalThickness;
      const p = boardThicknessMm > 0 ? boardThicknessMm : typeof total === "number" ? total : 0;
      // Also the thickness text, which the store's setter writes with the board's thickness.
      if (p > 0) useWorkspaceStore.getState().setUserThicknessMm(p);
      addLog(formatStackupSavedLog(stackup.layers.length, p, total), "success");
    },
    [addLog],
  );

  const showActiveOnly = componentPanel.panelProps.showActiveOnly ?? false;
  const canvas: CanvasFilter = useMemo(
    () => ({ showActiveOnly, viewMode, sideFilter: currentSide }),
    [showActiveOnly, viewMode, currentSide],
  );
  const handleStepExport = useCallback(
    (mode: StepExportMode) =>
      void runStepExport(mode, { getStore: useWorkspaceStore.getState, addLog, toast, canvas }).catch((error: unknown) =>
        console.error("Export STEP Solid failed:", error),
      ),
    [addLog, canvas],
  );
  const exports = useEditorExports({ addLog });

  // Tool > "Export STEP Solid": its dialog, on this page or asked for by another's menu bar.
  const openStepExport = useCallback(() => {
    if (useWorkspaceStore.getState().pcbProject) setStepDialogOpen(true);
    else reportNothingToExport(addLog, NO_PROJECT_REASON.step);
  }, [addLog]);
  const location = useLocation();
  const navigate = useNavigate();
  useEffect(() => {
    if (editorActionOf(location.state) !== "exportStepSolid") return;
    // Taken once: going back to this entry or reloading it asks again for nothing.
    navigate({ pathname: location.pathname, search: location.search, hash: location.hash }, { replace: true, state: null });
    openStepExport();
  }, [location, navigate, openStepExport]);

  const handleExportOdb = useCallback(() => {
    const state = useWorkspaceStore.getState();
    return runOdbExport({
      project: state.pcbProject,
      loadedOdbFile: selectLoadedOdbArchive(state),
      odbStackup: selectOdbSession(state)?.stackup ?? null,
      setIsProcessing: state.setIsProcessing,
      setProgress: state.setProgress,
      addLog,
    });
  }, [addLog]);

  const handleExportExcel = useCallback(() => {
    const state = useWorkspaceStore.getState();
    const { pcbProject: project, importedFileName: name } = state;
    const sourceFileName = name || selectIdfFiles(state)?.emnFileName;
    exportActiveComponentsExcel({ project, ...(sourceFileName ? { sourceFileName } : {}), addLog });
  }, [addLog]);

  const hasFile = Boolean(importedFileName);
  const menubarProps: AppMenubarProps = {
    ...exports.menubarProps,
    onNew: lifecycle.handleClearWorkspace,
    onImport: () => loadIdfImportFlow().then((flow) => flow.handleImportIdfClick(importDeps)),
    onImportOdb: handleImportOdbClick,
    onOpenProject: lifecycle.handleOpenProject,
    onSaveProject: hasFile ? lifecycle.handleSaveProject : null,
    onSaveProjectAs: hasFile ? lifecycle.handleSaveProjectAs : null,
    onRefreshFromLibrary: pcbProject ? librarySync.refreshFromLibrary : null,
    onEditStackup: () => setStackupOpen(true),
    onExportStepSolid: openStepExport,
    onDiagnostics: handleDiagnostics,
    // Offered like every export: without a project, or on one without its archive (an IDF
    // board), it says why there is nothing to export.
    onExportOdb: handleExportOdb,
    onExportExcel: handleExportExcel,
  };

  return (
    <AppShell menubarProps={menubarProps} contentClassName="overflow-hidden">
      <div className="flex h-full flex-col">
        <ImportProgressBar />
        <Group orientation="horizontal" className="min-h-0 flex-1">
          <Panel id="components" defaultSize="30%" minSize="20%" maxSize="45%" className="min-w-0">
            <ComponentPanel {...componentPanel.panelProps} />
          </Panel>
          <Separator className="w-1 bg-border outline-none data-[separator=active]:bg-primary data-[separator=hover]:bg-primary/50" />
          <Panel id="board" defaultSize="70%" className="min-w-0">
            <div className="flex h-full flex-col">
              <ViewModeToolbar />
              <div className="relative min-h-0 flex-1">
                {viewMode === "2d" ? (
                  <BoardView2d resolvedComponents={componentPanel.shownComponents} />
                ) : (
                  <Suspense fallback={<div className="p-4 text-sm text-muted-foreground">Loading 3D view…</div>}>
                    <BoardView3d resolvedComponents={componentPanel.shownComponents} />
                  </Suspense>
                )}
              </div>
            </div>
          </Panel>
        </Group>
      </div>
      <input
        ref={odbInputRef}
        type="file"
        accept={ODB_ARCHIVE_ACCEPT}
        className="hidden"
        data-testid="odb-archive-input"
        aria-label="ODB++ archive"
        onChange={handleOdbFileSelected}
      />
      <diagnosticsPanel.Dialog open={diagnosticsOpen} onOpenChange={setDiagnosticsOpen} data={diagnosticsView} onExport={handleExportDiagnostics} />
      <stepExportDialog.Dialog
        open={stepDialogOpen}
        onOpenChange={setStepDialogOpen}
        mode={stepMode}
        onModeChange={setStepMode}
        allCount={pcbProject ? keyedKeys(pcbProject.instances).length : 0}
        canvasCount={pcbProject ? countCanvasInstances(pcbProject, canvas) : 0}
        onExport={handleStepExport}
      />
      {exports.dialogs}
      <stackupEditorDialog.Dialog
        open={stackupOpen}
        onOpenChange={setStackupOpen}
        stackup={sourceStackup}
        thicknessHintMm={stackupThicknessHint(pcbProject, userThicknessMm)}
        explicitOdbThicknessMm={odbSession?.explicitThicknessMm ?? null}
        onSave={handleStackupSave}
      />
    </AppShell>
  );
}
