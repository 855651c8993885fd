// The interface's one application store: the open project and the source it was read from,
// the selection, the view mode, the import progress, and the values the status bar shows.
// Components read it through selectors; a project enters only through `replaceProject` (a
// new project with its source) or `setPcbProject` (an edit of the open one, or the thickness
// setter) and is never changed in place.
import { create } from "zustand";
import type { ParsedIdfPair } from "../idf/importProject";
import type { OdbDiagnostics } from "../idf/issues";
import type { OdbDiagnosticsMetadata } from "../odb/odbProject";
import { normalizePcbProject } from "./normalize";
import type {
  BoardStackup,
  ComponentInstance,
  PartDefinition,
  ProjectPayload,
  ResolvedComponent,
} from "./types";
import { getOwn, hasOwn, keyedKeys } from "./types";

import type { SideFilter, ViewMode } from "./canvas";

export interface ViewerCoords {
  x: number;
  y: number;
}

/** The IDF pair the open project was imported from, as read (the diagnostics read it again). */
export interface IdfSourceSession {
  kind: "idf";
  files: ParsedIdfPair;
}

/** The ODB++ archive the open project was imported from, and what its import found beside the project. */
export interface OdbSourceSession {
  kind: "odb";
  archive: File;
  stackup: BoardStackup | null;
  /** The product's own board thickness in mm, when it names one. */
  explicitThicknessMm: number | null;
  diagnostics: OdbDiagnostics;
  diagnosticsMetadata: OdbDiagnosticsMetadata;
}

/**
 * The source files of the open project. It belongs to the project: every action that
 * replaces the project replaces it too, so no export or view reads the files of another.
 */
export type SourceSession = IdfSourceSession | OdbSourceSession;

export interface WorkspaceState {
  /** What the open project was imported from; null for an opened project, after Clear and before any import. */
  sourceSession: SourceSession | null;
  isProcessing: boolean;
  /** 0 to 100. */
  progress: number;
  includeHoles: boolean;
  /** Board thickness as text, as the IDF import applies it. */
  thickness: string;
  userThicknessMm: number | null;
  /** Always the output of `normalizePcbProject`. */
  pcbProject: ProjectPayload | null;
  viewMode: ViewMode;
  /** Selected reference designators, no repeats, in selection order. */
  selectedRefDes: string[];
  /** Null or one of `selectedRefDes`. */
  primaryRefDes: string | null;
  viewerCoords: ViewerCoords | null;
  /** Null while the 3D view is shown. */
  currentSide: SideFilter | null;
  importedFileName: string | null;
  /** Part-library size at the last fetch; null when that fetch failed. */
  libraryCount: number | null;
  /**
   * Counts the projects `replaceProject` and `clearProject` brought in: a view that keeps
   * state of its own per board (the component list's scroll and open groups) starts afresh
   * when it changes, as the selection does.
   */
  projectLoads: number;
}

export interface WorkspaceActions {
  setIsProcessing: (isProcessing: boolean) => void;
  setProgress: (progress: number) => void;
  setIncludeHoles: (includeHoles: boolean) => void;
  setThickness: (thickness: string) => void;
  setViewMode: (viewMode: ViewMode) => void;
  setPrimaryRefDes: (refDes: string | null) => void;
  setViewerCoords: (coords: ViewerCoords | null) => void;
  setCurrentSide: (side: SideFilter | null) => void;
  setImportedFileName: (name: string | null) => void;
  setLibraryCount: (count: number | null) => void;
  /** Normalises the project, keeps the selection that still exists, clears the typed thickness. */
  setPcbProject: (project: ProjectPayload | null) => void;
  /**
   * A new project (an import's or an opened file's) with its source, normalised as
   * `setPcbProject` does; it starts with nothing selected, whatever designators it shares
   * with the project before.
   */
  replaceProject: (project: ProjectPayload | null, sourceSession: SourceSession | null) => void;
  /** No project, no source, no file name, no thickness text, no selection (File > Clear). */
  clearProject: () => void;
  /** Drops repeats (first wins); keeps the primary when still selected, else the first entry. */
  setSelectedRefDes: (refDes: readonly string[]) => void;
  /** A positive thickness becomes the board's; anything else only clears the typed value. */
  setUserThicknessMm: (value: number | null | undefined) => void;
}

export type WorkspaceStore = WorkspaceState & WorkspaceActions;

export const INITIAL_WORKSPACE_STATE: Readonly<WorkspaceState> = Object.freeze({
  sourceSession: null,
  isProcessing: false,
  progress: 0,
  includeHoles: true,
  thickness: "",
  userThicknessMm: null,
  pcbProject: null,
  viewMode: "2d",
  selectedRefDes: [],
  primaryRefDes: null,
  viewerCoords: null,
  currentSide: null,
  importedFileName: null,
  libraryCount: null,
  projectLoads: 0,
});

function keepPrimary(primary: string | null, selected: readonly string[]): string | null {
  if (primary !== null && selected.includes(primary)) return primary;
  return selected.length > 0 ? selected[0] : null;
}

function withoutRepeats(list: readonly string[]): string[] {
  return [...new Set(list)];
}

function withProject(state: WorkspaceState, project: ProjectPayload | null): Partial<WorkspaceState> {
  const pcbProject = project ? normalizePcbProject(project) : null;
  const selectedRefDes = pcbProject ? state.selectedRefDes.filter((refDes) => hasOwn(pcbProject.instances, refDes)) : [];
  return {
    pcbProject,
    selectedRefDes,
    primaryRefDes: keepPrimary(state.primaryRefDes, selectedRefDes),
    userThicknessMm: null,
  };
}

