// The worker's side of the feature exports: each request runs its export and answers once.
// Export ODB++ asks the page for the library parts it needs halfway, as the host's library is
// reached only from the page.

import type { PartRecord } from "../bridge/types";
import { errorText } from "../core";
import { deflateThrough } from "./cellTableDeflate";
import { thermalTableLookup } from "./common";
import { exportFloefdOdbArchive } from "./floefdOdb";
import { exportMaterialMapFromCanonicalProject } from "./layerMap";
import type { FeatureExportReply, FeatureExportRequest } from "./featureExportMessages";

export type FeatureExportPost = (reply: FeatureExportReply) => void;

/** One handler per worker: requests in, replies out through `post`. */
export function createFeatureExportHandler(post: FeatureExportPost): (request: FeatureExportRequest) => Promise<void> {
  const lookups = new Map<number, { resolve: (parts: PartRecord[]) => void; reject: (error: Error) => void }>();
  return async (request) => {
    if (!request || typeof request !== "object") return;
    if (request.type === "parts") {
      const lookup = lookups.get(request.id);
      lookups.delete(request.id);
      if (request.error !== undefined) lookup?.reject(new Error(request.error));
      else lookup?.resolve(request.parts ?? []);
      return;
    }
    const { id } = request;
    try {
      if (request.type === "layer-map") {
        const { project, sourceFileName, odbFile, deflatePort } = request;
        const cellTableDeflater = deflatePort ? deflateThrough(deflatePort) : undefined;
        const result = await exportMaterialMapFromCanonicalProject({ project, sourceFileName, odbFile, cellTableDeflater });
        post({ type: "layer-map-done", id, result });
      } else if (request.type === "odb-rewrite") {
        const batchGetParts = (keys: string[]) =>
          new Promise<PartRecord[]>((resolve, reject) => {
            lookups.set(id, { resolve, reject });
            post({ type: "parts-wanted", id, keys });
          });
        const { file, exportMode, activeRefDes, stackup, thermalTable } = request;
        const thermalOf = thermalTable ? thermalTableLookup(thermalTable) : undefined;
        const result = await exportFloefdOdbArchive(file, { exportMode, activeRefDes, stackup, batchGetParts, ...(thermalOf ? { thermalOf } : {}) });
        post({ type: "odb-rewrite-done", id, result });
      }
    } catch (error) {
      lookups.delete(id);
      post({ type: "failed", id, error: errorText(error) });
    }
  };
}
