// The part-library page's side of the workbook worker: reading a chosen workbook and writing
// the library's workbook run there, so the page keeps answering clicks meanwhile. Each
// request gets a worker of its own, ended with the answer; a worker that fails or cannot
// start ends its request with an error. Where no worker can be made (tests outside a
// browser), the same code runs on the page's thread.

import type { PartRecord, PartRecordInput } from "../../lib/bridge";
import { MAX_WORKBOOK_BYTES, workbookTooLargeText } from "../../lib/library";
import type { BuiltPartWorkbook, PartWorkbookReply, PartWorkbookRequest, ReadPartRows } from "./partWorkbookWorker";
// The piece size only; the protocol's code itself loads with the worker.
import { WORKBOOK_PIECE } from "../../lib/library/partWorkbookPieces";

/** What the client needs of a worker; the browser's Worker fits. */
export interface WorkbookWorker {
  postMessage(message: unknown, transfer: Transferable[]): void;
  terminate(): void;
  addEventListener(type: "message" | "error" | "messageerror", listener: (event: Event) => void): void;
}

export type WorkbookWorkerFactory = () => WorkbookWorker;

export const WORKBOOK_WORKER_FAILED = "The workbook worker stopped before it answered";

export interface PartWorkbookClient {
  /** The part rows of a chosen workbook file, with the notes of the rows not taken as they stand; a refused file rejects with the reason. */
  read(file: Blob): Promise<ReadPartRows>;
  /**
   * The part-library workbook of these records (the template without records), ready for the
   * host; records with a text too long for a cell are left out and listed.
   */
  build(records?: PartRecord[]): Promise<BuiltPartWorkbook>;
}

/** The browser's module worker, bundled by Vite as a script of its own. */
export function createBrowserWorkbookWorker(): WorkbookWorker {
  return new Worker(new URL("./partWorkbook.worker.ts", import.meta.url), { type: "module" });
}

/** A turn of the page's event loop, so clicks are answered between pieces. */
const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** One worker's conversation: requests in, replies out, ended with the worker. */
interface Conversation {
  send(request: PartWorkbookRequest, transfer?: ArrayBuffer[]): void;
  /** The replies of the conversation, until `onReply` answers true (its last one); rejects on a crash. */
  finished: Promise<void>;
}

function inWorker(createWorker: WorkbookWorkerFactory, onReply: (reply: PartWorkbookReply) => boolean): Conversation {
  let settle!: { resolve: () => void; reject: (error: Error) => void };
  const finished = new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
  let worker: WorkbookWorker | null = null;
  const end = (error: Error | null) => {
    worker?.terminate();
    worker = null;
    if (error) settle.reject(error);
    else settle.resolve();
  };
  try {
    worker = createWorker();
  } catch (error) {
    end(error instanceof Error ? error : new Error(String(error)));
    return { send: () => undefined, finished };
  }
  const crash = (event: Event) => {
    const message = (event as ErrorEvent).message;
    end(new Error(message ? `${WORKBOOK_WORKER_FAILED}: ${message}` : WORKBOOK_WORKER_FAILED));
  };
  worker.addEventListener("message", (event) => {
    const reply = (event as MessageEvent).data as PartWorkbookReply | null;
    if (reply && onReply(reply)) end(null);
  });
  worker.addEventListener("error", crash);
  worker.addEventListener("messageerror", crash);
  return {
    send(request, transfer = []) {
      try {
        worker?.postMessage(request, transfer);
      } catch (error) {
        end(error instanceof Error ? error : new Error(String(error)));
      }
    },
    finished,
  };
}

/** The same conversation on the page's own thread, where no worker can be made. */
function onThisThread(onReply: (reply: PartWorkbookReply) => boolean): Conversation {
  let settle!: { resolve: () => void; reject: (error: Error) => void };
  const finished = new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
  const handler = import("./partWorkbookWorker").then(({ createPartWorkbookWorker }) =>
    createPartWorkbookWorker((reply) => {
      if (onReply(reply)) settle.resolve();
    }),
  );
  handler.catch((error: unknown) => settle.reject(error instanceof Error ? error : new Error(String(error))));
  return {
    send(request) {
      void handler.then((handle) => handle(request));
    },
    finished,
  };
}

export function createPartWorkbookClient(createWorker: WorkbookWorkerFactory | null): PartWorkbookClient {
  let nextId = 1;
  const open = (onReply: (reply: PartWorkbookReply) => boolean) => (createWorker ? inWorker(createWorker, onReply) : onThisThread(onReply));

  return {
    async read(file) {
      // Refused before its bytes are read into memory.
      if (file.size > MAX_WORKBOOK_BYTES) throw new Error(workbookTooLargeText(file.size));
      const bytes = await file.arrayBuffer();
      const id = nextId++;
      const rows: PartRecordInput[] = [];
      let notes: string[] = [];
      let error: string | null = null;
      const conversation = open((reply) => {
        if (reply.id !== id) return false;
        if (reply.type === "rows") {
          for (const row of reply.rows) rows.push(row);
          return false;
        }
        if (reply.type === "error") error = reply.error;
        else if (reply.type === "read") notes = reply.notes;
        return true;
      });
      conversation.send({ id, type: "read", bytes }, [bytes]);
      await conversation.finished;
      if (error !== null) throw new Error(error);
      return { rows, notes };
    },
    async build(records = []) {
      const id = nextId++;
      let result: BuiltPartWorkbook | null = null;
      let error: string | null = null;
      const conversation = open((reply) => {
        if (reply.id !== id || reply.type === "rows" || reply.type === "read") return false;
        if (reply.type === "built") result = reply.workbook;
        else error = reply.error;
        return true;
      });
      for (let start = 0; start < records.length; start += WORKBOOK_PIECE) {
        conversation.send({ id, type: "records", records: records.slice(start, start + WORKBOOK_PIECE) });
        await nextTurn();
      }
      conversation.send({ id, type: "build" });
      await conversation.finished;
      if (error !== null) throw new Error(error);
      if (result === null) throw new Error(WORKBOOK_WORKER_FAILED);
      return result;
    },
  };
}

/** The page's client: a worker where the browser offers one, else the page's own thread. */
export function defaultPartWorkbookClient(): PartWorkbookClient {
  return createPartWorkbookClient(typeof Worker === "undefined" ? null : createBrowserWorkbookWorker);
}
