// Binds the project lifecycle to the editor page: one lifecycle per mount, fed with the
// store's project and the processing flag, plus Ctrl+S and Ctrl+Shift+S.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import {
  getDbSettings,
  pathExists,
  pickOvprojFile,
  pickOvprojSavePath,
  readUtf8File,
  setActiveProjectPath,
  touchRecentProject,
  touchWorkspaceProject,
  updateWorkspaceProjectSourceFormat,
  writeTextFile,
} from "../../lib/bridge";
import type { LogLevel } from "../../lib/bridge/types";
import type { LoadedOvproj } from "../../lib/model";
import { useWorkspaceStore } from "../../components/workspaceStore";
import { createProjectLifecycle, reloadWithoutProject, type HeldProject, type ProjectLifecycle } from "./projectLifecycle";

const HOST = {
  // A project of a million placements is hundreds of megabytes of text.
  readTextFile: readUtf8File,
  writeTextFile,
  pathExists,
  pickOvprojFile,
  pickOvprojSavePath,
  getDbSettings,
  touchRecentProject,
  touchWorkspaceProject,
  updateWorkspaceProjectSourceFormat,
  setActiveProjectPath,
};

// The save a page started while it was leaving: the next page waits for it before it opens
// the active project, so it opens what was just written.
let leavingSave: Promise<void> = Promise.resolve();

// The project file a leaving page left open, with the store's source and file name as it
// left them. The next page keeps that project instead of reading its file again, unless the
// store has taken another project since (an import still running as the page left).
let leftOpen: { held: HeldProject; source: unknown; importedFileName: string | null } | null = null;

function heldProjectAtStart(): HeldProject | null {
  const state = useWorkspaceStore.getState();
  if (!leftOpen || !state.pcbProject) return null;
  if (state.sourceSession !== leftOpen.source || state.importedFileName !== leftOpen.importedFileName) return null;
  return leftOpen.held;
}

export interface ProjectLifecycleInput {
  isProcessing: boolean;
  addLog: (message: string, level?: LogLevel) => void;
  applyOpenedProject: (loaded: LoadedOvproj, path: string) => void;
}

export interface ProjectLifecycleHandlers {
  activeProjectPath: string | null;
  openProjectFromPath: (path: string, options?: { showToast?: boolean }) => Promise<void>;
  handleOpenProject: () => Promise<void>;
  handleSaveProject: () => Promise<void>;
  handleSaveProjectAs: () => Promise<void>;
  handleClearWorkspace: () => Promise<void>;
  resetProjectLifecycleState: () => Promise<void>;
  flushPendingAutosave: () => Promise<void>;
}

function readProjectQuery(): string | null {
  if (typeof window === "undefined") return null;
  return new URLSearchParams(window.location.search).get("project");
}

export function useProjectLifecycle({ isProcessing, addLog, applyOpenedProject }: ProjectLifecycleInput): ProjectLifecycleHandlers {
  const [activeProjectPath, setActivePath] = useState<string | null>(null);
  const lifecycleRef = useRef<ProjectLifecycle | null>(null);
  // The latest callbacks, read when the lifecycle calls them.
  const latest = useRef({ addLog, applyOpenedProject });
  latest.current = { addLog, applyOpenedProject };
  const processingRef = useRef(isProcessing);
  processingRef.current = isProcessing;

  // The lifecycle learns of a change by the object alone: the store never changes a project in place.
  const pcbProject = useWorkspaceStore((state) => state.pcbProject);
  const projectRef = useRef(pcbProject);
  projectRef.current = pcbProject;

  useEffect(() => {
    const lifecycle = createProjectLifecycle({
      host: HOST,
      addLog: (message, level) => latest.current.addLog(message, level),
      toast,
      getProject: () => useWorkspaceStore.getState().pcbProject,
      applyOpenedProject: (loaded, path) => latest.current.applyOpenedProject(loaded, path),
      // The store is emptied first (project and source alike), so nothing reads them while the page goes.
      reload: () => {
        useWorkspaceStore.getState().clearProject();
        reloadWithoutProject(window.location);
      },
      onActivePathChange: setActivePath,
      // A project carried over from another page was saved by the page that had it open: an
      // open from the workspace page writes nothing for it (no copy under a new name).
      initialProject: projectRef.current,
      heldProject: heldProjectAtStart,
    });
    lifecycle.setProcessing(processingRef.current);
    lifecycleRef.current = lifecycle;
    const query = readProjectQuery();
    void leavingSave.then(() => lifecycle.start(query));
    return () => {
      if (lifecycleRef.current === lifecycle) lifecycleRef.current = null;
      leavingSave = lifecycle
        .dispose()
        .catch((error: unknown) => console.error("Saving on leave failed:", error))
        .then(() => {
          const held = lifecycle.heldProject();
          const state = useWorkspaceStore.getState();
          leftOpen = held ? { held, source: state.sourceSession, importedFileName: state.importedFileName } : null;
        });
    };
  }, []);

  useEffect(() => {
    lifecycleRef.current?.setCurrentProject(pcbProject);
  }, [pcbProject]);

  useEffect(() => {
    lifecycleRef.current?.setProcessing(isProcessing);
  }, [isProcessing]);

  const call = useCallback(<T,>(run: (lifecycle: ProjectLifecycle) => Promise<T>) => {
    const lifecycle = lifecycleRef.current;
    return lifecycle ? run(lifecycle) : Promise.resolve(undefined as T);
  }, []);

  const handlers = useMemo(
    () => ({
      openProjectFromPath: (path: string, options?: { showToast?: boolean }) => call((l) => l.openProjectFromPath(path, options)),
      handleOpenProject: () => call((l) => l.handleOpenProject()),
      handleSaveProject: () => call((l) => l.handleSaveProject()),
      handleSaveProjectAs: () => call((l) => l.handleSaveProjectAs()),
      handleClearWorkspace: () => call((l) => l.handleClearWorkspace()),
      resetProjectLifecycleState: () => call((l) => l.resetProjectLifecycleState()),
      flushPendingAutosave: () => call((l) => l.flushPendingAutosave()),
    }),
    [call],
  );

  // Ctrl+S saves, Ctrl+Shift+S saves as; the web view's own action never runs.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== "s") return;
      event.preventDefault();
      if (processingRef.current) return;
      void (event.shiftKey ? handlers.handleSaveProjectAs() : handlers.handleSaveProject());
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [handlers]);

  return { activeProjectPath, ...handlers };
}
