// The editor page's project lifecycle: opening at start, Open, Save, Save As, autosave,
// Clear and the bookkeeping with the settings and workspace. A plain object, so its timing
// is testable without React; `useProjectLifecycle` binds it to the page.

import { basename, errorText } from "../../lib/core";
import type { LogLevel } from "../../lib/bridge/types";
import {
  loadOvprojProject,
  projectDigest,
  saveOvprojProject,
  writeOvprojText,
  type LoadedOvproj,
  type OvprojText,
  type ProjectFileHost,
  type ProjectPayload,
} from "../../lib/model";
import { noticeFailure, noticeWarning } from "../../components/shell/failureNotice";

/** Quiet time after the last change before the project is written. */
export const AUTOSAVE_DELAY_MS = 1200;

export interface LifecycleToasts {
  success(title: string, options?: { description?: string }): unknown;
  error(title: string, options?: { description?: string }): unknown;
  warning(title: string, options?: { description?: string }): unknown;
}

export interface ProjectLifecycleDeps {
  host: ProjectFileHost & { pickOvprojFile(): Promise<string | null> };
  addLog: (message: string, level?: LogLevel) => void;
  toast: LifecycleToasts;
  /** The store's project at this moment, or null. */
  getProject: () => ProjectPayload | null;
  /** Puts an opened project into the store and resets the page state that goes with it. */
  applyOpenedProject: (loaded: LoadedOvproj, path: string) => void;
  /** Reloads the interface (File > Clear). */
  reload: () => void;
  onActivePathChange?: (path: string | null) => void;
  /**
   * The project the page finds in the store when it opens (null without one). The page
   * before kept it: it saved its changes in place as it left, as autosave does, so this page
   * counts it as saved and writes nothing for it until it changes.
   */
  initialProject?: ProjectPayload | null;
  /**
   * The project file whose project the page before left in the store, with the content it
   * last saved or opened (read at start, once that page's leaving save is over). When that file is still the active project, the page goes on with
   * the store's project instead of reading the file again: the project keeps what came with
   * it (the import's source files and diagnostics), and a change made on another page (the
   * status bar's thickness) is saved rather than overwritten by the file.
   */
  heldProject?: () => HeldProject | null;
  /** Where failures go before their log line; the console by default. */
  reportError?: (context: string, error: unknown) => void;
  now?: () => Date;
}

/** The parts of the page's address that Clear reads and moves. */
export type ReloadableLocation = Pick<Location, "pathname" | "search" | "hash" | "reload" | "replace">;

/**
 * File > Clear: the interface loads anew at "/" with nothing to reopen. An address that
 * still names a project ("/?project=…", after an open from the workspace page) would open
 * it again, so the query goes.
 */
export function reloadWithoutProject(location: ReloadableLocation): void {
  if (location.pathname === "/" && location.search === "" && location.hash === "") location.reload();
  else location.replace("/");
}

/**
 * What was last saved or opened: the project object itself while it is kept (a store that
 * was not changed still holds it), and the content's digest (`projectDigest`) once known.
 * Either tells an unchanged project without writing its text on every change.
 */
export interface SavedContent {
  project: ProjectPayload | null;
  digest: string | null;
}

/** The open project's file as a page leaves it (`ProjectLifecycle.heldProject`). */
export interface HeldProject {
  path: string;
  saved: SavedContent | null;
}

/** Whether content of this digest is the saved one; a digest not yet known is worked out in turns of the page. */
async function isSavedDigest(saved: SavedContent, digest: string): Promise<boolean> {
  return (await savedDigest(saved)) === digest;
}

async function savedDigest(saved: SavedContent): Promise<string | null> {
  // Learnt once: from then on the lifecycle lets the object go once the store holds another.
  if (saved.digest === null && saved.project !== null) saved.digest = await projectDigest(saved.project);
  return saved.digest;
}

export interface SaveOptions {
  silent?: boolean;
}

export interface OpenOptions {
  showToast?: boolean;
}

/** A failure as the user reads it: "Error: ..." for the page's own errors, a command's text as it is. */
export function lifecycleErrorText(error: unknown): string {
  return error instanceof Error ? String(error) : errorText(error);
}

export interface ProjectLifecycle {
  /** Reads the active project from the settings, then opens it or the address's project. */
  start(queryPath: string | null): Promise<void>;
  activeProjectPath(): string | null;
  /**
   * True once the store's project is another object than the one last saved or opened, until
   * a save, or an autosave that finds its content unchanged.
   */
  hasUnsavedChanges(): boolean;
  /** The store's project changed (null without one). */
  setCurrentProject(project: ProjectPayload | null): void;
  setProcessing(isProcessing: boolean): void;
  openProjectFromPath(path: string, options?: OpenOptions): Promise<void>;
  handleOpenProject(): Promise<void>;
  handleSaveProject(options?: SaveOptions): Promise<void>;
  handleSaveProjectAs(options?: SaveOptions): Promise<void>;
  handleClearWorkspace(): Promise<void>;
  resetProjectLifecycleState(): Promise<void>;
  /** Writes a pending autosave now (and waits for a running one) instead of dropping it. */
  flushPendingAutosave(): Promise<void>;
  /** The page is leaving: timers end, a pending autosave is written; answers when it is. */
  dispose(): Promise<void>;
  /** The file the store's project is kept in and its saved content; null without an active file. */
  heldProject(): HeldProject | null;
}

