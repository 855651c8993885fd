import { beforeEach, describe, expect, it } from "vitest";
import { selectIdfFiles, selectLoadedOdbArchive, selectOdbSession, selectSourceStackup, type OdbSourceSession } from "../lib/model";
import { parseEmn } from "../lib/idf/emn";
import { pt, testProject } from "../testSupport/model/testProjects";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore, type WorkspaceState } from "./workspaceStore";

const store = useWorkspaceStore;

beforeEach(() => {
  store.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] });
});

describe("initial state", () => {
  it("starts empty, in 2D, with holes included", () => {
    const state = store.getState();
    expect(state.pcbProject).toBeNull();
    expect(state.viewMode).toBe("2d");
    expect(state.includeHoles).toBe(true);
    expect(state.selectedRefDes).toEqual([]);
    expect(state.thickness).toBe("");
    expect(state.currentSide).toBeNull();
    expect(state.libraryCount).toBeNull();
  });
});

describe("plain setters", () => {
  it.each<[string, keyof WorkspaceState, unknown]>([
    ["setIsProcessing", "isProcessing", true],
    ["setProgress", "progress", 40],
    ["setIncludeHoles", "includeHoles", false],
    ["setThickness", "thickness", "1.6"],
    ["setViewMode", "viewMode", "3d"],
    ["setPrimaryRefDes", "primaryRefDes", "R9"],
    ["setViewerCoords", "viewerCoords", { x: 1.5, y: -2 }],
    ["setCurrentSide", "currentSide", "bottom"],
    ["setImportedFileName", "importedFileName", "demo.emn"],
    ["setLibraryCount", "libraryCount", 12],
  ])("%s assigns %s", (setter, field, value) => {
    const before = store.getState();
    (before[setter as keyof typeof before] as (v: unknown) => void)(value);
    const after = store.getState();
    expect(after[field]).toBe(value);
    expect(after.pcbProject).toBe(before.pcbProject);
    expect(after.selectedRefDes).toBe(before.selectedRefDes);
  });
});

describe("setPcbProject", () => {
  it("stores the normalised project and keeps identity when set again", () => {
    const project = testProject();
    delete project.board.sections;
    store.getState().setPcbProject(project);
    const stored = store.getState().pcbProject;
    expect(stored).not.toBe(project);
    expect(stored?.board.sections).toEqual([]);
    store.getState().setPcbProject(stored);
    expect(store.getState().pcbProject).toBe(stored);
  });

  it("keeps only the selection that still exists and moves the primary to it", () => {
    const project = testProject();
    store.getState().setPcbProject(project);
    store.getState().setSelectedRefDes(["R1", "R2", "R3"]);
    store.getState().setPrimaryRefDes("R1");
    const next = testProject();
    delete next.instances.R1;
    delete next.instances.R2;
    store.getState().setPcbProject(next);
    expect(store.getState().selectedRefDes).toEqual(["R3"]);
    expect(store.getState().primaryRefDes).toBe("R3");
  });

  it("keeps a primary that is still selected", () => {
    store.getState().setPcbProject(testProject());
    store.getState().setSelectedRefDes(["R1", "R2"]);
    store.getState().setPrimaryRefDes("R2");
    store.getState().setPcbProject(testProject());
    expect(store.getState().selectedRefDes).toEqual(["R1", "R2"]);
    expect(store.getState().primaryRefDes).toBe("R2");
  });

  it("does not take inherited names such as constructor for instances", () => {
    store.getState().setPcbProject(testProject());
    store.getState().setSelectedRefDes(["constructor", "__proto__", "toString", "R2"]);
    store.getState().setPcbProject(testProject());
    expect(store.getState().selectedRefDes).toEqual(["R2"]);
  });

  it("clears the selection and the typed thickness with null", () => {
    store.getState().setPcbProject(testProject());
    store.getState().setSelectedRefDes(["R1"]);
    store.getState().setUserThicknessMm(2);
    store.getState().setPcbProject(null);
    const state = store.getState();
    expect(state.pcbProject).toBeNull();
    expect(state.selectedRefDes).toEqual([]);
    expect(state.primaryRefDes).toBeNull();
    expect(state.userThicknessMm).toBeNull();
  });

  it("clears a typed thickness when a new project comes in", () => {
    store.getState().setPcbProject(testProject());
    store.getState().setUserThicknessMm(1.2);
    store.getState().setPcbProject(testProject());
    expect(store.getState().userThicknessMm).toBeNull();
    expect(store.getState().pcbProject?.board.thicknessMm).toBe(1.6);
  });
});

