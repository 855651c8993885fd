// The worker's side of the feature exports: each request runs its export and answers once.

import { errorText } from "../core";
import { deflateThrough } from "./cellTableDeflate";
import { exportFloefdOdbArchive } from "./floefdOdb";
import { exportMaterialMapFromCanonicalProject } from "./layerMap";
import type { FeatureExportReply, FeatureExportRequest } from "./featureExportMessages";

export type FeatureExportPost = (reply: FeatureExportReply) => void;

/** One handler per worker: requests in, replies out through `post`. */
export function createFeatureExportHandler(post: FeatureExportPost): (request: FeatureExportRequest) => Promise<void> {
  return async (request) => {
    if (!request || typeof request !== "object") return;
    const { id } = request;
    try {
      if (request.type === "layer-map") {
        const { project, sourceFileName, odbFile, deflatePort } = request;
        const cellTableDeflater = deflatePort ? deflateThrough(deflatePort) : undefined;
        const result = await exportMaterialMapFromCanonicalProject({ project, sourceFileName, odbFile, cellTableDeflater });
        post({ type: "layer-map-done", id, result });
      } else if (request.type === "odb-rewrite") {
        const { file, exportMode, activeRefDes, stackup, thermalTable } = request;
        const result = await exportFloefdOdbArchive(file, { exportMode, activeRefDes, stackup, thermalTable });
        post({ type: "odb-rewrite-done", id, result });
      }
    } catch (error) {
      post({ type: "failed", id, error: errorText(error) });
    }
  };
}
