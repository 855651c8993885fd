// The interface's one application store: the open project and the source it was read from,
// the selection, the view mode, the import progress, and the values the status bar shows.
// Components read it through selectors; a project enters only through `replaceProject` (a
// new project with its source) or `setPcbProject` (an edit of the open one, or the thickness
// setter) and is never changed in place. It holds state, so it stands beside the components
// that read it, not among the pure modules of lib/; what the views read of its project and
// source are the selectors of lib/model/selectors.ts.
import { create } from "zustand";
import { hasOwn, isBoardThicknessMm, normalizePcbProject, type ProjectPayload, type SideFilter, type SourceSession, type ViewerCoords, type ViewMode } from "../lib/model";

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
      if (!isBoardThicknessMm(value)) {
        return { userThicknessMm: null };
      }
      const project = state.pcbProject;
      const pcbProject = project
        ? normalizePcbProject({ ...project, board: { ...project.board, thicknessMm: value } })
        : project;
      return { userThicknessMm: value, thickness: String(value), pcbProject };
    }),
}));

