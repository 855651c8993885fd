import type { MaterialInput, MaterialRecord, PartRecord, PartRecordInput } from "../../lib/bridge/types";

export interface FakeLibraryHostState {
  parts: Map<string, PartRecord>;
  materials: MaterialRecord[];
  files: Map<string, number[]>;
  calls: string[];
  /** Each log line written, "[level] message". */
  log: string[];
  saveDialogs: { defaultFileName: string; purpose?: string | null }[];
  savePath: string | null;
  failures: Map<string, string>;
}

export interface FakeLibrarySeed {
  parts?: PartRecordInput[];
  materials?: MaterialInput[];
  savePath?: string | null;
}

export function installFakeLibraryHost(target: Window, seed?: FakeLibrarySeed): FakeLibraryHostState;
