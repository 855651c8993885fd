// The background worker of the part-library page: reads and writes workbooks, one message at a time.
import { createPartWorkbookWorker } from "./partWorkbookWorker";
import type { PartWorkbookRequest } from "./partWorkbookWorker";

const scope = self as unknown as { onmessage: ((event: MessageEvent) => void) | null; postMessage(message: unknown): void };
const handle = createPartWorkbookWorker((reply) => scope.postMessage(reply));
scope.onmessage = (event) => handle(event.data as PartWorkbookRequest);