export function createProjectLifecycle(deps: ProjectLifecycleDeps): ProjectLifecycle {
  const { host, addLog, toast } = deps;
  const now = deps.now ?? (() => new Date());
  const reportError = deps.reportError ?? ((context: string, error: unknown) => console.error(context, error));

  let active: string | null = null;
  let queryPath: string | null = null;
  let lastOpenedPath: string | null = null;
  let saved: SavedContent | null = deps.initialProject ? { project: deps.initialProject, digest: null } : null;
  let current: ProjectPayload | null = deps.initialProject ?? null;
  let processing = false;
  let started = false;
  let disposed = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let runningAutosave: Promise<void> | null = null;
  // The quiet time ended while an autosave was writing: the next one is armed when it is done.
  let dueAfterRun = false;
  let bookkeepingFailureNoticed = false;

  const hasUnsavedChanges = () => current !== null && saved?.project !== current;

  function cancelTimer(): boolean {
    if (timer === null) return false;
    clearTimeout(timer);
    timer = null;
    return true;
  }

  function rearm(): void {
    cancelTimer();
    if (disposed || processing || !hasUnsavedChanges()) return;
    timer = setTimeout(() => {
      timer = null;
      if (runningAutosave) dueAfterRun = true;
      else void runAutosave();
    }, AUTOSAVE_DELAY_MS);
  }

  function runAutosave(): Promise<void> {
    const run = save(false, { silent: true }, true).finally(() => {
      if (runningAutosave === run) runningAutosave = null;
      if (!dueAfterRun) return;
      dueAfterRun = false;
      rearm();
    });
    runningAutosave = run;
    return run;
  }

  function setActive(path: string | null): void {
    if (path === active) return;
    active = path;
    deps.onActivePathChange?.(path);
    rearm();
    openAtStartIfDue();
  }

  function reportOpenFailure(error: unknown): void {
    reportError("Open project failed:", error);
    const text = lifecycleErrorText(error);
    addLog("Open project failed: " + text, "error");
    toast.error("Open project failed", { description: text });
  }

  // An active project that does not open stops being the active one, so the next start
  // does not fail on it again.
  async function forgetFailedActive(path: string): Promise<void> {
    if (active !== path) return;
    try {
      const cleared = await host.setActiveProjectPath(null);
      if (active === path) setActive(cleared);
      addLog("Active project cleared: " + path + " could not be opened", "warning");
    } catch (error) {
      reportError("Clearing the active project failed:", error);
    }
  }

  // The address's project is opened once at start; without one, the active project whenever
  // it is set and is not the file already open.
  function openAtStartIfDue(): void {
    if (!started || disposed || queryPath !== null) return;
    if (active && active !== lastOpenedPath) {
      const path = active;
      openProjectFromPath(path).catch((error: unknown) => {
        reportOpenFailure(error);
        return forgetFailedActive(path);
      });
    }
  }

  async function openProjectFromPath(path: string, options: OpenOptions = {}): Promise<void> {
    await flushPendingAutosave();
    lastOpenedPath = path;
    const loaded = await loadOvprojProject(path, host);
    if (disposed) return;
    deps.applyOpenedProject(loaded, path);
    if (loaded.activeProjectPath) lastOpenedPath = loaded.activeProjectPath;
    // The store's new project is the saved one: nothing to autosave for it.
    saved = { project: loaded.document.project, digest: null };
    current = loaded.document.project;
    setActive(loaded.activeProjectPath);
    rearm();
    addLog("Project opened: " + path, "success");
    if (options.showToast !== false) toast.success("Project loaded", { description: basename(path) });
    // The project is open; only its place in the recent list or the workspace was not written.
    if (loaded.warnings.length > 0) {
      const text = `${basename(path)} is open, but recording it in the recent list and workspace failed: ${loaded.warnings.join("; ")}`;
      noticeWarning("Project opened with warnings", text, { addLog, toast });
    }
  }

  function reportSavedBeside(target: string, existing: string): void {
    const text = `${basename(existing)} already exists, so this project was written beside it: ${target}`;
    addLog("Project saved under a new name: " + text, "warning");
    toast.warning("Project saved under a new name", { description: text });
  }

  async function save(saveAs: boolean, options: SaveOptions = {}, autosave = false): Promise<void> {
    const silent = options.silent === true;
    const project = deps.getProject();
    if (!project) {
      if (!silent) noticeFailure("No project to save", "Please import IDF or ODB++ data first.", { addLog, toast });
      return;
    }
    try {
      const at = now();
      const baseline = autosave ? saved : null;
      let text: OvprojText | undefined;
      if (baseline !== null) {
        // A project whose content is the saved one is not written again (a library sync that
        // changed nothing, a change taken back). Its text tells; the save then uses it.
        text = await writeOvprojText(project, at);
        if (await isSavedDigest(baseline, text.digest)) {
          if (saved === baseline) saved = { project, digest: text.digest };
          return;
        }
      }
      const result = await saveOvprojProject({ project, saveAs, activeProjectPath: active, text }, host, at);
      if (!result) return;
      if (result.activeProjectPath) lastOpenedPath = result.activeProjectPath;
      saved = { project, digest: result.savedDigest };
      setActive(result.activeProjectPath);
      if (!silent) {
        addLog("Project saved: " + result.targetPath, "success");
        toast.success("Project saved", { description: basename(result.targetPath) });
      }
      // Also after an autosave: the user looks for the project under the board's name.
      if (result.besideExisting) reportSavedBeside(result.targetPath, result.besideExisting);
      if (result.warnings.length > 0) {
        const text = result.warnings.join("; ");
        addLog(`Project saved to ${result.targetPath}, but recording it in the recent list and workspace failed: ${text}`, "warning");
        if (!silent) toast.warning("Project saved with warnings", { description: text });
        // An autosave says it once, so settings that cannot be written do not go unseen.
        else if (!bookkeepingFailureNoticed) toast.warning("Settings could not be saved", { description: text });
        bookkeepingFailureNoticed = true;
      }
    } catch (error) {
      reportError("Save project failed:", error);
      const text = lifecycleErrorText(error);
      addLog("Save project failed: " + text, "error");
      toast.error("Save project failed", { description: text });
    }
  }

  async function flushPendingAutosave(): Promise<void> {
    let pending = cancelTimer();
    if (runningAutosave) {
      await runningAutosave;
      pending = cancelTimer() || pending; // armed by the run's end
    }
    if (pending && !processing && hasUnsavedChanges()) await runAutosave();
  }

  return {
    async start(query) {
      queryPath = query && query.length > 0 ? query : null;
      let stored: string | null = null;
      try {
        const settings = await host.getDbSettings();
        stored = (settings as { activeProjectPath?: string | null }).activeProjectPath ?? null;
      } catch (error) {
        console.error("Failed to load recent projects", error);
      }
      if (disposed) return;
      started = true;
      const held = deps.heldProject?.() ?? null;
      if (queryPath === null && held && stored === held.path && deps.getProject()) {
        // The store already holds this file's project: it is the open one, not read again.
        lastOpenedPath = held.path;
        saved = held.saved;
      }
      if (queryPath !== null && queryPath !== lastOpenedPath) {
        openProjectFromPath(queryPath).catch(reportOpenFailure);
      }
      if (stored !== active) setActive(stored);
      else openAtStartIfDue();
    },
    activeProjectPath: () => active,
    hasUnsavedChanges,
    setCurrentProject(project) {
      if (project === current) return;
      current = project;
      // Once the saved content's digest is known, its object is not needed to tell a change.
      if (saved !== null && saved.digest !== null && saved.project !== null && saved.project !== project) {
        saved = { project: null, digest: saved.digest };
      }
      rearm();
    },
    setProcessing(isProcessing) {
      if (isProcessing === processing) return;
      processing = isProcessing;
      rearm();
    },
    openProjectFromPath,
    async handleOpenProject() {
      try {
        await flushPendingAutosave();
        const path = await host.pickOvprojFile();
        if (!path) return;
        await openProjectFromPath(path);
      } catch (error) {
        reportOpenFailure(error);
      }
    },
    handleSaveProject: (options) => save(false, options),
    handleSaveProjectAs: (options) => save(true, options),
    async handleClearWorkspace() {
      await flushPendingAutosave();
      try {
        await host.setActiveProjectPath(null);
      } catch (error) {
        console.error("Clear active project failed:", error);
      }
      setActive(null);
      deps.reload();
    },
    async resetProjectLifecycleState() {
      lastOpenedPath = null;
      saved = null;
      setActive(null);
      try {
        await host.setActiveProjectPath(null);
      } catch (error) {
        reportError("Clear active project failed:", error);
      }
    },
    flushPendingAutosave,
    async dispose() {
      const pending = cancelTimer() || dueAfterRun;
      const running = runningAutosave;
      // Written after `disposed`, so the flush arms nothing and opens nothing.
      disposed = true;
      if (running) await running;
      if (pending && !processing && hasUnsavedChanges()) await save(false, { silent: true }, true);
    },
    heldProject: () => (active === null ? null : { path: active, saved }),
  };
}
