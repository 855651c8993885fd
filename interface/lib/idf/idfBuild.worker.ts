// The background worker of the IDF import: reads the board and library texts and builds the
// project, one message at a time, so the page keeps answering while a large board is read.
import { answerIdfBuildRequest, type IdfBuildRequest } from "./idfBuildWorkerProtocol";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown): void;
};
scope.onmessage = (event) => {
  scope.postMessage(answerIdfBuildRequest(event.data as IdfBuildRequest));
};
