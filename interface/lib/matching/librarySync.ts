// The editor page's library sync: match the open project against the part library again when
// the page is shown, when the project's source file or instance count changes, and on
// Library > "Refresh From Library". Dependencies are handed in, so this module calls neither
// the host nor the store itself.

import type { LogLevel, PartRecord } from "../bridge/types";
import { errorText } from "../core";
import { isLibraryBusyText } from "../library/libraryBusy";
import { keyedKeys, type ProjectPayload } from "../model";
import { readLibraryAnswer, type LibraryAnswer } from "./libraryRecord";
import { matchFreshProjectToLibrary, matchProjectToLibrary } from "./matchParts";
import { describeLibrarySyncChanges, hasLibrarySyncChanges, librarySyncChanges, SYNC_CHANGES_TITLE } from "./syncChanges";

/** `getParts` of the bridge: every record when called without search text. */
export type GetParts = (q?: string | null) => Promise<PartRecord[] | unknown>;

/** Fetches and reads the whole part library; never rejects. */
export async function fetchLibraryRecords(getParts: GetParts): Promise<LibraryAnswer> {
  try {
    return readLibraryAnswer(await getParts());
  } catch (error) {
    return { ok: false, error: errorText(error) };
  }
}

export type LibraryMatchOutcome =
  | { ok: true; project: ProjectPayload; recordCount: number }
  /** `project` is the input itself: nothing, active flags included, was changed. */
  | { ok: false; project: ProjectPayload; error: string };

/**
 * What both imports put on screen when the part library cannot be read: the import goes on
 * with its parts unmatched, which the user must know, as their thermal values are missing.
 */
export function matchingSkippedNotice(error: string): { title: string; description: string } {
  return {
    title: "Thermal matching skipped",
    description: `The part library could not be read (${error}), so no part was matched. Library > Refresh From Library matches them once it can be read.`,
  };
}

/**
 * The calling sequence of both import flows: fetch every record, store their number, match
 * the parts and set the active flags. The project is the import's own, not yet in the store,
 * so it is matched in place (`matchFreshProjectToLibrary`). When the library cannot be read
 * the project comes back as it was and the library count becomes null (kept while the
 * library is only busy); the caller says `error` (`matchingSkippedNotice`).
 */
export async function matchProjectWithLibrary(
  project: ProjectPayload,
  deps: {
    getParts: GetParts;
    setLibraryCount: (count: number | null) => void;
    /** Awaited once the records are in, before matching starts (a flow lets the page draw there). */
    beforeMatch?: (recordCount: number) => Promise<void> | undefined;
  },
): Promise<LibraryMatchOutcome> {
  const answer = await fetchLibraryRecords(deps.getParts);
  if (!answer.ok) {
    if (!isLibraryBusyText(answer.error)) deps.setLibraryCount(null);
    return { ok: false, project, error: answer.error };
  }
  deps.setLibraryCount(answer.records.length);
  try {
    await deps.beforeMatch?.(answer.records.length);
    return { ok: true, project: matchFreshProjectToLibrary(project, answer.records), recordCount: answer.records.length };
  } catch (error) {
    return { ok: false, project, error: errorText(error) };
  }
}

/** The source file name, "|" and the instance count: a sync runs again only when it changes. */
export function librarySyncKey(importedFileName: string, project: ProjectPayload): string {
  return `${importedFileName}|${keyedKeys(project.instances).length}`;
}

/** What a sync reads and sets of the store (components/workspaceStore.ts). */
export interface LibrarySyncStoreState {
  pcbProject: ProjectPayload | null;
  importedFileName: string | null;
  setPcbProject: (project: ProjectPayload | null) => void;
  setLibraryCount: (count: number | null) => void;
}

/** The toast functions used; sonner's `toast` fits. */
export interface SyncToasts {
  success(title: string, options?: { description?: string }): unknown;
  error(title: string, options?: { description?: string }): unknown;
}

export interface LibrarySyncDeps {
  getParts: GetParts;
  /** The store's current state, read anew at each use (`useWorkspaceStore.getState`). */
  getStore: () => LibrarySyncStoreState;
  /** The page's `addLog`: "[level] message" to the console, then `appendLog`. */
  log: (level: LogLevel, message: string) => void;
  toast: SyncToasts;
  /** Where the failure itself goes before the log line; the console by default. */
  reportError?: (error: unknown) => void;
  /**
   * Tells what a sync changed in the project (`describeLibrarySyncChanges`), as a notice and
   * a log line; called only when it changed something.
   */
  reportChanges?: (title: string, description: string) => void;
}