describe("the source session", () => {
  const idfFiles = { emnFileName: "demo.emn", emn: parseEmn(""), empFileName: null, emp: null };
  const stackup = { source: "matrix" as const, layers: [{ id: "1", name: "TOP", order: 0, type: "signal" as const }], warnings: [] };
  const odb: OdbSourceSession = {
    kind: "odb",
    archive: new File(["x"], "a.tgz"),
    stackup,
    explicitThicknessMm: 1.6,
    diagnostics: { total: 0, issues: [], warningCount: 0, errorCount: 0 },
    diagnosticsMetadata: { diagnosticsRunAt: 1 },
  };

  it("comes and goes with the project that replaceProject puts in", () => {
    store.getState().replaceProject(testProject(), odb);
    let state = store.getState();
    expect(state.pcbProject?.instances.R1).toBeDefined();
    expect([selectOdbSession(state), selectLoadedOdbArchive(state), selectIdfFiles(state)]).toEqual([odb, odb.archive, null]);
    // An edit of the open project keeps its source.
    state.setPcbProject({ ...state.pcbProject!, metadata: { ...state.pcbProject!.metadata, units: "MM" } });
    expect(selectLoadedOdbArchive(store.getState())).toBe(odb.archive);

    store.getState().replaceProject(testProject(), { kind: "idf", files: idfFiles });
    state = store.getState();
    expect([selectOdbSession(state), selectLoadedOdbArchive(state), selectIdfFiles(state)]).toEqual([null, null, idfFiles]);

    store.getState().replaceProject(testProject(), null);
    expect(selectIdfFiles(store.getState())).toBeNull();
  });

  it("starts a new project with nothing selected, while an edit of the open one keeps the selection", () => {
    store.getState().replaceProject(testProject(), odb);
    store.getState().setSelectedRefDes(["R1"]);
    store.getState().setPcbProject({ ...store.getState().pcbProject! });
    expect([store.getState().selectedRefDes, store.getState().primaryRefDes]).toEqual([["R1"], "R1"]);
    // The next board has its own R1: it is not the one the user picked.
    store.getState().replaceProject(testProject(), { kind: "idf", files: idfFiles });
    expect([store.getState().selectedRefDes, store.getState().primaryRefDes]).toEqual([[], null]);
  });

  it("gives the project's stackup before the import's", () => {
    const project = testProject();
    delete project.board.stackup;
    store.getState().replaceProject(project, odb);
    expect(selectSourceStackup(store.getState())).toEqual(stackup);
    const own = { ...stackup, source: "user" as const };
    store.getState().setPcbProject({ ...project, board: { ...project.board, stackup: own } });
    expect(selectSourceStackup(store.getState())).toEqual(own);
  });

  it("is cleared with the project, its name, thickness text and selection by clearProject", () => {
    store.getState().replaceProject(testProject(), odb);
    store.getState().setImportedFileName("a.tgz");
    store.getState().setThickness("1.6");
    store.getState().setSelectedRefDes(["R1"]);
    store.getState().clearProject();
    expect(store.getState()).toMatchObject({
      pcbProject: null,
      sourceSession: null,
      importedFileName: null,
      thickness: "",
      selectedRefDes: [],
      primaryRefDes: null,
    });
  });
});

describe("setSelectedRefDes", () => {
  it.each<[string, string[], string | null, string[], string | null]>([
    ["drops repeats, first wins", ["R1", "R2", "R1"], "R2", ["R1", "R2"], "R2"],
    ["a dropped primary moves to the first entry", ["R3", "R1"], "R2", ["R3", "R1"], "R3"],
    ["an empty list has no primary", [], "R1", [], null],
    ["no primary takes the first", ["R2"], null, ["R2"], "R2"],
  ])("%s", (_name, list, primary, selected, expectedPrimary) => {
    store.setState({ primaryRefDes: primary });
    store.getState().setSelectedRefDes(list);
    expect(store.getState().selectedRefDes).toEqual(selected);
    expect(store.getState().primaryRefDes).toBe(expectedPrimary);
  });
});

describe("setUserThicknessMm", () => {
  it.each<[string, unknown]>([
    ["zero", 0],
    ["negative", -1],
    ["NaN", Number.NaN],
    ["infinity", Infinity],
    ["a text", "1.2"],
    ["nothing", undefined],
    ["null", null],
  ])("with %s only clears the typed thickness", (_name, value) => {
    const project = testProject();
    store.getState().setPcbProject(project);
    store.setState({ userThicknessMm: 3, thickness: "3" });
    const before = store.getState().pcbProject;
    store.getState().setUserThicknessMm(value as number);
    const state = store.getState();
    expect(state.userThicknessMm).toBeNull();
    expect(state.thickness).toBe("3");
    expect(state.pcbProject).toBe(before);
  });

  it("writes a positive thickness into a copy of the board and keeps the stackup", () => {
    const project = testProject();
    project.board.stackup = { source: "default", totalThickness: 1.6, layers: [], warnings: [] };
    store.getState().setPcbProject(project);
    const before = store.getState().pcbProject!;
    store.getState().setUserThicknessMm(1.2);
    const state = store.getState();
    expect(state.userThicknessMm).toBe(1.2);
    expect(state.thickness).toBe("1.2");
    expect(state.pcbProject).not.toBe(before);
    expect(state.pcbProject?.board.thicknessMm).toBe(1.2);
    expect(state.pcbProject?.board.stackup?.totalThickness).toBe(1.6);
    expect(before.board.thicknessMm).toBe(1.6);
    expect(Object.keys(state.pcbProject!.board)).toEqual(Object.keys(before.board));
  });

  it("works without a project", () => {
    store.getState().setUserThicknessMm(0.8);
    expect(store.getState().userThicknessMm).toBe(0.8);
    expect(store.getState().thickness).toBe("0.8");
    expect(store.getState().pcbProject).toBeNull();
  });
});

describe("store and outline cleaning together", () => {
  it("cleans a closing repeat on the way in", () => {
    const project = testProject();
    project.board.outlineLoops[0].push(pt(0, 0));
    store.getState().setPcbProject(project);
    expect(store.getState().pcbProject?.board.outlineLoops[0]).toHaveLength(4);
  });
});
