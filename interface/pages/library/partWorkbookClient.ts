// The part-library page's side of the workbook worker: reading a chosen workbook and writing
// the library's workbook run there, so the page keeps answering clicks meanwhile. Each
// request gets a worker of its own, ended with the answer; a worker that fails or cannot
// start ends its request with an error. Where no worker can be made (tests outside a
// browser), the same code runs on the page's thread.

import type { PartRecordInput } from "../../lib/bridge";
import { MAX_WORKBOOK_BYTES, workbookTooLargeText } from "../../lib/library";
import type { WorkbookCell } from "../../lib/library";
import type { PartWorkbookReply, PartWorkbookRequest } from "../../lib/library/partWorkbookWorkerProtocol";

/** What the client needs of a worker; the browser's Worker fits. */
export interface WorkbookWorker {
  postMessage(message: unknown, transfer: Transferable[]): void;
  terminate(): void;
  addEventListener(type: "message" | "error" | "messageerror", listener: (event: Event) => void): void;
}

export type WorkbookWorkerFactory = () => WorkbookWorker;

export const WORKBOOK_WORKER_FAILED = "The workbook worker stopped before it answered";

export interface PartWorkbookClient {
  /** The part rows of a chosen workbook file; a refused file rejects with the reason. */
  read(file: Blob): Promise<PartRecordInput[]>;
  /** The bytes of the part-library workbook of these rows (the template without rows). */
  build(rows?: WorkbookCell[][]): Promise<Uint8Array>;
}

/** The browser's module worker, bundled by Vite as a script of its own. */
export function createBrowserWorkbookWorker(): WorkbookWorker {
  return new Worker(new URL("../../lib/library/partWorkbook.worker.ts", import.meta.url), { type: "module" });
}

async function answerHere(request: PartWorkbookRequest): Promise<PartWorkbookReply> {
  const { answerPartWorkbookRequest } = await import("../../lib/library/partWorkbookWorkerProtocol");
  return answerPartWorkbookRequest(request).reply;
}

function answerInWorker(createWorker: WorkbookWorkerFactory, request: PartWorkbookRequest, transfer: ArrayBuffer[]): Promise<PartWorkbookReply> {
  return new Promise((resolve, reject) => {
    let worker: WorkbookWorker;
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
    worker.addEventListener("message", (event) => {
      const reply = (event as MessageEvent).data as PartWorkbookReply | null;
      if (reply && reply.id === request.id) finish(() => resolve(reply));
    });
    const crash = (event: Event) => {
      const message = (event as ErrorEvent).message;
      finish(() => reject(new Error(message ? `${WORKBOOK_WORKER_FAILED}: ${message}` : WORKBOOK_WORKER_FAILED)));
    };
    worker.addEventListener("error", crash);
    worker.addEventListener("messageerror", crash);
    try {
      worker.postMessage(request, transfer);
    } catch (error) {
      finish(() => reject(error instanceof Error ? error : new Error(String(error))));
    }
  });
}

export function createPartWorkbookClient(createWorker: WorkbookWorkerFactory | null): PartWorkbookClient {
  let nextId = 1;
  const answer = (request: PartWorkbookRequest, transfer: ArrayBuffer[]) =>
    createWorker ? answerInWorker(createWorker, request, transfer) : answerHere(request);

  return {
    async read(file) {
      // Refused before its bytes are read into memory.
      if (file.size > MAX_WORKBOOK_BYTES) throw new Error(workbookTooLargeText(file.size));
      const bytes = await file.arrayBuffer();
      const reply = await answer({ id: nextId++, type: "read", bytes }, [bytes]);
      if (reply.type === "rows") return reply.rows;
      throw new Error(reply.type === "error" ? reply.error : WORKBOOK_WORKER_FAILED);
    },
    async build(rows = []) {
      const reply = await answer({ id: nextId++, type: "build", rows }, []);
      if (reply.type === "bytes") return new Uint8Array(reply.bytes);
      throw new Error(reply.type === "error" ? reply.error : WORKBOOK_WORKER_FAILED);
    },
  };
}

/** The page's client: a worker where the browser offers one, else the page's own thread. */
export function defaultPartWorkbookClient(): PartWorkbookClient {
  return createPartWorkbookClient(typeof Worker === "undefined" ? null : createBrowserWorkbookWorker);
}
