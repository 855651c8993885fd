// What the views and exports read of the open project and of the source it was imported
// from: the source session's types and the selectors over them. Pure functions of their
// inputs; the store (components/workspaceStore.ts) holds the values they read.
import type { OdbDiagnosticsMetadata, ParsedIdfPair } from "./importedSources";
import type { BoardStackup, ComponentInstance, PartDefinition, ProjectPayload, ResolvedComponent } from "./types";
import { getOwn, keyedKeys } from "./types";
import type { OdbDiagnostics } from "../import/issues";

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

/** What the source selectors read: the store's state, or any value holding its source session. */
export interface SourceOf {
  sourceSession: SourceSession | null;
}

// Selectors of the source session: the exports, the diagnostics and the stackup editor read
// the open project's source only through these.
export function selectIdfFiles(state: SourceOf): ParsedIdfPair | null {
  return state.sourceSession?.kind === "idf" ? state.sourceSession.files : null;
}

export function selectOdbSession(state: SourceOf): OdbSourceSession | null {
  return state.sourceSession?.kind === "odb" ? state.sourceSession : null;
}

/** The ODB++ archive the open project was imported from in this run, or null. */
export function selectLoadedOdbArchive(state: SourceOf): File | null {
  return selectOdbSession(state)?.archive ?? null;
}

/** The open project's stackup, else the one its ODB++ import found, else null. */
export function selectSourceStackup(state: SourceOf & { pcbProject: ProjectPayload | null }): BoardStackup | null {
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
