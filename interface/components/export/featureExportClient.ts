// The page's side of the feature exports' worker: the layer material map and Export ODB++
// read and draw a whole product there, so the window answers meanwhile. One worker serves
// the page's exports one after another, its code staying warm; the layer map also has a
// second worker deflate its cell table beside it. A worker that dies ends the exports it was
// running with an error and is made anew for the next one; one that cannot start ends its
// export with an error. Where no worker can be made (tests outside a browser), the same code
// runs on the page's thread.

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

/** The workers the exports use: their own, and (for the layer map) one that deflates its cell table beside it. */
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

function crashOf(event: Event): Error {
  const message = (event as ErrorEvent).message;
  return new Error(message ? `${FEATURE_WORKER_FAILED}: ${message}` : FEATURE_WORKER_FAILED);
}

/** One export under way: where its replies go, and how it ends when its worker dies. */
interface Pending {
  onReply(reply: FeatureExportReply): void;
  fail(error: Error): void;
}

interface Channel {
  send(request: FeatureExportRequest, transfer?: Transferable[]): void;
}

/**
 * A worker kept for the exports that follow, made on first use; replies go to the export of
 * their id. A crash fails every export under way and drops the worker.
 */
class KeptWorker {
  private worker: FeatureExportWorker | null = null;

  constructor(
    private readonly create: FeatureExportWorkerFactory,
    private readonly pending: Map<number, Pending>,
  ) {}

  /** The worker, made now when there is none; throws when it cannot be made. */
  get(): FeatureExportWorker {
    if (this.worker) return this.worker;
    const worker = this.create();
    const crash = (event: Event) => {
      if (this.worker !== worker) return;
      this.drop();
      const error = crashOf(event);
      for (const export_ of [...this.pending.values()]) export_.fail(error);
    };
    worker.addEventListener("message", (event) => {
      const reply = (event as MessageEvent).data as FeatureExportReply | null;
      if (reply && this.worker === worker) this.pending.get(reply.id)?.onReply(reply);
    });
    worker.addEventListener("error", crash);
    worker.addEventListener("messageerror", crash);
    this.worker = worker;
    return worker;
  }

  drop(): void {
    this.worker?.terminate();
    this.worker = null;
  }
}

/** The exports' handler on the page's thread, loaded on first use. */
function onThisThread(pending: Map<number, Pending>): Channel {
  const handler = import("../../lib/export/featureExportWorkerProtocol").then(({ createFeatureExportHandler }) =>
    createFeatureExportHandler((reply) => pending.get(reply.id)?.onReply(reply)),
  );
  return {
    send(request) {
      handler.then(
        (handle) => void handle(request),
        (error: unknown) => pending.get(request.id)?.fail(error instanceof Error ? error : new Error(String(error))),
      );
    },
  };
}

export function createFeatureExportClient(workers: FeatureExportWorkers | null): FeatureExportClient {
  let nextId = 1;
  const pending = new Map<number, Pending>();
  const exportWorker = workers ? new KeptWorker(workers.export, pending) : null;
  const deflateWorker = workers?.deflate ? new KeptWorker(workers.deflate, pending) : null;
  let thread: Channel | null = null;
  const channel = (): Channel => {
    if (!exportWorker) return (thread ??= onThisThread(pending));
    const worker = exportWorker.get();
    return { send: (request, transfer = []) => worker.postMessage(request, transfer) };
  };

  /** A port to the deflating worker for one layer map; none where there is no such worker. */
  const deflatePort = (): MessagePort | undefined => {
    if (!deflateWorker || typeof MessageChannel !== "function") return undefined;
    const ports = new MessageChannel();
    deflateWorker.get().postMessage({ port: ports.port2 }, [ports.port2]);
    return ports.port1;
  };

  /** Runs one request to its answer. */
  function run<T>(make: (id: number) => { request: FeatureExportRequest; transfer?: Transferable[] }, done: FeatureExportReply["type"]): Promise<T> {
    const id = nextId++;
    return new Promise<T>((resolve, reject) => {
      const finish = (error: Error | null, value?: T) => {
        if (!pending.delete(id)) return;
        if (error) reject(error);
        else resolve(value as T);
      };
      pending.set(id, {
        fail: (error) => finish(error),
        onReply(reply) {
          if (reply.type === "failed") finish(new Error(reply.error));
          else if (reply.type === done && "result" in reply) finish(null, reply.result as T);
        },
      });
      try {
        const target = channel();
        const { request, transfer } = make(id);
        target.send(request, transfer);
      } catch (error) {
        finish(error instanceof Error ? error : new Error(String(error)));
      }
    });
  }

  return {
    materialMap({ project, sourceFileName, odbFile }) {
      // The map reads the board and its stackup only; the parts and instances stay on the page.
      const slim = { ...project, parts: {}, instances: {} };
      return run<ExportFileResult>((id) => {
        const port = deflatePort();
        return port
          ? { request: { type: "layer-map", id, project: slim, sourceFileName, odbFile, deflatePort: port }, transfer: [port] }
          : { request: { type: "layer-map", id, project: slim, sourceFileName, odbFile } };
      }, "layer-map-done");
    },
    floefdOdb(file, { exportMode, activeRefDes, stackup, thermalTable }) {
      return run<FloefdExportResult>((id) => ({ request: { type: "odb-rewrite", id, file, exportMode, activeRefDes, stackup, thermalTable } }), "odb-rewrite-done");
    },
  };
}

let workerClient: FeatureExportClient | null = null;
let threadClient: FeatureExportClient | null = null;

/** The page's client: browser workers where workers exist, this thread elsewhere. */
export function featureExportClient(): FeatureExportClient {
  if (typeof Worker === "function") return (workerClient ??= createFeatureExportClient(BROWSER_FEATURE_EXPORT_WORKERS));
  return (threadClient ??= createFeatureExportClient(null));
}
