// The messages between the page and the worker that runs the exports reading every drawn
// feature of a product (the layer material map, Export ODB++). Apart from the worker's
// handler, so that the page's side holds them without the exports themselves.

import type { BoardStackup, ProjectPayload } from "../model/types";
import type { ArchiveSource } from "../archive/archive";
import type { ExportFileResult, ProjectThermalTable } from "./common";
import type { FloefdExportMode, FloefdExportResult } from "./floefdOdb";

export interface LayerMapRequest {
  type: "layer-map";
  id: number;
  project: ProjectPayload;
  sourceFileName?: string | null;
  odbFile?: ArchiveSource | null;
  /** The port of a worker that deflates the cell table beside the drawing (see `cellTableDeflate`). */
  deflatePort?: MessagePort;
}

export interface OdbRewriteRequest {
  type: "odb-rewrite";
  id: number;
  file: ArchiveSource;
  exportMode?: FloefdExportMode | string;
  activeRefDes?: readonly string[];
  stackup?: BoardStackup | null;
  /** The open project's thermal values by designator, the records' only source of them. */
  thermalTable: ProjectThermalTable;
}

export type FeatureExportRequest = LayerMapRequest | OdbRewriteRequest;

export type FeatureExportReply =
  | { type: "layer-map-done"; id: number; result: ExportFileResult }
  | { type: "odb-rewrite-done"; id: number; result: FloefdExportResult }
  | { type: "failed"; id: number; error: string };
