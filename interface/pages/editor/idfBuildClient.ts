// The editor page's side of the IDF build worker: each import's project is built there, so
// the page keeps drawing and answering clicks while a board of a million placements is read.
// One worker serves the page's imports: made ahead of the first (`prepare`, while the file
// dialog is open), kept between them, ended with the page. A worker that fails or cannot
// start ends the requests it holds with an error, and the next request gets a fresh one.
// Where no worker can be made (tests outside a browser), the same code runs on the page's
// thread.

import type { IdfImportBuild, IdfImportInput } from "../../lib/idf";
import {
  createIdfBuildReplyJoiner,
  type IdfBuildMessage,
  type IdfBuildReply,
} from "../../lib/idf/idfBuildWorkerProtocol";
import type { PreviewWorker } from "./odbPreviewClient";

/** What the client needs of a worker (the ODB++ preview's client needs the same); the browser's Worker fits. */
export type IdfBuildWorker = PreviewWorker;

export type IdfBuildWorkerFactory = () => IdfBuildWorker;

export const IDF_BUILD_WORKER_FAILED = "The IDF import worker stopped before it answered";
export const IDF_BUILDER_CLOSED = "The IDF import worker was ended with its page";

/** The browser's module worker, bundled by Vite as a script of its own. */
export function createBrowserIdfBuildWorker(): IdfBuildWorker {
  return new Worker(new URL("../../lib/idf/idfBuild.worker.ts", import.meta.url), { type: "module" });
}

export interface IdfBuilder {
  /** Makes the worker now, so that its script has loaded and its code has run once by the next build. */
  prepare(): void;
  /** Builds the project of an import; rejects with the build's own failure text. */
  build(input: IdfImportInput): Promise<IdfImportBuild>;
  /** Ends the worker and every request it holds. */
  dispose(): void;
}

interface Pending {
  join: (message: IdfBuildMessage) => IdfBuildReply | null;
  resolve: (reply: IdfBuildReply) => void;
  reject: (error: Error) => void;
}

function asError(error: unknown): Error {
  return error instanceof Error ? error : new Error(String(error));
}

function crashError(event: Event): Error {
  const message = (event as ErrorEvent).message;
  return new Error(message ? `${IDF_BUILD_WORKER_FAILED}: ${message}` : IDF_BUILD_WORKER_FAILED);
}

/** The build on the page's thread, failing as the worker's answer does; its readers are fetched only then. */
async function buildOnPage(input: IdfImportInput): Promise<IdfImportBuild> {
  const { buildIdfProject } = await import("../../lib/idf/importProject");
  try {
    return buildIdfProject(input);
  } catch (error) {
    throw new Error(error instanceof Error ? error.message : String(error), { cause: error });
  }
}

export function createIdfBuilder(createWorker: IdfBuildWorkerFactory | null): IdfBuilder {
  let worker: IdfBuildWorker | null = null;
  const pending = new Map<number, Pending>();
  let nextId = 1;

  const failAll = (error: Error) => {
    const held = [...pending.values()];
    pending.clear();
    for (const request of held) request.reject(error);
  };

  const drop = (target: IdfBuildWorker, error: Error) => {
    if (worker !== target) return;
    target.terminate();
    worker = null;
    failAll(error);
  };

  /** The worker, made when there is none; throws what making it threw. */
  const ensureWorker = (factory: IdfBuildWorkerFactory): IdfBuildWorker => {
    if (worker) return worker;
    const created = factory();
    // The instances and placement records come ahead of each reply, a piece per message.
    created.addEventListener("message", (event) => {
      if (worker !== created) return;
      const message = (event as MessageEvent).data as IdfBuildMessage | null;
      const request = message ? pending.get(message.id) : undefined;
      if (!message || !request) return;
      const reply = request.join(message);
      if (!reply) return;
      pending.delete(message.id);
      request.resolve(reply);
    });
    created.addEventListener("error", (event) => drop(created, crashError(event)));
    created.addEventListener("messageerror", (event) => drop(created, crashError(event)));
    worker = created;
    return created;
  };

  const askWorker = (factory: IdfBuildWorkerFactory, id: number, input: IdfImportInput) =>
    new Promise<IdfBuildReply>((resolve, reject) => {
      let target: IdfBuildWorker;
      try {
        target = ensureWorker(factory);
      } catch (error) {
        reject(asError(error));
        return;
      }
      pending.set(id, { join: createIdfBuildReplyJoiner(), resolve, reject });
      try {
        target.postMessage({ id, input });
      } catch (error) {
        pending.delete(id);
        reject(asError(error));
      }
    });

  return {
    prepare() {
      if (!createWorker) return;
      try {
        ensureWorker(createWorker);
      } catch (error) {
        // The build that follows tries again and reports the failure.
        console.error("IDF import worker could not be started:", error);
      }
    },
    async build(input) {
      if (!createWorker) return buildOnPage(input);
      const id = nextId++;
      const reply = await askWorker(createWorker, id, input);
      if (!reply.ok) throw new Error(reply.error);
      return reply.built;
    },
    dispose() {
      worker?.terminate();
      worker = null;
      failAll(new Error(IDF_BUILDER_CLOSED));
    },
  };
}
