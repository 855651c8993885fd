// The page's side of the feature exports' worker: the layer material map and Export ODB++
// read and draw a whole product there, so the window answers meanwhile. Each export gets a
// worker of its own, ended with its answer; a worker that fails or cannot start ends its
// export with an error. Where no worker can be made (tests outside a browser), the same code
// runs on the page's thread.

import type { PartRecord } from "../../lib/bridge/types";
import type { ArchiveSource } from "../../lib/archive/archive";
import type { ExportFileResult } from "../../lib/export/common";
import type { FloefdExportOptions, FloefdExportResult } from "../../lib/export/floefdOdb";
import type { MaterialMapInput } from "../../lib/export/layerMap";
import type { FeatureExportReply, FeatureExportRequest } from "../../lib/export/featureExportMessages";

/** What the client needs of a worker; the browser's Worker fits. */
export interface FeatureExportWorker {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
  addEventListener(type: "message" | "error" | "messageerror", listener: (event: Event) => void): void;
}

export type FeatureExportWorkerFactory = () => FeatureExportWorker;

/** The workers an export may use: its own, and (for the layer map) one that deflates its cell table beside it. */
export interface FeatureExportWorkers {
  export: FeatureExportWorkerFactory;
  deflate?: FeatureExportWorkerFactory;
}

export const FEATURE_WORKER_FAILED = "The export worker stopped before it answered";

export interface FeatureExportClient {
  materialMap(input: MaterialMapInput): Promise<ExportFileResult>;
  floefdOdb(file: ArchiveSource, options: FloefdExportOptions): Promise<FloefdExportResult>;
}

/** The browser's module workers, bundled by Vite as scripts of their own. */
export const BROWSER_FEATURE_EXPORT_WORKERS: FeatureExportWorkers = {
  export: () => new Worker(new URL("../../lib/export/featureExports.worker.ts", import.meta.url), { type: "module" }),
  deflate: () => new Worker(new URL("../../lib/export/cellTableDeflate.worker.ts", import.meta.url), { type: "module" }),
};

interface Channel {
  send(request: FeatureExportRequest, transfer?: Transferable[]): void;
  end(): void;
}

function crashOf(event: Event): Error {
  const message = (event as ErrorEvent).message;
  return new Error(message ? `${FEATURE_WORKER_FAILED}: ${message}` : FEATURE_WORKER_FAILED);
}

/** A worker, or the handler on this thread, answering through `onReply`; `onCrash` when the worker dies. */
function openChannel(createWorker: FeatureExportWorkerFactory | null, onReply: (reply: FeatureExportReply) => void, onCrash: (error: Error) => void): Channel {
  if (!createWorker) {
    const handler = import("../../lib/export/featureExportWorkerProtocol").then(({ createFeatureExportHandler }) => createFeatureExportHandler(onReply));
    handler.catch((error: unknown) => onCrash(error instanceof Error ? error : new Error(String(error))));
    // A handler that cannot load has reported through onCrash already.
    return { send: (request) => void handler.then((handle) => handle(request), () => undefined), end: () => undefined };
  }
  const worker = createWorker();
  const crash = (event: Event) => onCrash(crashOf(event));
  worker.addEventListener("message", (event) => onReply((event as MessageEvent).data as FeatureExportReply));
  worker.addEventListener("error", crash);
  worker.addEventListener("messageerror", crash);
  return { send: (request, transfer = []) => worker.postMessage(request, transfer), end: () => worker.terminate() };
}

/**
 * A worker deflating the layer map's cell table, and the port the export's worker writes to;
 * null where there is none (the map then deflates in its own worker).
 */
function openDeflater(createWorker: FeatureExportWorkerFactory | undefined, onCrash: (error: Error) => void): { port: MessagePort; end: () => void } | null {
  if (!createWorker || typeof MessageChannel !== "function") return null;
  const worker = createWorker();
  const channel = new MessageChannel();
  worker.addEventListener("error", (event) => onCrash(crashOf(event)));
  worker.postMessage({ port: channel.port2 }, [channel.port2]);
  return { port: channel.port1, end: () => worker.terminate() };
}

export function createFeatureExportClient(workers: FeatureExportWorkers | null): FeatureExportClient {
  let nextId = 1;

  /**
   * Runs one request to its answer; `lookup` serves the worker's library lookups, `withDeflater`
   * gives a layer map request its cell table's deflater.
   */
  function run<T>(request: FeatureExportRequest, done: FeatureExportReply["type"], lookup?: (keys: string[]) => Promise<PartRecord[]>, withDeflater = false): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      let channel: Channel | null = null;
      let deflater: { port: MessagePort; end: () => void } | null = null;
      let settled = false;
      const finish = (error: Error | null, value?: T) => {
        if (settled) return;
        settled = true;
        channel?.end();
        deflater?.end();
        if (error) reject(error);
        else resolve(value as T);
      };
      const onReply = (reply: FeatureExportReply) => {
        if (!reply || reply.id !== request.id) return;
        if (reply.type === "failed") finish(new Error(reply.error));
        else if (reply.type === done && "result" in reply) finish(null, reply.result as T);
        else if (reply.type === "parts-wanted" && lookup) {
          lookup(reply.keys).then(
            (parts) => channel?.send({ type: "parts", id: reply.id, parts }),
            (error: unknown) => finish(error instanceof Error ? error : new Error(String(error))),
          );
        }
      };
      try {
        channel = openChannel(workers?.export ?? null, onReply, (error) => finish(error));
        deflater = withDeflater && workers ? openDeflater(workers.deflate, (error) => finish(error)) : null;
        if (deflater && request.type === "layer-map") channel.send({ ...request, deflatePort: deflater.port }, [deflater.port]);
        else channel.send(request);
      } catch (error) {
        finish(error instanceof Error ? error : new Error(String(error)));
      }
    });
  }

  return {
    materialMap({ project, sourceFileName, odbFile }) {
      // The map reads the board and its stackup only; the parts and instances stay on the page.
      const slim = { ...project, parts: {}, instances: {} };
      return run<ExportFileResult>({ type: "layer-map", id: nextId++, project: slim, sourceFileName, odbFile }, "layer-map-done", undefined, true);
    },
    floefdOdb(file, { exportMode, activeRefDes, stackup, batchGetParts }) {
      return run<FloefdExportResult>({ type: "odb-rewrite", id: nextId++, file, exportMode, activeRefDes, stackup }, "odb-rewrite-done", batchGetParts);
    },
  };
}

let defaultClient: FeatureExportClient | null = null;

/** The page's client: browser workers for each export where workers exist, this thread elsewhere. */
export function featureExportClient(): FeatureExportClient {
  defaultClient ??= createFeatureExportClient(typeof Worker === "function" ? BROWSER_FEATURE_EXPORT_WORKERS : null);
  return defaultClient;
}
