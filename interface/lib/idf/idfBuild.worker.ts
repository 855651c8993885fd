// The background worker of the IDF import: reads the board and library texts and builds the
// project, one request at a time, so the page keeps answering while a large board is read.
// The answer goes back in pieces (see `idfBuildMessages`).
import { answerIdfBuildRequest, idfBuildMessages, type IdfBuildRequest } from "./idfBuildWorkerProtocol";
import { WARM_UP_REQUEST } from "./warmUpBoard";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown): void;
};
scope.onmessage = (event) => {
  for (const message of idfBuildMessages(answerIdfBuildRequest(event.data as IdfBuildRequest))) scope.postMessage(message);
};

// The page makes this worker while its file dialog is open: a small board built now, and
// thrown away, has the script engine compile the readers before the first real board.
answerIdfBuildRequest(WARM_UP_REQUEST);
