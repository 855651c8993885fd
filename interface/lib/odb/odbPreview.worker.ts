// The background worker of the ODB++ import: it reads archives one message at a time.
import { handleOdbPreviewMessage } from "./previewWorkerProtocol";

const scope = self as unknown as { onmessage: ((event: MessageEvent) => void) | null; postMessage(message: unknown): void };
scope.onmessage = (event) => {
  void handleOdbPreviewMessage(event.data, (reply) => scope.postMessage(reply));
};
