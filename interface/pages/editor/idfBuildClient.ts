// The editor page's side of the IDF build worker: each import's project is built there, so
// the page keeps drawing and answering clicks while a board of a million placements is read.
// Each request gets a worker of its own, ended with the answer; a worker that fails or cannot
// start ends its request with an error. Where no worker can be made (tests outside a
// browser), the same code runs on the page's thread.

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

/** The browser's module worker, bundled by Vite as a script of its own. */
export function createBrowserIdfBuildWorker(): IdfBuildWorker {
  return new Worker(new URL("../../lib/idf/idfBuild.worker.ts", import.meta.url), { type: "module" });
}

function answerInWorker(createWorker: IdfBuildWorkerFactory, id: number, input: IdfImportInput): Promise<IdfBuildReply> {
  return new Promise((resolve, reject) => {
    let worker: IdfBuildWorker;
    try {
      worker = createWorker();
    } catch (error) {
      reject(error instanceof Error ? error : new Error(String(error)));
      return;
    }
    const finish = (outcome: () => void) => {
      worker.terminate();
      outcome();
    };
    // The instances and placement records come ahead of the reply, a piece per message.
    const join = createIdfBuildReplyJoiner();
    worker.addEventListener("message", (event) => {
      const message = (event as MessageEvent).data as IdfBuildMessage | null;
      if (!message || message.id !== id) return;
      const reply = join(message);
      if (reply) finish(() => resolve(reply));
    });
    const crash = (event: Event) => {
      const message = (event as ErrorEvent).message;
      finish(() => reject(new Error(message ? `${IDF_BUILD_WORKER_FAILED}: ${message}` : IDF_BUILD_WORKER_FAILED)));
    };
    worker.addEventListener("error", crash);
    worker.addEventListener("messageerror", crash);
    try {
      worker.postMessage({ id, input });
    } catch (error) {
      finish(() => reject(error instanceof Error ? error : new Error(String(error))));
    }
  });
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

/** Builds the project of an import; rejects with the build's own failure text. */
export function createIdfBuilder(createWorker: IdfBuildWorkerFactory | null): (input: IdfImportInput) => Promise<IdfImportBuild> {
  let nextId = 1;
  return async (input) => {
    if (!createWorker) return buildOnPage(input);
    const id = nextId++;
    const reply = await answerInWorker(createWorker, id, input);
    if (!reply.ok) throw new Error(reply.error);
    return reply.built;
  };
}
