// The editor page's side of the ODB++ preview worker: one worker at a time, one request
// answered at a time. A worker reads one archive to its end and cannot be interrupted, so a
// request made while another is under way ends that request and its worker and goes to a
// fresh one: an archive that holds the reader never holds the next import. A worker that
// dies ends its request with an error; the next request gets a fresh one (never sooner, so
// a script that cannot load is not retried in a loop). Answers that do not belong to the
// request waited for are ignored.

import type { StageCallback } from "../../lib/archive";
import type { OdbPreviewResult, OdbRotationMode } from "../../lib/odb";
import {
  ODB_PREVIEW_DONE,
  ODB_PREVIEW_ERROR,
  ODB_PREVIEW_STAGE,
  PARSE_ODB_PREVIEW,
  type OdbPreviewWorkerReply,
} from "../../lib/odb/previewMessages";

/** What the client needs of a worker; the browser's Worker fits. */
export interface PreviewWorker {
  postMessage(message: unknown): void;
  terminate(): void;
  addEventListener(type: "message" | "error" | "messageerror", listener: (event: Event) => void): void;
}

export type PreviewWorkerFactory = () => PreviewWorker;

export const WORKER_MISSING_MESSAGE = "ODB preview worker not initialized";
export const EMPTY_RESULT_MESSAGE = "ODB preview worker returned empty result";
export const SUPERSEDED_MESSAGE = "ODB preview request replaced by a newer one";

export interface OdbPreviewClient {
  request(file: File, rotationMode: OdbRotationMode, onStage?: StageCallback): Promise<OdbPreviewResult>;
  dispose(): void;
}

interface Pending {
  id: number;
  resolve: (result: OdbPreviewResult) => void;
  reject: (error: Error) => void;
  onStage?: StageCallback;
}

function crashText(event: Event): string {
  const message = (event as ErrorEvent).message;
  if (event.type === "messageerror") return "ODB preview worker sent a message that could not be read";
  return message ? `ODB preview worker failed: ${message}` : "ODB preview worker failed to load or stopped";
}

export function createOdbPreviewClient(createWorker: PreviewWorkerFactory | null): OdbPreviewClient {
  let worker: PreviewWorker | null = null;
  let pending: Pending | null = null;
  let nextId = 1;
  let disposed = false;

  const settle = (error: Error | null, result?: OdbPreviewResult) => {
    const current = pending;
    pending = null;
    if (!current) return;
    if (error) current.reject(error);
    else current.resolve(result as OdbPreviewResult);
  };

  const onMessage = (event: Event) => {
    const reply = (event as MessageEvent).data as OdbPreviewWorkerReply | null;
    if (!pending || !reply || reply.id !== pending.id) return;
    if (reply.type === ODB_PREVIEW_STAGE) pending.onStage?.(reply.stage, reply.message, reply.progress);
    else if (reply.type === ODB_PREVIEW_ERROR) settle(new Error(reply.error));
    else if (reply.type === ODB_PREVIEW_DONE) settle(reply.data ? null : new Error(EMPTY_RESULT_MESSAGE), reply.data);
  };

  const spawn = () => {
    worker = null;
    if (!createWorker || disposed) return;
    try {
      const created = createWorker();
      created.addEventListener("message", (event) => worker === created && onMessage(event));
      const onCrash = (event: Event) => {
        if (worker !== created) return;
        created.terminate();
        worker = null;
        settle(new Error(crashText(event)));
      };
      created.addEventListener("error", onCrash);
      created.addEventListener("messageerror", onCrash);
      worker = created;
    } catch (error) {
      console.error("ODB preview worker could not be started:", error);
      worker = null;
    }
  };
  spawn();

  return {
    request(file, rotationMode, onStage) {
      if (pending) {
        worker?.terminate();
        worker = null;
        settle(new Error(SUPERSEDED_MESSAGE));
      }
      if (!worker) spawn();
      if (!worker) return Promise.reject(new Error(WORKER_MISSING_MESSAGE));
      const id = nextId++;
      const target = worker;
      return new Promise<OdbPreviewResult>((resolve, reject) => {
        pending = { id, resolve, reject, onStage };
        try {
          target.postMessage({ type: PARSE_ODB_PREVIEW, id, file, rotationMode });
        } catch (error) {
          settle(error instanceof Error ? error : new Error(String(error)));
        }
      });
    },
    dispose() {
      disposed = true;
      worker?.terminate();
      worker = null;
      settle(new Error(WORKER_MISSING_MESSAGE));
    },
  };
}

/** The page's worker, bundled by Vite as a module worker of its own. */
export function createBrowserPreviewWorker(): PreviewWorker {
  return new Worker(new URL("../../lib/odb/odbPreview.worker.ts", import.meta.url), { type: "module" });
}