export const useWorkspaceStore = create<WorkspaceStore>()((set) => ({
  ...INITIAL_WORKSPACE_STATE,
  selectedRefDes: [],

  setIsProcessing: (isProcessing) => set({ isProcessing }),
  setProgress: (progress) => set({ progress }),
  setIncludeHoles: (includeHoles) => set({ includeHoles }),
  setThickness: (thickness) => set({ thickness }),
  setViewMode: (viewMode) => set({ viewMode }),
  setPrimaryRefDes: (primaryRefDes) => set({ primaryRefDes }),
  setViewerCoords: (viewerCoords) => set({ viewerCoords }),
  setCurrentSide: (currentSide) => set({ currentSide }),
  setImportedFileName: (importedFileName) => set({ importedFileName }),
  setLibraryCount: (libraryCount) => set({ libraryCount }),

  setPcbProject: (project) => set((state) => withProject(state, project)),

  replaceProject: (project, sourceSession) =>
    set((state) => ({
      ...withProject({ ...state, selectedRefDes: [], primaryRefDes: null }, project),
      sourceSession,
      projectLoads: state.projectLoads + 1,
    })),

  clearProject: () =>
    set((state) => ({
      projectLoads: state.projectLoads + 1,
      pcbProject: null,
      sourceSession: null,
      importedFileName: null,
      thickness: "",
      userThicknessMm: null,
      selectedRefDes: [],
      primaryRefDes: null,
    })),

  setSelectedRefDes: (refDes) =>
    set((state) => {
      const selectedRefDes = withoutRepeats(refDes);
      return { selectedRefDes, primaryRefDes: keepPrimary(state.primaryRefDes, selectedRefDes) };
    }),

  setUserThicknessMm: (value) =>
    set((state) => {
      if (typeof value !== "number" || !Number.isFinite(value) || value <= 0) {
        return { userThicknessMm: null };
      }
      const project = state.pcbProject;
      const pcbProject = project
        ? normalizePcbProject({ ...project, board: { ...project.board, thicknessMm: value } })
        : project;
      return { userThicknessMm: value, thickness: String(value), pcbProject };
    }),
}));

// Selectors of the source session: the exports, the diagnostics and the stackup editor read
// the open project's source only through these.
export function selectIdfFiles(state: Pick<WorkspaceState, "sourceSession">): ParsedIdfPair | null {
  return state.sourceSession?.kind === "idf" ? state.sourceSession.files : null;
}

export function selectOdbSession(state: Pick<WorkspaceState, "sourceSession">): OdbSourceSession | null {
  return state.sourceSession?.kind === "odb" ? state.sourceSession : null;
}

/** The ODB++ archive the open project was imported from in this run, or null. */
export function selectLoadedOdbArchive(state: Pick<WorkspaceState, "sourceSession">): File | null {
  return selectOdbSession(state)?.archive ?? null;
}

/** The open project's stackup, else the one its ODB++ import found, else null. */
export function selectSourceStackup(state: Pick<WorkspaceState, "sourceSession" | "pcbProject">): BoardStackup | null {
  return state.pcbProject?.board.stackup ?? selectOdbSession(state)?.stackup ?? null;
}

// Selectors: pure functions of the project, memoised by the page on its identity. Empty
// answers are one shared frozen list, so a selector never answers a fresh value for the
// same empty input.
const EMPTY_LIST: never[] = Object.freeze([]) as unknown as never[];

export function selectBoardOutline(project: ProjectPayload | null | undefined) {
  return project?.board.outlineLoops ?? EMPTY_LIST;
}

export interface DrillHolePoint {
  x: number;
  y: number;
  dia: number;
}

export function selectDrillHoles(project: ProjectPayload | null | undefined): DrillHolePoint[] {
  if (!project) return EMPTY_LIST;
  return (project.board.drilledHoles ?? []).map(({ x, y, dia }) => ({ x, y, dia }));
}

export function selectPcbStats(project: ProjectPayload | null | undefined) {
  return project?.board.stats ?? null;
}

export function selectPartForInstance(
  project: ProjectPayload | null | undefined,
  instance: ComponentInstance | null | undefined,
): PartDefinition | null {
  if (!project || !instance) return null;
  return getOwn(project.parts, instance.partId) ?? null;
}

export function selectPrimaryInstance(
  project: ProjectPayload | null | undefined,
  refDes: string | null | undefined,
): ComponentInstance | null {
  if (!project || refDes == null) return null;
  return getOwn(project.instances, refDes) ?? null;
}

export function selectResolvedComponents(project: ProjectPayload | null | undefined): ResolvedComponent[] {
  if (!project) return EMPTY_LIST;
  // Keys, then a lookup each: on the large keyed records of big boards this is about twice
  // as quick as Object.values, in the same order, and the keys of a map an import or an edit
  // made are known already (`keyedKeys`). The list is made at its full length at once,
  // rather than grown (and copied) entry by entry.
  const { instances, parts } = project;
  const keys = keyedKeys(instances);
  const resolved: ResolvedComponent[] = new Array(keys.length);
  let count = 0;
  for (let index = 0; index < keys.length; index += 1) {
    const instance = instances[keys[index]];
    const part = getOwn(parts, instance.partId);
    if (part) {
      resolved[count] = { instance, part };
      count += 1;
    }
  }
  resolved.length = count;
  return resolved;
}

export function selectSelectedInstances(
  project: ProjectPayload | null | undefined,
  refDes: readonly string[],
): ComponentInstance[] {
  if (!project || refDes.length === 0) return EMPTY_LIST;
  const wanted = new Set(refDes);
  const { instances } = project;
  const selected: ComponentInstance[] = [];
  for (const key of keyedKeys(instances)) {
    const instance = instances[key];
    if (wanted.has(instance.refDes)) selected.push(instance);
  }
  return selected;
}
