// The background worker of the exports that read every drawn feature of a product, so that
// the page keeps answering while a large archive is read and drawn.
import { createFeatureExportHandler } from "./featureExportWorkerProtocol";

const scope = self as unknown as { onmessage: ((event: MessageEvent) => void) | null; postMessage(message: unknown): void };
const handle = createFeatureExportHandler((reply) => scope.postMessage(reply));
scope.onmessage = (event) => {
  void handle(event.data);
};