export interface LibrarySync {
  /** Answers true when the project is in step with the library, false when there is none or the library failed. */
  syncProjectWithLibrary(force?: boolean): Promise<boolean>;
  /** The Library > "Refresh From Library" handler: a forced sync and its toast. */
  refreshFromLibrary(): Promise<void>;
  /** The key of the last successful sync, or null. */
  lastSyncKey(): string | null;
}

export const REFRESH_SUCCESS_TITLE = "Library refreshed";
export const REFRESH_SUCCESS_DESCRIPTION = "Current project has been re-matched with latest library records.";
export const REFRESH_FAILURE_TITLE = "Refresh failed";
export const REFRESH_FAILURE_DESCRIPTION = "No active project or library sync failed.";

/**
 * One sync state per editor page: create it when the page mounts (the last key starts empty,
 * so the first sync always reads the library). The page runs `syncProjectWithLibrary()` in an
 * effect on the project and `importedFileName`, and passes `refreshFromLibrary` to the menu bar
 * while a project is open.
 *
 * The user may edit while the library is being read. The result is therefore applied to the
 * project as the store holds it when the answer arrives, never to the one the sync started
 * from, so that edit is kept; and an answer older than one already applied is dropped.
 */
export function createLibrarySync(deps: LibrarySyncDeps): LibrarySync {
  const reportError = deps.reportError ?? ((error: unknown) => console.error(error));
  let lastKey: string | null = null;
  // An unforced sync for the key already being read joins that read instead of starting another.
  let pending: { key: string; result: Promise<boolean> } | null = null;
  let started = 0;
  let newestApplied = 0;

  // A project matched with another library (opened on another machine, a library edited
  // since) changes under the user's eyes, and its file with it: the user is told what changed.
  const reportChanges = (before: ProjectPayload, after: ProjectPayload) => {
    if (!deps.reportChanges) return;
    const changes = librarySyncChanges(before, after);
    if (hasLibrarySyncChanges(changes)) deps.reportChanges(SYNC_CHANGES_TITLE, describeLibrarySyncChanges(changes).join(" "));
  };

  const fail = (error: unknown): false => {
    reportError(error);
    deps.log("error", `[Library] Sync skipped: ${errorText(error)}`);
    return false;
  };

  async function run(generation: number): Promise<boolean> {
    const answer = await fetchLibraryRecords(deps.getParts);
    if (!answer.ok) {
      // The project stays as it is: a failed read says nothing about which parts exist.
      // A busy library (locked by another program) keeps the last count; the status bar asks again.
      if (generation > newestApplied && !isLibraryBusyText(answer.error)) deps.getStore().setLibraryCount(null);
      return fail(answer.error);
    }
    if (generation < newestApplied) return true; // a later read has already been applied

    const store = deps.getStore();
    store.setLibraryCount(answer.records.length);
    const project = store.pcbProject;
    const fileName = store.importedFileName;
    if (!project || !fileName) return false;
    try {
      const matched = matchProjectToLibrary(project, answer.records);
      // Setting an unchanged project would still reset the user's typed thickness.
      if (matched !== project) store.setPcbProject(matched);
      newestApplied = generation;
      deps.log("info", `[Library] Synced ${answer.records.length} records to current project.`);
      if (matched !== project) reportChanges(project, matched);
      lastKey = librarySyncKey(fileName, matched);
      return true;
    } catch (error) {
      return fail(error);
    }
  }

  async function syncProjectWithLibrary(force = false): Promise<boolean> {
    const { pcbProject, importedFileName } = deps.getStore();
    if (!pcbProject || !importedFileName) return false;
    const key = librarySyncKey(importedFileName, pcbProject);
    if (!force) {
      if (key === lastKey) return true;
      if (pending?.key === key) return pending.result;
    }
    const result = run(++started);
    const entry = { key, result };
    pending = entry;
    try {
      return await result;
    } finally {
      if (pending === entry) pending = null;
    }
  }

  async function refreshFromLibrary(): Promise<void> {
    if (await syncProjectWithLibrary(true)) {
      deps.toast.success(REFRESH_SUCCESS_TITLE, { description: REFRESH_SUCCESS_DESCRIPTION });
    } else {
      // What the notice tells is in the log too.
      deps.log("error", `${REFRESH_FAILURE_TITLE}: ${REFRESH_FAILURE_DESCRIPTION}`);
      deps.toast.error(REFRESH_FAILURE_TITLE, { description: REFRESH_FAILURE_DESCRIPTION });
    }
  }

  return { syncProjectWithLibrary, refreshFromLibrary, lastSyncKey: () => lastKey };
}
