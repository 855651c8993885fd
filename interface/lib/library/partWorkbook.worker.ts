// The background worker of the part-library page: reads and writes workbooks, one message at a time.
import { answerPartWorkbookRequest } from "./partWorkbookWorkerProtocol";
import type { PartWorkbookRequest } from "./partWorkbookWorkerProtocol";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
};
scope.onmessage = (event) => {
  const { reply, transfer } = answerPartWorkbookRequest(event.data as PartWorkbookRequest);
  scope.postMessage(reply, transfer);
};
